#pragma once
// The About window.
#include <QDialog>

namespace quavette {

class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* owner);
};

}  // namespace quavette
