// The tag cache of a build without TagLib and SQLite (the Windows cross build, unless they were
// built for it): no tags are read, so every extended line falls back to the file name and an
// unknown length, and what the program wrote is remembered for this run only.
#include "tags/TagCache.h"


#include <mutex>
#include <unordered_map>

namespace quavette {

TrackInfo ReadTrackTags(const std::string&) { return TrackInfo{}; }

struct TagCache::Impl {
    std::mutex lock;  // guards hashes: the scan may write playlists on several threads
    std::unordered_map<std::string, std::uint64_t> hashes;
};

TagCache::TagCache(std::string) : impl_(std::make_unique<Impl>()) {}
TagCache::~TagCache() = default;
void TagCache::Flush() {}
std::size_t TagCache::TagReads() const { return 0; }
TrackInfo TagCache::Track(const std::string&) { return TrackInfo{}; }
TrackInfo TagCache::TrackIn(const platform::FolderHandle&, std::string_view, const std::string&) { return TrackInfo{}; }
TrackInfo TagCache::Find(const std::string&, std::intptr_t, const char*) { return TrackInfo{}; }

std::uint64_t TagCache::WrittenHash(const std::string& folder) {
    const std::lock_guard<std::mutex> g(impl_->lock);
    const auto it = impl_->hashes.find(folder);
    return it == impl_->hashes.end() ? 0 : it->second;
}

void TagCache::RememberWritten(const std::string& folder, std::uint64_t hash) {
    const std::lock_guard<std::mutex> g(impl_->lock);
    impl_->hashes[folder] = hash;
}

}  // namespace quavette
