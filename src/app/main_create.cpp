#include "app/main.h"

#include "app/Dialogs.h"
#include "settings/FileKinds.h"
#include "windows/path.h"
#include "windows/tool.h"

namespace quavette {

namespace {

// The file patterns the folder windows list. The scan fills the file finder's Wildcards the
// same way; the folder windows read this list at every paint, so it lives as long as they may.
std::vector<std::string>& CreatePatterns() {
    static std::vector<std::string> patterns;
    return patterns;
}

}  // namespace

void Thead::Button1Click() {
    std::vector<std::string>& patterns = CreatePatterns();
    patterns.clear();
    if (Tools) patterns = PatternsOf(Tools->KindTicks());
    if (patterns.empty()) {
        MessageBox().Show(this, QString::fromUtf8("Выберите типы файлов для поиска!"), MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    // A fresh modeless window each time; it shows itself and the main window stays usable.
    new TForm1(this, patterns);
}

}  // namespace quavette
