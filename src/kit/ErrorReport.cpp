#include "kit/ErrorReport.h"

#include "kit/AppGlobals.h"
#include "kit/Dialogs.h"

namespace quavette {

std::string ErrorReportText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message.push_back('.');
    return message;
}

void ReportCurrentException() noexcept {
    std::string text;
    try {
        throw;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "Unknown error";
    }
    try {
        AppMessageBox().Show(MainWindowWidget(), Show(ErrorReportText(std::move(text))), MsgIcon::Error, MsgButtons::Ok);
    } catch (...) {
        // Nothing sensible is left to do when even the error box fails.
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return true;
    }
}

}  // namespace quavette
