#include "app/main.h"

#include "kit/AppGlobals.h"
#include "kit/Dialogs.h"
#include "windows/FolderControls.h"
#include "windows/path.h"

namespace quavette {

void Thead::Button1Click() {
    const CreateStart start = program_->BeginCreate();
    if (start.refusal) {
        AppMessageBox().Show(this, Show(start.refusal->text), MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    // A fresh modeless window each time; it shows itself and the main window stays usable.
    auto* form = new TForm1(this, *program_, start.startFolder);
    connect(form->DirectoryListBox1, &TDirectoryListBox::directoryChanged, this,
            [this, list = form->DirectoryListBox1] { program_->FolderShown(list->Directory()); });
}

}  // namespace quavette
