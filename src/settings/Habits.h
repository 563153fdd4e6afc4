#pragma once
// What the windows remember of how the user works, beyond the catalogue and the settings: where
// the folder window opens, and where the main window stands and how large it is. Rules only;
// the windows of any toolkit apply them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quavette {

class TIniFile;

// The folder the folder window (Create) opens at: the folder last chosen in this run, else the
// user's music folder, else the home folder, each only when it is a folder (isFolder); empty
// when none is, and the window then keeps its own choice.
std::string FolderWindowStart(const std::string& lastChosen, const std::string& musicFolder,
                              const std::string& home, const std::function<bool(const std::string&)>& isFolder);

// A folder named in the freedesktop user-dirs file (user-dirs.dirs: lines such as
// XDG_MUSIC_DIR="$HOME/Music"), by its key; "$HOME" at the start stands for `home`. Empty when
// the key is missing, its value is neither absolute nor under $HOME, or it names the home
// folder itself (the freedesktop way of saying "no such folder").
std::string UserDirFrom(std::string_view userDirsText, std::string_view key, const std::string& home);
// The user's music folder: XDG_MUSIC_DIR from <configDir>/user-dirs.dirs, empty when none.
std::string UserMusicFolder(const std::string& configDir, const std::string& home);

// The main window's place: its client area's top left corner on the desktop and its size with
// the scan panel closed, and whether it was maximised. Kept in set.ini under [Window]; a file
// without these keys (every file from before they were kept) gives none, and the window then
// opens at its designed size, centred.
struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};
std::optional<WindowPlace> ReadWindowPlace(const TIniFile& ini);
void WriteWindowPlace(TIniFile& ini, const WindowPlace& place);

}  // namespace quavette

namespace quavette {

// The main window's columns, for the width of the part that holds the Left and Right sides
// (the whole client area while the scan panel is closed): each side's frame is as wide as the
// other, 201 at the designed 423, and the room beyond the design is shared between them. The
// scan panel adds one more column of the same width and its margins, 216 at the design; with
// the panel open, a client area `openWidth` wide gives the three columns equal shares.
int SideColumnWidth(int twoSidesWidth);
int ScanPanelWidth(int twoSidesWidth);
int TwoSidesWidthOf(int openWidth);

}  // namespace quavette
