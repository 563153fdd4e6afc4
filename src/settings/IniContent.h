#pragma once
// The parsed text of a settings file, kept so that rewriting it reproduces every line we did not
// change byte for byte (comments, blank lines and lines outside sections included) while each
// key and section is found through an index instead of a search of the whole file.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quavette::ini_detail {

// One line after a section heading.
struct Line {
    std::string head;   // key line: the text before the first '='; any other line: all of it
    std::string value;  // key line: the text after the first '=', exactly as stored
    bool isKey = false;
};

struct Section {
    std::string heading;  // the heading line as it stands in the file
    std::string folded;   // the section name, trimmed and case-folded
    std::vector<Line> body;  // up to the last key line; new keys are appended here
    // Comments and blank lines after the last key, which usually introduce what follows;
    // they stay after keys added later.
    std::vector<std::string> tail;
    std::unordered_map<std::string, std::size_t> keys;  // folded key -> first body line with it
};

class Content {
public:
    // Accepts lines ended by CR LF, LF or CR, after a UTF-8 byte-order mark or not. Never fails: a line that is neither a heading, a
    // comment (';') nor key=value is kept as it is and read as nothing.
    static Content Parse(std::string_view bytes);
    // Every line ended by CR LF, after the byte-order mark when the parsed text had one.
    std::string Serialize() const;

    // The stored value of the key, or nullptr when the section or the key is missing. Names
    // are compared trimmed and without regard to ASCII case; the first match counts.
    const std::string* Find(std::string_view section, std::string_view key) const;
    // "key=value" for each key line of the section in file order, the value cleaned as for
    // reading. Nothing is cut or capped: long paths and large sections come back whole.
    std::vector<std::string> SectionValues(std::string_view section) const;

    // Both return whether the content changed.
    bool Write(std::string_view section, std::string_view key, std::string_view value);
    bool Erase(std::string_view section);

private:
    const Section* FindSection(std::string_view section) const;
    Section& SectionForWriting(std::string_view section);
    void Reindex();

    bool byteOrderMark_ = false;         // the file began with the UTF-8 one; written back
    std::vector<std::string> preamble_;  // lines before the first heading
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> index_;  // folded name -> first section with it
};

}  // namespace quavette::ini_detail
