#pragma once
// The settings store: an INI file object with the behaviour of the classic Windows profile
// functions (case-insensitive names, in-place replacement, new keys at the end of their section,
// trimming and quote removal on reading), built on our own parser.
//
// Cost and durability: every open TIniFile on the same path shares one parsed document kept in
// memory, so opening does not re-read a file that has not changed since we last read or wrote it,
// and every key lookup goes through a per-section index. Writes change the shared document at
// once (every reader in the program sees them) and reach the disk by writing a temporary file and
// renaming it over set.ini, so a crash leaves either the old or the new file, whole. Writes go
// to the disk only from a release or FlushAllIniFiles(), never from a write itself: a handler
// that erases sections and writes them again shows on disk as one change, and none at all when
// the bytes come out as the file has them (its inode and time stay). Each release says
// when: Release() now, ReleaseWithin() once the oldest unwritten change has waited long
// enough (a long burst of small writes, such as a scan, which then catches up on its own). When
// set.ini is a symbolic link, the file it points to is replaced and the link stays a link.
//
// Another running copy of the program may write the same file: when ours is written, a file
// changed on disk meanwhile is read again and our unwritten changes are replayed on it, so the
// other copy's keys survive (for one key, the later write wins).
//
// Values are bytes (any 8-bit code page) and come back unchanged. Nothing is cut: no 2,047-byte
// value limit and no cap on the keys a section lists, since folder paths may be 4,096 bytes long
// and a scanned side may hold tens of thousands of entries.
//
// All functions run on the main thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quavette {

// A write that the system refused. what() is "Unable to write to <full path>".
class EIniWriteError : public std::runtime_error {
public:
    explicit EIniWriteError(const std::string& path);
};

// A key, section or value that cannot be stored as one line (it holds CR or LF), or a name that
// would read back as something else (a section name holding ']', a key holding '=' or starting
// with ';' or '[').
class EIniValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

namespace ini_detail { struct Document; }

class TIniFile {
public:
    // Binds to the path; does no input or output beyond a stat of the file.
    explicit TIniFile(std::string path);
    // Releases without throwing; a failure to write is lost here, so handlers call Release().
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Empties lines, then adds "key=value" for every key of the section in file order.
    // Unlike the classic profile functions, neither values nor the list of keys are cut.
    void ReadSectionValues(std::string_view section, std::vector<std::string>& lines) const;
    void EraseSection(std::string_view section);

    // Changes whenever the file was read again and found to hold other bytes than this program
    // last read or wrote there: another program (quavette-scan, an editor, a sync tool) changed
    // it. Our own writes leave it as it is, and so does the same file put back as it was. A holder of values read earlier compares it to tell whether
    // they are out of date.
    std::uint64_t DiskGeneration() const;

    // Makes sure every write made so far to this path, by any file object, is in the file.
    // Throws EIniWriteError when the system refuses; the writes then stay pending.
    void Release();
    // The same once the oldest write not yet in the file is at least `delay` old; until then
    // the file may trail the document, and a later release or FlushAllIniFiles() writes it.
    // Nor is it written while the document is the file with lines left out (whole sections, or
    // lines at the end of sections): a long burst that erases a section and writes it again
    // leaves the file alone while what it writes agrees with what the file holds.
    // Returns whether the file holds every write now. Throws as Release().
    bool ReleaseWithin(std::chrono::milliseconds delay);

private:
    std::string path_;
    std::shared_ptr<ini_detail::Document> doc_;
    bool released_ = false;
};

// Writes whatever is pending for every path (program exit). Throws EIniWriteError.
void FlushAllIniFiles();

// Keeps the text after the first '=' of each line; a line without '=' stays whole.
void KeepValues(std::vector<std::string>& lines);

}  // namespace quavette
