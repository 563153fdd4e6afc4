#pragma once
// The parsed text of a settings file, kept so that rewriting it reproduces every line we did not
// change byte for byte (comments, blank lines and lines outside sections included) while each
// key and section is found through an index instead of a search of the whole file.
//
// A catalogue of a few hundred thousand entries makes a set.ini of tens of megabytes, nearly all
// of it read once at start-up and never edited. So the content keeps the file's bytes as read
// and only notes where each section starts: a section is looked up through a small index of
// line offsets built on its first lookup, and a write keeps its new lines and values beside
// the section's bytes instead of splitting them into lines.
#include "settings/IniKeyIndex.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quavette::ini_detail {

struct Section {
    std::string heading;  // the heading line as it stands in the file
    std::string folded;   // the section name, trimmed and case-folded

    // The lines after its heading as read: the stretch [begin, end) of the content's bytes,
    // parsedIndex its place among the sections parsed; a section a write made has none
    // (parsedIndex npos, an empty stretch). plainEnds: every line there ends in CR LF, so
    // the stretch is written back as it stands.
    std::size_t parsedIndex = std::string_view::npos;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool plainEnds = true;
    // Built on the first lookup, which may come from a reader.
    mutable KeyIndex index;

    // Writes are kept beside the stretch, which stays as read: a scan adds tens of thousands
    // of keys to a section between two writes of the file, and splitting it into a string per
    // line after each write cost more memory than the file itself.
    // keysEnd: where the stretch's last key line ends; new keys go there, before the comments
    // and blank lines after it, which usually introduce what follows. Known once edited.
    std::size_t keysEnd = 0;
    // Key lines added, each "key=value" and CR LF, in the order written.
    std::string added;
    KeyIndex addedIndex;
    // New values of key lines already there, by line: its offset in the stretch, or
    // kAddedLine plus its offset in `added`.
    std::unordered_map<std::uint64_t, std::string> replaced;

    bool Edited() const { return !added.empty() || !replaced.empty(); }
};

inline constexpr std::uint64_t kAddedLine = std::uint64_t{1} << 63;

class Content {
public:
    // Accepts lines ended by CR LF, LF or CR, after a UTF-8 byte-order mark or not. Never fails: a line that is neither a heading, a
    // comment (';') nor key=value is kept as it is and read as nothing.
    static Content Parse(std::string bytes);
    // Every line ended by CR LF, after the byte-order mark when the parsed text had one.
    std::string Serialize() const;
    // The same into `out`, whose room is used when it has enough.
    void SerializeInto(std::string& out) const;
    // Becomes Parse(bytes), bytes being what Serialize() gave (the content was written out):
    // without reading the bytes again, and keeping the sections' key indexes, so that a scan
    // that writes the file every tenth of a second does not go over every line each time.
    // Gives back the bytes it held, whose room may serve the next write.
    std::string Rebase(std::string bytes);
    // The bytes it was parsed from.
    const std::string& Parsed() const { return bytes_; }

    // The stored value of the key, or nothing when the section or the key is missing. Names
    // are compared trimmed and without regard to ASCII case; the first match counts. The view
    // lasts until the next change.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // "key=value" for each key line of the section in file order, the value cleaned as for
    // reading. Nothing is cut or capped: long paths and large sections come back whole.
    std::vector<std::string> SectionValues(std::string_view section) const;

    // Whether the file it was parsed from holds everything the content holds: the content is
    // that file with whole sections, or lines at the end of sections, left out (as while a
    // section erased is being written again from its first key, unchanged so far).
    bool OnlyLeavesOutLines() const;

    // Both return whether the content changed.
    bool Write(std::string_view section, std::string_view key, std::string_view value);
    bool Erase(std::string_view section);

private:
    const Section* FindSection(std::string_view section) const;
    Section& SectionForWriting(std::string_view section);
    std::string_view Stretch(const Section& s) const {
        return std::string_view(bytes_).substr(s.begin, s.end - s.begin);
    }
    // The offset in the stretch of the section's first line holding the key, or npos.
    std::size_t FindLine(const Section& s, const IndexKey& key) const;
    // The value of the key's first line, edits included, or nothing.
    std::optional<std::string_view> ValueOf(const Section& s, std::string_view key) const;
    void FindKeysEnd(Section& s) const;
    // Every piece of the section's lines in order, to put(piece), which returns whether to go on.
    template <class Put>
    bool EmitSection(const Section& s, Put&& put) const;
    void Reindex();

    std::string bytes_;                  // the file as read; untouched sections point into it
    std::size_t textBegin_ = 0;          // after the byte-order mark
    bool byteOrderMark_ = false;         // the file began with the UTF-8 one; written back
    std::size_t preambleEnd_ = 0;        // lines before the first heading: [textBegin_, preambleEnd_)
    bool preamblePlainEnds_ = true;
    struct ParsedSection {
        std::size_t heading;  // where its heading line starts
        std::size_t begin;
        std::size_t end;
        bool plainEnds;
    };
    std::vector<ParsedSection> parsedSections_;  // every section of the bytes as parsed
    // Sections are looked up from const readers; their line index is built on the way.
    mutable std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> index_;  // folded name -> first section with it
};

}  // namespace quavette::ini_detail
