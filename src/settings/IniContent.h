#pragma once
// The parsed text of a settings file, kept so that rewriting it reproduces every line we did not
// change byte for byte (comments, blank lines and lines outside sections included) while each
// key and section is found through an index instead of a search of the whole file.
//
// A catalogue of a few hundred thousand entries makes a set.ini of tens of megabytes, nearly all
// of it read once at start-up and never edited. So the content keeps the file's bytes as read
// and only notes where each section starts: a section is looked up through a small index of
// line offsets built on its first lookup, and split into lines of its own only when a write
// changes it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quavette::ini_detail {

// One line after a section heading, in a section that has been edited.
struct Line {
    std::string head;   // key line: the text before the first '='; any other line: all of it
    std::string value;  // key line: the text after the first '=', exactly as stored
    bool isKey = false;
};

struct Section {
    std::string heading;  // the heading line as it stands in the file
    std::string folded;   // the section name, trimmed and case-folded

    // Until its first edit a section is the stretch [begin, end) of the content's bytes (the
    // lines after its heading). plainEnds: every line there ends in CR LF, so the stretch is
    // written back as it stands.
    bool edited = false;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool plainEnds = true;
    // Open addressing over the key lines' offsets (offset + 1; 0 is a free slot), first line of
    // each key only; built on the first lookup.
    std::vector<std::uint32_t> slots;

    // Once edited:
    // Up to the last key line; new keys are appended here. A deque, so that a section growing
    // by a scan's thousands of keys never holds its lines twice while it moves them to more room.
    std::deque<Line> body;
    // Comments and blank lines after the last key, which usually introduce what follows;
    // they stay after keys added later.
    std::vector<std::string> tail;
    std::unordered_map<std::string, std::size_t> keys;  // folded key -> first body line with it
};

class Content {
public:
    // Accepts lines ended by CR LF, LF or CR, after a UTF-8 byte-order mark or not. Never fails: a line that is neither a heading, a
    // comment (';') nor key=value is kept as it is and read as nothing.
    static Content Parse(std::string bytes);
    // Every line ended by CR LF, after the byte-order mark when the parsed text had one.
    std::string Serialize() const;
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
    // The offset of the section's first line holding the (trimmed, any case) key, or npos.
    std::size_t FindLine(const Section& s, std::string_view key) const;
    // Fills the section's line index; visit(key, value of the key's first line), when given,
    // is called for every key line in file order on the way.
    using KeyVisit = std::function<void(std::string_view key, std::string_view value)>;
    void BuildIndex(const Section& s, const KeyVisit& visit) const;
    void SplitIntoLines(Section& s) const;
    void Reindex();

    std::string bytes_;                  // the file as read; untouched sections point into it
    std::size_t textBegin_ = 0;          // after the byte-order mark
    bool byteOrderMark_ = false;         // the file began with the UTF-8 one; written back
    std::size_t preambleEnd_ = 0;        // lines before the first heading: [textBegin_, preambleEnd_)
    bool preamblePlainEnds_ = true;
    struct Stretch {
        std::size_t heading;  // where its heading line starts
        std::size_t begin;
        std::size_t end;
        bool plainEnds;
    };
    std::vector<Stretch> parsedSections_;  // every section of the bytes as parsed
    // Sections are looked up from const readers; their line index is built on the way.
    mutable std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> index_;  // folded name -> first section with it
};

}  // namespace quavette::ini_detail
