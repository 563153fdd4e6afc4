#pragma once
// Stand-ins for the message box and the default-program opener, installed for one test.
#include "kit/Dialogs.h"
#include "platform/Opener.h"

#include <QString>
#include <deque>
#include <string>
#include <vector>

namespace quavette::testing {

class FakeMessageBox final : public IMessageBox {
public:
    struct Shown {
        QString text;
        MsgIcon icon;
        MsgButtons buttons;
    };
    FakeMessageBox() { SetAppMessageBox(this); }
    ~FakeMessageBox() override { SetAppMessageBox(nullptr); }

    MsgAnswer Show(QWidget*, const QString& text, MsgIcon icon, MsgButtons buttons) override {
        shown.push_back({text, icon, buttons});
        if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
        if (answers.empty()) return MsgAnswer::No;
        const MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<Shown> shown;
    std::deque<MsgAnswer> answers;  // for Yes/No questions, in order; No when empty
};

class RecordingOpener final : public platform::IOpener {
public:
    struct Call {
        std::string target, workingDir;
        bool operator==(const Call&) const = default;
    };
    RecordingOpener() { SetOpener(this); }
    ~RecordingOpener() override { SetOpener(nullptr); }
    bool Open(const std::string& target, const std::string& workingDir) override {
        calls.push_back({target, workingDir});
        return true;
    }
    std::vector<Call> calls;
};

}  // namespace quavette::testing
