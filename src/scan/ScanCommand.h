#pragma once
// The scan's logic, free of windows: it empties the Scanned side, hands the finder one root after
// another, gathers each folder's found files, and flushes every finished folder into its own
// playlist, a Scanned entry and its two set.ini keys. The window program and the headless
// scanner drive the same object; both call it on their main thread only.
#include "catalogue/Catalogue.h"
#include "platform/FolderFiles.h"
#include "platform/ScanLock.h"
#include "playlist/PlaylistForm.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quavette {

class IHandOver;
class OrderedPool;
class TFileFinder;
class TIniFile;

// A music folder as the walk found it: opened from its parent's handle without following a
// link, and what its listing said of a playlist there then.
struct WalkedFolder {
    const platform::FolderHandle& handle;
    platform::Presence playlist = platform::Presence::Unknown;
};

// Writes the playlist of one folder (ending in the separator) listing the given full paths;
// throws on failure. `walked`, when given, is that folder as the walk found and opened it: the
// playlist goes there, not to whatever the path leads to by now; without it the folder is
// opened by its path.
// `form` and `helpers` are the scan's (see ScanCommand::SetPlaylistForm).
using PlaylistWriter = std::function<void(const std::string& folder, const std::vector<std::string>& paths,
                                          const WalkedFolder* walked, const PlaylistForm& form,
                                          PlaylistHelpers helpers)>;

// The writer of both programs' scans: WritePlaylist into the opened folder, or by the path,
// left to the system's write-back. It may run on any thread, so a scan whose playlists are slow
// to write (a network share) writes them on a few threads at once (see SetSlowWrite).
PlaylistWriter CachedPlaylistWriter();

// A found file or folder the scan left out of the playlists and the catalogue, and why.
struct SkippedItem {
    enum class Why {
        LineBreak,           // a found file whose path holds CR or LF: no playlist can list it
        NameNotHeld,         // a found file whose name the system's code page cannot hold
        PlaylistNotWritten,  // a music folder whose playlist was refused: by the system, as
                             // read-only, or because a symbolic link now leads to the folder
        HandMade,            // a music folder whose playlist someone wrote by hand, kept as it is
    };
    std::string path;
    Why why;
    std::string reason;  // for the user
};

class ScanCommand {
public:
    // What Prepare decided.
    enum class Outcome { NoLocation, NoKinds, Busy, Ready };

    // Called after a folder became Scanned entry `index` (the catalogue already holds it), on the
    // main thread. It runs while the finder reports a file, whose name it may not outlive, or as
    // the folders whose playlists the writers' threads finished are recorded: it must not serve
    // the hand-over (no event loop, no wait), nor may the playlist writer.
    std::function<void(std::size_t index)> OnEntryAdded;

    // How far set.ini may trail the Scanned entries during a scan. Writing the whole file per
    // folder would cost more than the walk; the scan catches up on its own (see Connect), also
    // while the finder walks folders without music and no folder is being finished.
    static constexpr std::chrono::milliseconds kCatchUp{100};

    // The folder handles the walk may keep open for the playlists at once (the finder's
    // KeepFolderHandles). Far below the usual limit of 1024 descriptors a process may open; a
    // folder met with all of them in use gets its playlist by its path, as a root always does.
    static constexpr std::uint32_t kKeptFolderHandles = 256;

    ScanCommand(Catalogue& catalogue, std::string iniPath, TFileFinder& finder, PlaylistWriter writer);
    ~ScanCommand();
    ScanCommand(const ScanCommand&) = delete;
    ScanCommand& operator=(const ScanCommand&) = delete;

    // Takes the scan lock of set.ini, which the scan then holds until it ends (or this object
    // goes): Busy while another scan of the same set.ini runs, else Ready. A caller that loads
    // the catalogue from set.ini takes the lock first, so that it does not load a Scanned side
    // another scan is still writing. Throws EIniWriteError when the lock cannot be made at all
    // (set.ini's folder takes no new files, so the scan could not write set.ini either).
    Outcome Reserve();

    // The press of Scan. The checks come first, and a refused scan changes nothing: NoLocation
    // when none of the roots is an existing folder (a missing one among others is walked as
    // an empty one), NoKinds without a pattern, Busy while another scan holds the lock (see
    // Reserve). Then it erases "Common" and "CommonTitles", empties the Scanned side, sets up
    // the finder's Wildcards and Dirs and says Ready. `roots` are the folders as the user chose
    // them (each gets the separator appended). The old Scanned playlists that no other side
    // holds are deleted when the scan ends (see EndOfRun), since the scan writes most of them
    // again and replacing a playlist costs less than deleting and then making it.
    Outcome Prepare(const std::vector<std::string>& patterns, const std::vector<std::string>& roots);
    // The form of the playlists the next scans write, and where their extended lines and the
    // memory of what was written come from (either may be absent); set before Prepare. The
    // default is the plain form of the first versions.
    void SetPlaylistForm(const PlaylistForm& form, PlaylistHelpers helpers = {});

    // After Prepare said Ready: starts the first root; the finder then runs in its own threads.
    void Start();

    // Wires the finder's events to this command: each found file to Check (the finder already
    // runs it on the main thread), each end of a run to EndOfRun, handed over to the main thread.
    // After the last root `onFinished` runs there too, with the error EndOfRun threw, if any.
    // While a started scan has set.ini writes pending, it also hands itself a catch-up every
    // kCatchUp, so its caller keeps no timer of its own. Wired so, the main thread never waits
    // for a playlist written on the writers' threads (see SetSlowWrite), not even at the end of
    // the last run: the search thread that ends it waits for them, and a Cancel meanwhile ends
    // the scan within a quarter of a second and a little more.
    void Connect(IHandOver& handOver, std::function<void(std::exception_ptr)> onFinished);

    // One found file (its full path), in the order the finder reports them.
    void Check(const std::string& fileName);

    // The user's stop, on the main thread, at any time; does nothing when no scan runs. The walk
    // ends after the folder being reported, which is still flushed; no further root is started.
    // The scan then ends as usual through EndOfRun and onFinished, except that the old Scanned
    // playlists are all kept: the scan did not get to write most of their folders again.
    void Cancel();

    // The end of one finder run: starts the next root and returns true, or, after the last
    // root, flushes the last folder, deletes each old Scanned playlist that no side holds by
    // now (the scan did not write it again, and no command put its folder on a side meanwhile;
    // see DeletePlaylist for the ones that stay),
    // writes everything that is pending and returns false. After Cancel it returns false at
    // once, deleting no old playlist. A refused write to set.ini during the
    // scan is thrown here, after the scan has ended. A scan abandoned before its end (the
    // program closed meanwhile) leaves the old playlists it has not replaced.
    bool EndOfRun();

    // How long one playlist's write (or its comparison) may take before the scan counts it
    // slow (default 2 ms). After three slow ones in a row, with the writer of
    // CachedPlaylistWriter, the scan writes its playlists on a few threads while the walk goes
    // on (see finder/OrderedPool.h), and records each folder (its Scanned entry, its set.ini keys, its
    // refusal) in the walk's order as its playlist is done, so the result is the same. While
    // too many folders wait for their playlists the finder's walk is held back (its report
    // gate), never the main thread. Zero: from the first playlist, as also below a root on a
    // network drive (the finder's drive source says which) and once the finder's walk lists
    // ahead (its folders were slow); negative: never. Set between scans.
    void SetSlowWrite(std::chrono::microseconds value) { slowWrite_ = value; }

    bool Running() const { return running_; }
    // Whether the last (or current) scan was cancelled; cleared by Prepare.
    bool Cancelled() const { return cancelled_; }
    // Folders the walk has searched so far in this scan, over all its roots (counted by Connect's
    // wiring).
    std::size_t FoldersSearched() const { return foldersSearched_; }
    const std::vector<SkippedItem>& Skipped() const { return skipped_; }
    std::size_t FolderCount() const { return folderCount_; }
    std::size_t RootIndex() const { return rootIndex_; }
    std::size_t FilesSeen() const { return filesSeen_; }
    std::size_t PlaylistsWritten() const { return playlistsWritten_; }

private:
    class CatchUpTicker;
    struct Shared;

    // EndOfRun's first part: starts the next root and returns true, unless the last was walked
    // or the scan cancelled.
    bool nextRoot();
    // EndOfRun's second part: the end of the scan; waits no longer than `cancelWait` for the
    // playlists still being written after a Cancel.
    void finishRun(std::chrono::milliseconds cancelWait);
    // Main thread: the writers of the playlists from here to the end of the run.
    void startWriters();
    // Main thread, as a root's walk starts: the writers from the first playlist on when the
    // root lies on a network drive.
    void writeAheadOnShare(const std::string& root);
    // Main thread: the record steps of the folders whose playlists are done.
    void collectWrites();
    void flush();
    // The last part of a flush, once the folder's playlist is written: its Scanned entry and
    // its set.ini keys.
    void record(std::string dir, std::string title);
    // A found file or folder left out, in the walk's order with the folders still being written.
    void skip(SkippedItem item);
    // Main thread: writes set.ini when its oldest pending scan write is kCatchUp old.
    void catchUp();
    // Deletes the playlists of the old Scanned folders that no side of the catalogue holds.
    void deleteStalePlaylists();
    // The folders the sides hold, each by its FolderIdentity.
    std::unordered_set<std::string> heldFolders(std::initializer_list<Side> sides) const;

    Catalogue& catalogue_;
    std::string iniPath_;
    TFileFinder& finder_;
    PlaylistWriter writer_;
    PlaylistForm form_;
    PlaylistHelpers helpers_;

    // The folder whose files are being gathered, without a trailing separator ("" is the root
    // folder); none before the first file of a scan.
    std::optional<std::string> currentFolder_;
    // That folder as the walk opened it, when the finder kept its handle; its flush gives it
    // back to the finder, which closes it.
    platform::FolderHandle folderHandle_;
    platform::Presence playlist_ = platform::Presence::Unknown;  // what that folder's listing said of its playlist
    std::vector<std::string> scanList_;
    // Strings of folders already flushed, each with its room, for the next folders' files.
    std::vector<std::string> spareNames_;
    std::vector<std::string> ld_;  // roots of this scan, each ending in the separator
    std::vector<std::string> stale_;  // old Scanned folders no other side held at the press
    std::size_t folderCount_ = 0;
    std::size_t rootIndex_ = 0;
    std::size_t filesSeen_ = 0;
    std::size_t playlistsWritten_ = 0;
    std::size_t foldersSearched_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
    std::vector<SkippedItem> skipped_;
    // set.ini from the first folder to the end of the run: opening it per folder would ask the
    // disk about it every time, while a change by another program is merged at each write anyway.
    std::unique_ptr<TIniFile> ini_;
    std::exception_ptr writeError_;
    platform::ScanLock lock_;
    IHandOver* handOver_ = nullptr;  // from Connect
    // While this scan writes its playlists on other threads: those threads, each folder's
    // record step queued in the walk's order. Made on the main thread, used only there.
    std::unique_ptr<OrderedPool> writers_;
    // What the writers' threads and the search thread that ends a run share with this scan
    // (and keep while they outlive it).
    const std::shared_ptr<Shared> shared_;
    std::chrono::microseconds slowWrite_{2000};
    int slowWrites_ = 0;  // slow playlist writes in a row
    // From Start to the end of the run; last, so that it stops before anything it reaches goes.
    std::unique_ptr<CatchUpTicker> ticker_;
};

}  // namespace quavette
