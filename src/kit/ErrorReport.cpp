#include "kit/ErrorReport.h"

#include "kit/AppGlobals.h"
#include "kit/Dialogs.h"

namespace quavette {

void ReportCurrentException() noexcept {
    const Notice notice = ErrorNotice(std::current_exception());
    try {
        AppMessageBox().Show(MainWindowWidget(), Show(notice.text), MsgIcon::Error, MsgButtons::Ok);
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
