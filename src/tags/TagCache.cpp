#include "tags/TagCache.h"

#include "platform/AtomicFile.h"
#include "platform/FolderFiles.h"
#include "platform/Platform.h"

#include <sqlite3.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tiostream.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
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

#ifndef _WIN32
// A music file for TagLib to read, read ahead in blocks. TagLib's own stream asks the system for
// every small piece it looks at (an MP3 costs some forty calls: the tag's header, then frames
// sought forwards from the start and backwards from the end), which on a scan of a hundred
// thousand small files took more time than the tags themselves. Here the file's first block is
// read at once (a small file is read whole in that one call) and any other piece comes from a
// block around it, so a scan reads a file in a handful of calls. Read only: nothing is written.
class ReadAheadStream final : public TagLib::IOStream {
public:
    // The file at `path`, or `name` in the open folder `folder` when that is not -1.
    ReadAheadStream(const std::string& path, int folder, const char* name) : path_(path) {
        head_.bytes = Room(0);
        other_.bytes = Room(1);
        // Not held up by a pipe or a device that merely bears a music file's name.
        constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
        fd_ = folder >= 0 ? ::openat(folder, name, kFlags) : ::open(path.c_str(), kFlags);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
        length_ = static_cast<long>(st.st_size);
        mtimeNs_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        Load(head_, 0, kBlock);
    }
    ~ReadAheadStream() override {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadAheadStream(const ReadAheadStream&) = delete;
    ReadAheadStream& operator=(const ReadAheadStream&) = delete;

    TagLib::FileName name() const override { return path_.c_str(); }
    bool isOpen() const override { return fd_ >= 0 && length_ >= 0; }
    bool readOnly() const override { return true; }
    long tell() const override { return at_; }
    long length() override { return length_ < 0 ? 0 : length_; }
    // The file's modification time as it was opened.
    std::int64_t MtimeNs() const { return mtimeNs_; }

    void seek(long offset, Position from) override {
        const long base = from == Beginning ? 0 : from == Current ? at_ : length();
        at_ = std::max(0L, base + offset);
    }

    TagLib::ByteVector readBlock(unsigned long wanted) override {
        if (!isOpen() || at_ >= length_) return {};
        const long n = static_cast<long>(std::min<unsigned long>(wanted, static_cast<unsigned long>(length_ - at_)));
        const Block* from = head_.Holds(at_, n) ? &head_ : other_.Holds(at_, n) ? &other_ : nullptr;
        if (!from && n <= kBlock) {
            // A block around the piece: TagLib looks at frames forwards from the start and
            // backwards from the end, a little at a time.
            const long start = std::clamp(at_ + n / 2 - kBlock / 2, 0L, std::max(0L, length_ - kBlock));
            if (Load(other_, start, kBlock) && other_.Holds(at_, n)) from = &other_;
        }
        TagLib::ByteVector out;
        if (from) {
            out.setData(from->bytes + (at_ - from->start), static_cast<unsigned int>(n));
        } else {
            out.resize(static_cast<unsigned int>(n));
            const ssize_t got = ::pread(fd_, out.data(), static_cast<std::size_t>(n), at_);
            out.resize(got > 0 ? static_cast<unsigned int>(got) : 0);
        }
        at_ += static_cast<long>(out.size());
        return out;
    }

    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    void truncate(long) override {}

private:
    static constexpr long kBlock = 32 * 1024;
    // The blocks' room is the thread's, kept from file to file: a scan reads thousands, and
    // taking and giving back the room each time cost as much as reading.
    struct Block {
        char* bytes = nullptr;
        long start = 0;
        long size = 0;
        bool Holds(long at, long n) const { return at >= start && at + n <= start + size; }
    };

    bool Load(Block& block, long start, long size) {
        block.start = start;
        const ssize_t got = ::pread(fd_, block.bytes, static_cast<std::size_t>(std::min(size, length_ - start)), start);
        block.size = got > 0 ? static_cast<long>(got) : 0;
        return got > 0;
    }

    static char* Room(int which) {
        thread_local std::unique_ptr<char[]> rooms[2];
        if (!rooms[which]) rooms[which] = std::make_unique<char[]>(kBlock);
        return rooms[which].get();
    }

    std::string path_;
    int fd_ = -1;
    long length_ = -1;
    std::int64_t mtimeNs_ = 0;
    long at_ = 0;
    Block head_, other_;
};
#endif

// The size and modification time of a file as it was read.
struct ReadSignature {
    bool known = false;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
};

TrackInfo ReadTags(const std::string& path, ReadSignature& read, std::intptr_t folder = -1, const char* name = nullptr) {
    SilenceTagLib();
    TrackInfo info;
    try {
#ifdef _WIN32
        (void)folder;
        (void)name;
        const platform::FileSignature now = platform::StatSignature(path);
        if (now.exists) read = {true, now.size, now.mtimeSec * 1000000000 + now.mtimeNsec};
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
#else
        ReadAheadStream stream(path, static_cast<int>(folder), name);
        if (!stream.isOpen()) return info;
        read = {true, static_cast<std::uint64_t>(stream.length()), stream.MtimeNs()};
        TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Average);
#endif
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

// The size and modification time of a file now; through the open folder where one is given.
platform::FileSignature SignatureOf(const std::string& path, std::intptr_t folder, const char* name) {
#ifndef _WIN32
    if (folder >= 0) {
        platform::FileSignature sig;
        struct stat st {};
        if (::fstatat(static_cast<int>(folder), name, &st, 0) != 0) return sig;
        sig.exists = true;
        sig.size = static_cast<std::uint64_t>(st.st_size);
        sig.mtimeSec = st.st_mtim.tv_sec;
        sig.mtimeNsec = st.st_mtim.tv_nsec;
        return sig;
    }
#else
    (void)folder;
    (void)name;
#endif
    return platform::StatSignature(path);
}

}  // namespace

TrackInfo ReadTrackTags(const std::string& path) {
    ReadSignature ignored;
    return ReadTags(path, ignored);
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
        // Read through a mapping: loading a large library's rows costs no read call per page.
        Exec("PRAGMA mmap_size=1073741824");
        return Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
               Exec("CREATE TABLE IF NOT EXISTS tracks(path BLOB PRIMARY KEY, size INTEGER, mtime INTEGER,"
                    " seconds INTEGER, artist BLOB, title BLOB) WITHOUT ROWID") &&
               Exec("CREATE TABLE IF NOT EXISTS playlists(folder BLOB PRIMARY KEY, hash INTEGER) WITHOUT ROWID");
    }

    bool Read() {
        sqlite3_stmt* st = nullptr;
        // Room for every row at once: a library's hundred thousand would otherwise rehash the
        // table a dozen times.
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tracks", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            tracks.reserve(static_cast<std::size_t>(sqlite3_column_int64(st, 0)));
        sqlite3_finalize(st);
        st = nullptr;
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

TrackInfo TagCache::Track(const std::string& path) { return Find(path, -1, nullptr); }

TrackInfo TagCache::TrackIn(const platform::FolderHandle& folder, std::string_view name, const std::string& path) {
#ifdef _WIN32
    (void)folder;
    (void)name;
    return Find(path, -1, nullptr);
#else
    // The name as a C string: most often the end of the path, which holds its terminator.
    if (name.data() + name.size() == path.data() + path.size()) return Find(path, folder.Get(), name.data());
    const std::string copy(name);
    return Find(path, folder.Get(), copy.c_str());
#endif
}

TrackInfo TagCache::Find(const std::string& path, std::intptr_t folder, const char* name) {
    std::optional<Impl::Row> known;
    {
        const std::lock_guard<std::mutex> g(impl_->lock);
        impl_->Load();
        const auto it = impl_->tracks.find(path);
        if (it != impl_->tracks.end()) known = it->second;
    }
    if (known) {
        // Its tags are read again only when its size or time changed (asked outside the lock:
        // the scan's writers may ask at once).
        const platform::FileSignature now = SignatureOf(path, folder, name);
        if (!now.exists) return ReadTrackTags(path);
        if (known->size == now.size && known->mtimeNs == now.mtimeSec * 1000000000 + now.mtimeNsec)
            return std::move(known->info);
    }
    {
        const std::lock_guard<std::mutex> g(impl_->lock);
        ++impl_->tagReads;
    }
    // Read once, with the size and time the file had when opened: a change after that is seen
    // by the next scan.
    ReadSignature read;
    Impl::Row row{0, 0, ReadTags(path, read, folder, name)};
    if (!read.known) return row.info;
    row.size = read.size;
    row.mtimeNs = read.mtimeNs;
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
