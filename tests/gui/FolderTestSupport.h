#pragma once
// Shared by the tests of the folder controls and the folder window.
#include "platform/Platform.h"

#include <QListWidget>
#include <QStringList>
#include <string>

namespace quavette::testing {

// The folder controls move the process's current folder; each test puts it back.
class KeepCurrentFolder {
public:
    KeepCurrentFolder() : saved_(platform::CurrentDir()) {}
    ~KeepCurrentFolder() { platform::SetCurrentDir(saved_); }
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

private:
    std::string saved_;
};

// The texts of a list's items, top to bottom.
inline QStringList Texts(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
    return out;
}

}  // namespace quavette::testing
