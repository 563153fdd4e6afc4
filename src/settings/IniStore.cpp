#include "settings/IniStore.h"

#include "settings/IniFile.h"

#include <cerrno>
#include <unordered_map>
#include <utility>

namespace quavette::ini_detail {
namespace {

Clock::duration g_deferral = std::chrono::milliseconds(100);

std::unordered_map<std::string, std::shared_ptr<Document>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<Document>> cache;
    return cache;
}

void Replay(Content& content, const PendingChange& change) {
    if (change.erase) {
        content.Erase(change.section);
    } else {
        content.Write(change.section, change.key, change.value);
    }
}

}  // namespace

Document::Document(std::string absolutePath) : path_(std::move(absolutePath)) {}

void Document::NoticeDiskChanges() {
    if (unreadable_ || platform::StatSignature(path_) != disk_) stale_ = true;
}

const Content& Document::Read() {
    if (stale_) Load();
    return content_;
}

void Document::Load() {
    std::string bytes;
    platform::FileSignature signature;
    int error = platform::ReadWholeFile(path_, bytes, signature);
    const bool missing = error == ENOENT || error == ENOTDIR;
    unreadable_ = error != 0 && !missing;
    content_ = error == 0 ? Content::Parse(bytes) : Content{};
    disk_ = error == 0 ? signature : platform::FileSignature{};
    for (const PendingChange& change : pending_) Replay(content_, change);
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

void Document::Record(PendingChange change) {
    if (pending_.empty()) dirtySince_ = Clock::now();
    pending_.push_back(std::move(change));
}

void Document::Write(std::string_view section, std::string_view key, std::string_view value) {
    CheckWritable();
    if (content_.Write(section, key, value)) {
        Record({false, std::string(section), std::string(key), std::string(value)});
    }
}

void Document::Erase(std::string_view section) {
    CheckWritable();
    if (content_.Erase(section)) Record({true, std::string(section), {}, {}});
}

void Document::Flush() {
    if (!Dirty()) return;
    // Another program wrote the file since we last did: take its version and put ours on top.
    if (platform::StatSignature(path_) != disk_) Load();
    if (unreadable_) throw EIniWriteError(path_);
    platform::WriteOutcome outcome = platform::WriteFileAtomically(path_, content_.Serialize());
    if (outcome.error != 0) throw EIniWriteError(path_);
    disk_ = outcome.signature;
    pending_.clear();
}

void Document::FlushIfDue() {
    if (Dirty() && Clock::now() - dirtySince_ >= g_deferral) Flush();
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

void SetDeferral(Clock::duration deferral) { g_deferral = deferral; }

}  // namespace quavette::ini_detail
