#pragma once
// Stand-ins for the message box and the default-program opener, installed for one test.
#include "kit/Dialogs.h"
#include "platform/Opener.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quavette::testing {

// The box and the opener the windows reach while a test runs (Fakes.cpp, linked into every
// window test in place of the program's own): a stand-in while one is in place, else the real
// ones. nullptr puts the real one back.
void UseMessageBox(IMessageBox* box);
void UseOpener(platform::IOpener* opener);

class FakeMessageBox final : public IMessageBox {
public:
    struct Shown {
        QString text;
        MsgIcon icon;
        MsgButtons buttons;
    };
    FakeMessageBox() { UseMessageBox(this); }
    ~FakeMessageBox() override { UseMessageBox(nullptr); }

    MsgAnswer Show(QWidget*, const QString& text, MsgIcon icon, MsgButtons buttons) override {
        shown.push_back({text, icon, buttons});
        if (onShow) onShow(shown.back());
        if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
        if (answers.empty()) return MsgAnswer::No;
        const MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<Shown> shown;
    std::deque<MsgAnswer> answers;  // for Yes/No questions, in order; No when empty
    // Called as each box comes up, to look at the program at that moment.
    std::function<void(const Shown&)> onShow;
};

class RecordingOpener final : public platform::IOpener {
public:
    struct Call {
        std::string target, workingDir;
        bool operator==(const Call&) const = default;
    };
    RecordingOpener() { UseOpener(this); }
    ~RecordingOpener() override { UseOpener(nullptr); }
    bool Open(const std::string& target, const std::string& workingDir) override {
        calls.push_back({target, workingDir});
        return !gone.contains(target);
    }
    std::vector<Call> calls;
    // Targets that cannot be opened (a playlist deleted meanwhile): tried, and refused.
    std::set<std::string> gone;
};

// Points XDG_CONFIG_HOME at `path` for one scope. A copy whose own folder cannot take set.ini
// keeps it in the user's configuration folder; a regular file at `path` makes that folder
// unusable too, so a test of refused writes stays refused and never reaches the real home.
class UnusableConfigFolder {
public:
    explicit UnusableConfigFolder(const std::string& path)
        : wasSet_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), old_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(path));
    }
    ~UnusableConfigFolder() {
        if (wasSet_)
            qputenv("XDG_CONFIG_HOME", old_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    UnusableConfigFolder(const UnusableConfigFolder&) = delete;
    UnusableConfigFolder& operator=(const UnusableConfigFolder&) = delete;

private:
    bool wasSet_;
    QByteArray old_;
};

}  // namespace quavette::testing
