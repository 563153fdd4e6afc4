#include "tags/TagCache.h"

#include "platform/AtomicFile.h"
#include "platform/Platform.h"

#include <sqlite3.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>

#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quavette {

namespace {

// TagLib tells of every odd file on the standard error stream; a scan meets thousands, and says
// nothing of a file without tags either.
class Silent final : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

void SilenceTagLib() {
    static Silent silent;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::setDebugListener(&silent); });
}

std::string Trimmed(const TagLib::String& text) {
    std::string s = text.to8Bit(true);
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

}  // namespace

TrackInfo ReadTrackTags(const std::string& path) {
    SilenceTagLib();
    TrackInfo info;
    try {
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
        if (file.isNull()) return info;
        if (const TagLib::Tag* tag = file.tag()) {
            info.artist = Trimmed(tag->artist());
            info.title = Trimmed(tag->title());
        }
        // A length of nothing at all is a length not known: the file gave no frames.
        if (const TagLib::AudioProperties* audio = file.audioProperties())
            if (audio->lengthInMilliseconds() > 0) info.seconds = audio->lengthInSeconds();
    } catch (...) {
        // A file that breaks the reader is a file without tags.
        return TrackInfo{};
    }
    return info;
}

struct TagCache::Impl {
    struct Row {
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0;
        TrackInfo info;
    };

    std::string file;
    sqlite3* db = nullptr;
    bool loaded = false;
    std::unordered_map<std::string, Row> tracks;
    std::unordered_map<std::string, std::uint64_t> hashes;
    std::vector<std::string> changedTracks;   // keys of tracks learnt this run
    std::vector<std::string> changedFolders;  // keys of hashes learnt this run
    std::size_t tagReads = 0;
    // The scan may write playlists on several threads: every member above is guarded by it;
    // tags are read outside it.
    std::mutex lock;

    ~Impl() {
        if (db) sqlite3_close(db);
    }

    bool Exec(const char* sql) { return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool Open() {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
            return false;
        }
        sqlite3_busy_timeout(db, 2000);
        return Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
               Exec("CREATE TABLE IF NOT EXISTS tracks(path BLOB PRIMARY KEY, size INTEGER, mtime INTEGER,"
                    " seconds INTEGER, artist BLOB, title BLOB) WITHOUT ROWID") &&
               Exec("CREATE TABLE IF NOT EXISTS playlists(folder BLOB PRIMARY KEY, hash INTEGER) WITHOUT ROWID");
    }

    bool Read() {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT path, size, mtime, seconds, artist, title FROM tracks", -1, &st, nullptr) !=
            SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row row;
            row.size = static_cast<std::uint64_t>(sqlite3_column_int64(st, 1));
            row.mtimeNs = sqlite3_column_int64(st, 2);
            row.info.seconds = sqlite3_column_int(st, 3);
            row.info.artist = Blob(st, 4);
            row.info.title = Blob(st, 5);
            tracks.emplace(Blob(st, 0), std::move(row));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return false;
        if (sqlite3_prepare_v2(db, "SELECT folder, hash FROM playlists", -1, &st, nullptr) != SQLITE_OK) return false;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            hashes.emplace(Blob(st, 0), static_cast<std::uint64_t>(sqlite3_column_int64(st, 1)));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }

    static std::string Blob(sqlite3_stmt* st, int column) {
        const void* data = sqlite3_column_blob(st, column);
        const int n = sqlite3_column_bytes(st, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(n)) : std::string();
    }

    void Load() {
        if (loaded) return;
        loaded = true;
        if (Open() && Read()) return;
        // Damaged or not a database: made again, once; without it the run keeps what it learns
        // in memory.
        tracks.clear();
        hashes.clear();
        if (db) sqlite3_close(db);
        db = nullptr;
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ignored);
        if (!(Open() && Read())) {
            if (db) sqlite3_close(db);
            db = nullptr;
        }
    }

    void Flush() {
        if (!db || (changedTracks.empty() && changedFolders.empty())) return;
        Exec("BEGIN");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO tracks VALUES(?,?,?,?,?,?)", -1, &st, nullptr) == SQLITE_OK) {
            for (const std::string& path : changedTracks) {
                const auto it = tracks.find(path);
                if (it == tracks.end()) continue;
                const Row& row = it->second;
                sqlite3_bind_blob(st, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
                sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(row.size));
                sqlite3_bind_int64(st, 3, row.mtimeNs);
                sqlite3_bind_int(st, 4, row.info.seconds);
                sqlite3_bind_blob(st, 5, row.info.artist.data(), static_cast<int>(row.info.artist.size()), SQLITE_STATIC);
                sqlite3_bind_blob(st, 6, row.info.title.data(), static_cast<int>(row.info.title.size()), SQLITE_STATIC);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO playlists VALUES(?,?)", -1, &st, nullptr) == SQLITE_OK) {
            for (const std::string& folder : changedFolders) {
                sqlite3_bind_blob(st, 1, folder.data(), static_cast<int>(folder.size()), SQLITE_STATIC);
                sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(hashes[folder]));
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        Exec("COMMIT");
        changedTracks.clear();
        changedFolders.clear();
    }
};

TagCache::TagCache(std::string file) : impl_(std::make_unique<Impl>()) { impl_->file = std::move(file); }

TagCache::~TagCache() {
    try {
        const std::lock_guard<std::mutex> g(impl_->lock);
        impl_->Flush();
    } catch (...) {
        // Only time is lost.
    }
}

void TagCache::Flush() {
    const std::lock_guard<std::mutex> g(impl_->lock);
    impl_->Flush();
}

std::size_t TagCache::TagReads() const {
    const std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->tagReads;
}

TrackInfo TagCache::Track(const std::string& path) {
    const platform::FileSignature now = platform::StatSignature(path);
    if (!now.exists) return ReadTrackTags(path);
    const std::int64_t mtimeNs = now.mtimeSec * 1000000000 + now.mtimeNsec;
    {
        const std::lock_guard<std::mutex> g(impl_->lock);
        impl_->Load();
        const auto it = impl_->tracks.find(path);
        if (it != impl_->tracks.end() && it->second.size == now.size && it->second.mtimeNs == mtimeNs)
            return it->second.info;
        ++impl_->tagReads;
    }
    Impl::Row row{now.size, mtimeNs, ReadTrackTags(path)};
    TrackInfo info = row.info;
    const std::lock_guard<std::mutex> g(impl_->lock);
    impl_->tracks.insert_or_assign(path, std::move(row));
    impl_->changedTracks.push_back(path);
    return info;
}

std::uint64_t TagCache::WrittenHash(const std::string& folder) {
    const std::lock_guard<std::mutex> g(impl_->lock);
    impl_->Load();
    const auto it = impl_->hashes.find(folder);
    return it == impl_->hashes.end() ? 0 : it->second;
}

void TagCache::RememberWritten(const std::string& folder, std::uint64_t hash) {
    const std::lock_guard<std::mutex> g(impl_->lock);
    impl_->Load();
    auto [it, added] = impl_->hashes.emplace(folder, hash);
    if (!added && it->second == hash) return;
    it->second = hash;
    impl_->changedFolders.push_back(folder);
}

}  // namespace quavette
