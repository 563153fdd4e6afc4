#pragma once
// The shared, cached settings documents behind TIniFile.
//
// One Document per path lives for the whole run, so opening a file object costs one stat while
// the file is unchanged on disk. Writes change the document at once and are also kept in a log
// until they reach the disk: if another program changed the file in between, the file is read
// again and the logged writes are replayed on it before it is written, so neither side's other
// keys are lost (for one key the later flush wins).
//
// Main thread only, like every user of the settings file.
#include "platform/AtomicFile.h"
#include "settings/IniContent.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavette::ini_detail {

using Clock = std::chrono::steady_clock;

// Changes not yet on disk, in order, replayed when the file has to be read again. One text of
// records instead of three strings per change: a rescan that finds what the last one found
// leaves set.ini alone until its end, and meanwhile holds every write of the scan here.
class ChangeLog {
public:
    bool Empty() const { return records_.empty(); }
    // Keeps the room: the next writes of a burst (a scan's, between two catch-ups) fill it
    // again rather than growing new memory.
    void Clear() { records_.clear(); }
    // Empty, and its room given back, as a burst ends.
    void Release() { std::string().swap(records_); }
    void Erase(std::string_view section);
    void Write(std::string_view section, std::string_view key, std::string_view value);
    void ReplayOn(Content& content) const;

private:
    void Put(std::string_view field);

    std::string records_;  // per change: its kind, then each field's length and bytes
};

class Document {
public:
    explicit Document(std::string absolutePath);

    const std::string& Path() const { return path_; }

    // Called when a file object opens: a file changed on disk since we last read or wrote it
    // (or never read) is read again before its next use.
    void NoticeDiskChanges();

    const Content& Read();
    // How many times the file was found to hold other bytes than we last read or wrote: it
    // moves when someone else changed it (and at the first read of a file that is there),
    // never for our own writes, nor for a file put back as it was.
    std::uint64_t Loads() {
        Read();
        return loads_;
    }

    // Both throw EIniWriteError, before changing anything, when the file could not be
    // replaced (asked on the first change since the last flush): a handler stops at the write
    // that fails, even though the disk is written later.
    void Write(std::string_view section, std::string_view key, std::string_view value);
    void Erase(std::string_view section);

    bool Dirty() const { return !pending_.Empty(); }
    // Writes the document when it holds changes; throws EIniWriteError when refused, keeping
    // the changes pending for a later try.
    void Flush();
    // Flush() once the oldest pending change has waited `age` (when not zero, at least nine
    // times as long as the last such look took), unless the file holds everything the document holds
    // (and more: the document only leaves lines out); that case is looked at again after as
    // long once more.
    void FlushIfOlderThan(Clock::duration age);

private:
    void Load();
    // Flush() once the file is known to be the one we read (or has been read again).
    void WriteOut();
    // Whether the file is still what we last read or wrote. A signature alone cannot tell when
    // the file was last changed within one tick of the file system's clock: the same size and
    // modification time may hide another program's rewrite in place. Such a "racy" file is
    // compared by content (with the bytes the content was parsed from, which are the file's as
    // we last read or wrote it) until its modification time is clearly older than our last look.
    bool DiskUnchanged();
    void Remember(const platform::FileSignature& signature, std::chrono::system_clock::time_point lookedAt);
    void CheckWritable();
    void Dirtied();

    std::string path_;
    Content content_;
    platform::FileSignature disk_;  // the file as we last read or wrote it
    bool racy_ = false;             // its modification time was too recent to vouch for it
    bool stale_ = true;             // read the file before the next use
    bool unreadable_ = false;       // the file is there but could not be read
    ChangeLog pending_;
    // Room for the file's bytes during a burst of deferred flushes (a scan's catch-ups, each
    // of which writes the file anew): the bytes the last write replaced serve the next one
    // instead of a fresh buffer of the file's size each time. Given back by Flush().
    std::string scratch_;
    Clock::time_point dirtySince_;
    Clock::duration lastLookCost_{};  // what FlushIfOlderThan's last look took
    std::uint64_t loads_ = 0;
    // While the file is gone or unreadable: a hash of the bytes it held before.
    std::optional<std::size_t> lostHash_;
};

// The document of the path (made absolute), created on first use and kept for the run.
std::shared_ptr<Document> DocumentFor(const std::string& path);

void ForEachDocument(const std::function<void(Document&)>& visit);

}  // namespace quavette::ini_detail
