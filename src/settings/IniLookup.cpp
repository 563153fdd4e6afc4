// Reading values out of a Content: through each section's key index, edits first.
#include "settings/IniContent.h"

#include "settings/IniLines.h"

#include <algorithm>

namespace quavette::ini_detail {

const Section* Content::FindSection(std::string_view section) const {
    // The lookup folds and trims the name the same way Parse folds heading names.
    auto it = index_.find(FoldCase(TrimBlanks(section)));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

std::size_t Content::FindLine(const Section& s, const IndexKey& key) const {
    // A section's index is built on its first lookup, with no visitor.
    if (!s.index.Built()) s.index.Build(Stretch(s), nullptr);
    return s.index.Find(Stretch(s), key);
}

std::optional<std::string_view> Content::ValueOf(const Section& s, std::string_view name) const {
    const IndexKey key(name);
    // Replaced values are keyed by line offset; offsets into added lines carry kAddedLine, so they
    // never collide with offsets into the stretch.
    auto edit = [&](std::uint64_t line) -> std::optional<std::string_view> {
        if (s.replaced.empty()) return std::nullopt;
        auto it = s.replaced.find(line);
        if (it == s.replaced.end()) return std::nullopt;
        return std::string_view(it->second);
    };
    // The stretch is searched first; added lines are searched only when the key is not in it.
    if (const std::size_t offset = FindLine(s, key); offset != std::string_view::npos) {
        if (auto value = edit(offset)) return value;
        return KeyLineAt(Stretch(s), offset)->value;
    }
    const std::size_t offset = s.addedIndex.Find(s.added, key);
    if (offset == std::string_view::npos) return std::nullopt;
    if (auto value = edit(kAddedLine | offset)) return value;
    return KeyLineAt(s.added, offset)->value;
}

std::optional<std::string_view> Content::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    return ValueOf(*s, key);
}

std::vector<std::string> Content::SectionValues(std::string_view section) const {
    std::vector<std::string> lines;
    const Section* s = FindSection(section);
    if (!s) return lines;
    auto add = [&](std::string_view key, std::string_view value) {
        std::string entry;
        const std::string_view clean = CleanValue(value);
        entry.reserve(key.size() + 1 + clean.size());
        entry.append(key);
        entry.push_back('=');
        entry.append(clean);
        lines.push_back(std::move(entry));
    };
    const std::string_view text = Stretch(*s);
    // One pass reads the section and indexes it; a key standing twice reads, like ReadString,
    // the value of its first line.
    if (!s->index.Built() && !s->Edited()) {
        // The newline count estimates the number of key lines.
        lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
        s->index.Build(text, add);
        return lines;
    }
    auto visit = [&](std::string_view keyLines) {
        ForEachLine(keyLines, 0, keyLines.size(), [&](std::string_view line, std::size_t) {
            // Going through ValueOf applies replaced values and the first-line rule, so every line
            // of a repeated key reports the first line's value.
            if (const auto k = AsKeyLine(line)) add(k->key, *ValueOf(*s, k->key));
        });
    };
    visit(text);
    // Added lines follow the stretch's lines, in the order they were added.
    visit(s->added);
    return lines;
}

}  // namespace quavette::ini_detail
