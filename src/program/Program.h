#pragma once
// One running program: the catalogue and what set.ini holds for it, the user's preferences as
// values, and the commands on them with the words they answer in. A front end (the Qt windows,
// the Win32 windows) shows this state, forwards the user's actions here and shows the notices it
// gets back; it holds no rule of its own. Everything runs on the thread that serves `handOver`.
//
// A command that is refused returns its notice and changes nothing; one that fails throws, as
// the core does, and the front end reports the exception.
#include "catalogue/Catalogue.h"
#include "program/Folders.h"
#include "program/Preferences.h"
#include "program/ProgramListener.h"
#include "settings/Habits.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quavette {

class IHandOver;
class NameEntry;
namespace platform {
class IOpener;
}

struct ProgramSetup {
    // The set.ini this run reads and writes (settings/SettingsFile.h chooses it).
    std::string settingsFile;
    // Serves the scan's reports on the front end's thread.
    IHandOver* handOver = nullptr;
    // Opens a playlist in the user's player (Play).
    platform::IOpener* opener = nullptr;
    // The drives a scan may search, listed once when the preferences are first read.
    std::function<std::vector<std::string>()> drives;
    // The folder that holds the start-up entry; empty means the user's autostart folder.
    std::string startUpPlace;
    // The program the start-up entry starts; empty means this executable.
    std::string executable;
    // The tags cache for extended playlists; empty means the user's cache folder.
    std::string tagCacheFile;
    // The folders a folder window opens at when nothing was chosen yet.
    std::string homeFolder;
    std::string musicFolder;
};

// The answer to Create: the patterns the folder window lists and the folder it opens at, or
// the notice that refuses it.
struct CreateStart {
    std::optional<Notice> refusal;
    std::vector<std::string> patterns;
    std::string startFolder;
};

// What Play leaves for the front end to do besides showing the notice.
struct PlayOutcome {
    std::optional<Notice> notice;
    bool minimize = false;
};

class Program {
public:
    explicit Program(ProgramSetup setup);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Several views hear the same program (the main window, a name window, a folder window).
    void AddListener(ProgramListener& listener);
    void RemoveListener(ProgramListener& listener);

    // Reads the catalogue and the preferences. Throws what reading set.ini throws.
    void Load();
    // Once the front end's main window is up: lists the drives and makes the start-up entry
    // what set.ini asks for (also renewing one an older copy wrote). From then on a start-up
    // tick loaded from disk is applied at once. A failure is thrown after the rest is in place.
    void Settle();
    // Where the drives and the start-up entry come from, for a test, before Settle.
    void SetDriveSource(std::function<std::vector<std::string>()> drives) { setup_.drives = std::move(drives); }
    void SetStartUpPlace(std::string place) { setup_.startUpPlace = std::move(place); }

    const std::string& SettingsFile() const { return setup_.settingsFile; }
    const Catalogue& catalogue() const { return catalogue_; }
    const std::vector<Entry>& Entries(Side side) const { return catalogue_.entries(side); }
    const Preferences& preferences() const { return preferences_; }
    std::optional<WindowPlace> StoredPlace() const;

    // Another program (quavette-scan, an editor, a sync tool) may change set.ini meanwhile.
    // Looked at before every command that writes, and whenever the front end notices a change
    // or is activated: when the file changed, the catalogue and the preferences are loaded
    // again, ticks kept where their entry still stands, and the listeners hear it. Returns
    // whether anything was loaded. Nothing is loaded while a scan or Delete selected runs.
    // `keepPreferences`: the user is editing them (the Settings window is open).
    bool CatchUpWithDisk(bool keepPreferences = false);

    // Ticks.
    void SetTicked(Side side, std::size_t row, bool on);
    // A double click on a list: every entry of the side ticked, or none.
    void ToggleSide(Side side);
    // Select all / Select none on the Left and Right sides; the menu item's caption follows.
    void SelectAll();
    std::string SelectAllCaption() const;

    // The Settings window's edits. The look changes at once for every view; set.ini gets it
    // when the window closes (StorePreferences), except the drive ticks and the options, which
    // are stored at the click as they always were.
    void SetCaption(Side side, std::string caption);
    void SetBackColor(std::int32_t color);
    void SetListColor(Side side, std::int32_t color);
    void SetFont(Side side, const StoredFont& font, std::optional<FontStyle> picked);
    void SetKind(std::size_t kind, bool on);
    void SetForm(const PlaylistForm& form);
    void SetLocation(ScanLocation location);
    void SetDriveTicked(std::size_t drive, bool on);
    void SetFolders(std::vector<std::string> folders);
    void SetMinimize(bool on);
    void SetSelectNone(bool on);
    // Registers or removes the start-up entry, then stores the tick; a failure leaves the tick.
    void SetStartUp(bool on);
    void StorePreferences();

    // Scan: refused with a notice, or started (the listeners hear ScanRunning, ScannedGrew and
    // at the end ScanEnded).
    std::optional<Notice> StartScan();
    void CancelScan();
    bool Scanning() const;
    // The wait window's line while a scan runs.
    std::string ScanProgressText() const;

    // Create: the folder window's patterns and start folder, or the refusal.
    CreateStart BeginCreate();
    // The folder window shows another folder: the next one opens there.
    void FolderShown(std::string folder);
    // The folder last shown on each drive, shared by every folder window of the run.
    FolderMemory& Folders() { return folderMemory_; }
    // OK in the folder window: writes the folder's playlist of `files` and returns the name
    // window's rules for it. Throws when the playlist cannot be written (nothing is added).
    std::unique_ptr<NameEntry> WriteCreatedPlaylist(const std::string& folder, const std::vector<std::string>& files);

    // Appends an entry, unticked, to a side (after loading any outside change first), and
    // returns where it stands. set.ini gets it with the next command that stores the side: the
    // name window stores at once, the close stores the Left and Right sides.
    std::size_t Add(Side side, const std::string& folder, const std::string& title);

    // A (to Left) or Z (to Right) on the Scanned entry of that folder: returns whether it moved.
    bool MoveScanned(const std::string& folder, Side to);

    // Delete selected goes on in slices, so that ten thousand entries leave the front end
    // answering between them; nothing else may run meanwhile. BeginDeleteSelected returns
    // false when one is already running.
    static constexpr std::chrono::milliseconds kDeleteSliceBudget{5};
    bool BeginDeleteSelected();
    // One slice: at least `minimum` parts, then more until the deadline. Returns whether the
    // command is over (then the listeners have heard what changed).
    bool DeleteSelectedSlice(std::chrono::steady_clock::time_point deadline, std::size_t minimum = 1);
    bool DeletingSelected() const { return deletion_ != nullptr; }
    // The slice for the first turn: a small catalogue's command ends in it.
    static std::size_t FirstDeleteSlice();

    // Delete all: asks first.
    static std::string DeleteAllQuestion();
    void DeleteAll();

    // Play every ticked playlist; the notice names those that could not be opened.
    PlayOutcome Play();

    // The end of the run: a Delete selected still going on is finished, the Left and Right
    // sides and the window's place are stored, every settings file is flushed. Throws when
    // set.ini cannot be written: the front end keeps its window open then. A window
    // `leftAsOpened` (the design's size, never moved) writes no place into a set.ini that has
    // none, so an older file stays as it is.
    void Close(const std::optional<WindowPlace>& place, bool leftAsOpened = false);

private:
    friend class NameEntry;
    template <class Call>
    void tell(Call call);
    void loadPreferences(const TIniFile& ini);
    void scanFinished(std::exception_ptr error);
    // Runs a Delete selected still going on to its end.
    void finishDeletion();
    void storeLeftAndRight();
    void retitle(Side side, std::size_t row, const std::string& title);

    ProgramSetup setup_;
    Catalogue catalogue_;
    Preferences preferences_;
    // What the catalogue and the preferences were read from, to tell when set.ini changed.
    LoadedFrom loaded_;
    std::vector<ProgramListener*> listeners_;
    bool settled_ = false;
    bool selectAllOn_ = false;
    std::array<bool, 3> allTicked_{};
    std::string lastFolder_;
    FolderMemory folderMemory_;

    // Declared in the order they must be built; they go in reverse: the scan stops the finder
    // (whose last reports the scan still takes) before the tags cache goes.
    std::unique_ptr<class TagCache> tags_;
    std::unique_ptr<class TFileFinder> finder_;
    std::unique_ptr<class ScanCommand> scan_;
    std::unique_ptr<class DeleteSelectedJob> deletion_;
    bool closing_ = false;
};

// The name window's rules for the playlist a folder window just wrote: the title it proposes,
// the side the user chooses (once), and the entry it adds and stores.
class NameEntry {
public:
    NameEntry(Program& program, std::string folder);

    const std::string& Folder() const { return folder_; }
    // The folder's path without its trailing separator, cut 11 times after its first
    // separator: "/music/Album/" gives "Album"; a deeper folder keeps its last levels.
    const std::string& ProposedTitle() const { return proposed_; }
    // The captions the side buttons go by.
    std::string Caption(Side side) const;

    // One entry goes to exactly one side: the first choice holds.
    void Choose(Side side);
    std::optional<Side> Chosen() const { return chosen_; }

    // OK: adds the entry (once, title and folder together) and stores both sides' folders.
    // Without a chosen side it does nothing and returns false.
    bool Confirm(const std::string& title);
    // The window closes: with a side chosen it counts as OK, and the entry's title key is
    // written with `title`, wherever other commands moved the entry meanwhile.
    void Close(const std::string& title);

private:
    std::optional<std::size_t> ownIndex();
    void store(const std::string& title);

    Program& program_;
    std::string folder_;
    std::string proposed_;
    std::optional<Side> chosen_;
    bool added_ = false;
    bool stored_ = false;
    std::size_t index_ = 0;
};

std::string ProposedTitle(const std::string& folder);

// The settings file of a copy whose executable lies in `exeDir`: beside it while that folder
// can be written, else the user's own (settings/SettingsFile.h). Its folder is made when it is
// missing (an installed copy's first start), so the file names the same place before and after.
std::string ChosenSettingsFile(const std::string& exeDir);

// Writes whatever a settings document holds that its file does not yet: the program's last step,
// after every window is gone. Throws when a file cannot be written.
void FlushSettingsFiles();

}  // namespace quavette
