#include "app/main.h"

#include "kit/Dialogs.h"
#include "finder/Finder.h"
#include "settings/FileKinds.h"
#include "platform/Platform.h"
#include "platform/Subfolders.h"
#include "platform/UserConfig.h"
#include "settings/Habits.h"
#include "windows/FolderControls.h"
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
    // A fresh modeless window each time; it shows itself and the main window stays usable. It
    // opens where the user was last, else at the music.
    const std::string home = platform::HomeDir();
    const std::string start = FolderWindowStart(lastFolder_, UserMusicFolder(platform::UserConfigDir(), home), home,
                                                [](const std::string& f) { return platform::IsFolder(f); });
    auto* form = new TForm1(this, *this, patterns, start);
    connect(form->DirectoryListBox1, &TDirectoryListBox::directoryChanged, this,
            [this, list = form->DirectoryListBox1] { lastFolder_ = list->Directory(); });
    form->form = choices().form;
}

}  // namespace quavette
