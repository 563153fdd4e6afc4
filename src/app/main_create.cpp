#include "app/main.h"

#include "kit/Dialogs.h"
#include "finder/Finder.h"
#include "settings/FileKinds.h"
#include "windows/path.h"

namespace quavette {

void Thead::Button1Click() {
    // The finder's pattern list, which the scan fills the same way before each scan; the
    // folder windows read it at every paint.
    TStringList& patterns = FileFinder1->Wildcards();
    patterns.clear();
    patterns = PatternsOf(choices().kinds);
    if (patterns.empty()) {
        AppMessageBox().Show(this, QString::fromUtf8("Выберите типы файлов для поиска!"), MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    // A fresh modeless window each time; it shows itself and the main window stays usable.
    auto* window = new TForm1(this, *this, patterns);
    window->form = choices().form;
}

}  // namespace quavette
