#include "settings/IniStore.h"

#include "settings/IniFile.h"

#include <algorithm>
#include <functional>
#include <cerrno>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quavette::ini_detail {
namespace {

// How much older than our last look a file's modification time must be before size and time
// alone vouch for its content: some file systems keep times in 1 s or 2 s steps, and their
// clock need not agree to the nanosecond with ours.
constexpr std::chrono::seconds kRacyMargin{3};

std::unordered_map<std::string, std::shared_ptr<Document>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<Document>> cache;
    return cache;
}

enum class Kind : char { Erase = 'E', Write = 'W' };

}  // namespace

void ChangeLog::Put(std::string_view field) {
    // The length in groups of seven bits, lowest first, the last group without the top bit.
    std::size_t n = field.size();
    for (; n >= 0x80; n >>= 7) records_.push_back(static_cast<char>(0x80 | (n & 0x7F)));
    records_.push_back(static_cast<char>(n));
    records_.append(field);
}

void ChangeLog::Erase(std::string_view section) {
    records_.push_back(static_cast<char>(Kind::Erase));
    Put(section);
}

void ChangeLog::Write(std::string_view section, std::string_view key, std::string_view value) {
    records_.push_back(static_cast<char>(Kind::Write));
    Put(section);
    Put(key);
    Put(value);
}

void ChangeLog::ReplayOn(Content& content) const {
    const std::string_view text = records_;
    std::size_t at = 0;
    auto take = [&] {
        std::size_t n = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(text[at++]);
            n |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (byte < 0x80) break;
        }
        const std::string_view field = text.substr(at, n);
        at += n;
        return field;
    };
    while (at < text.size()) {
        const auto kind = static_cast<Kind>(text[at++]);
        const std::string_view section = take();
        if (kind == Kind::Erase) {
            content.Erase(section);
        } else {
            const std::string_view key = take();
            content.Write(section, key, take());
        }
    }
}

Document::Document(std::string absolutePath) : path_(std::move(absolutePath)) {}

void Document::NoticeDiskChanges() {
    if (unreadable_ || !DiskUnchanged()) stale_ = true;
}

void Document::Remember(const platform::FileSignature& signature, std::chrono::system_clock::time_point lookedAt) {
    disk_ = signature;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(signature.mtimeSec) +
                                                                        std::chrono::nanoseconds(signature.mtimeNsec)));
    racy_ = signature.exists && modified > lookedAt - kRacyMargin;
}

bool Document::DiskUnchanged() {
    if (platform::StatSignature(path_) != disk_) return false;
    if (!racy_) return true;
    const auto lookedAt = std::chrono::system_clock::now();
    platform::FileSignature signature;
    // Compared as it is read: a scan asks this of a file of megabytes every few tenths of a
    // second, and a copy of it would be new memory each time.
    bool same = false;
    if (platform::CompareWholeFile(path_, content_.Parsed(), signature, same) != 0 || signature != disk_ || !same)
        return false;
    Remember(signature, lookedAt);
    return true;
}

const Content& Document::Read() {
    if (stale_) Load();
    return content_;
}

void Document::Load() {
    std::string bytes;
    platform::FileSignature signature;
    // Taken before the read: a change made while we read counts as made after our look.
    const auto lookedAt = std::chrono::system_clock::now();
    int error = platform::ReadWholeFile(path_, bytes, signature);
    const bool missing = error == ENOENT || error == ENOTDIR;
    unreadable_ = error != 0 && !missing;
    // Bytes other than those we last read or wrote mean that someone changed the file. A file
    // gone or unreadable for a while counts only by what it holds when it is back: the same file
    // put back as it was (a failed write's way round, a sync tool's) leaves what anybody read
    // from it up to date.
    const std::hash<std::string_view> hash;
    if (error == 0) {
        if (lostHash_ ? hash(bytes) != *lostHash_ : bytes != content_.Parsed()) ++loads_;
        lostHash_.reset();
    } else if (!lostHash_ && !content_.Parsed().empty()) {
        lostHash_ = hash(content_.Parsed());
    }
    if (error == 0) {
        Remember(signature, lookedAt);
        content_ = Content::Parse(std::move(bytes));
    } else {
        Remember({}, lookedAt);
        content_ = Content{};
    }
    pending_.ReplayOn(content_);
    stale_ = false;
}

void Document::CheckWritable() {
    Read();
    // A file we could not read would lose its content if we replaced it.
    if (unreadable_) throw EIniWriteError(path_);
    // The folder is asked only by the first change since the last flush: that is where a
    // handler meets a read-only folder, and a batch of thousands of writes pays for it once
    // per flush. A refusal that arises later still surfaces when the flush fails.
    if (!Dirty() && platform::CheckReplaceable(path_) != 0) throw EIniWriteError(path_);
}

void Document::Dirtied() {
    if (!Dirty()) dirtySince_ = Clock::now();
}

void Document::Write(std::string_view section, std::string_view key, std::string_view value) {
    CheckWritable();
    if (content_.Write(section, key, value)) {
        Dirtied();
        pending_.Write(section, key, value);
    }
}

void Document::Erase(std::string_view section) {
    CheckWritable();
    if (content_.Erase(section)) {
        Dirtied();
        pending_.Erase(section);
    }
}

void Document::Flush() {
    // The end of a burst, if any: its room goes back, whatever happens here (the log's only
    // once it is written: unwritten changes stay in it).
    struct GiveBack {
        std::string& room;
        ChangeLog& log;
        ~GiveBack() {
            std::string().swap(room);
            if (log.Empty()) log.Release();
        }
    } giveBack{scratch_, pending_};
    if (!Dirty()) return;
    // Another program wrote the file since we last did: take its version and put ours on top.
    if (!DiskUnchanged()) Load();
    WriteOut();
}

void Document::WriteOut() {
    if (unreadable_) throw EIniWriteError(path_);
    std::string bytes = std::move(scratch_);
    content_.SerializeInto(bytes);
    // The changes may add up to none (a section erased and written again as it was, as a
    // rescan of an unchanged library does): the file then stays as it is, inode and time
    // included, so that nothing that syncs or backs up the folder sees a change.
    if (!disk_.exists || bytes != content_.Parsed()) {
        const auto lookedAt = std::chrono::system_clock::now();
        platform::WriteOutcome outcome = platform::WriteFileAtomically(path_, bytes);
        if (outcome.error != 0) throw EIniWriteError(path_);
        Remember(outcome.signature, lookedAt);
    }
    pending_.Clear();
    lostHash_.reset();
    // The file's bytes become the base either way: edited sections go back to being plain
    // stretches of it instead of lines held beside it, and the next flush compares against what
    // the disk now holds.
    scratch_ = content_.Rebase(std::move(bytes));
}

void Document::FlushIfOlderThan(Clock::duration age) {
    // Every look goes over the whole document, which a scan makes longer as it goes: spacing
    // the looks by what the last one cost keeps a long scan's catch-up at a tenth of its time
    // instead of growing with the square of the library.
    const Clock::time_point start = Clock::now();
    const Clock::duration wait = age > Clock::duration::zero() ? std::max(age, 9 * lastLookCost_) : age;
    if (!Dirty() || start - dirtySince_ < wait) return;
    struct Cost {
        Clock::time_point start;
        Clock::duration& into;
        ~Cost() { into = Clock::now() - start; }
    } cost{start, lastLookCost_};
    if (!DiskUnchanged()) Load();
    // A side erased and being written again, unchanged so far, as a rescan of an unchanged
    // library writes it: the file holds all of it already, and more. Writing it now would only
    // take entries away that come back before the release that ends the burst. Asked again
    // only once as long has passed, not at every release in between.
    if (disk_.exists && !unreadable_ && content_.OnlyLeavesOutLines()) {
        dirtySince_ = start;
        // Nothing to write, maybe for the rest of the burst: no room held meanwhile.
        std::string().swap(scratch_);
        return;
    }
    WriteOut();
}

std::shared_ptr<Document> DocumentFor(const std::string& path) {
    std::string absolute = platform::AbsolutePath(path);
    auto& slot = Cache()[absolute];
    if (!slot) slot = std::make_shared<Document>(std::move(absolute));
    return slot;
}

void ForEachDocument(const std::function<void(Document&)>& visit) {
    for (auto& [path, doc] : Cache()) visit(*doc);
}

}  // namespace quavette::ini_detail
