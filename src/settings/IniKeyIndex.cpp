/*
 * Keeps, for each section's text, an open-addressing table from case-folded key to the offset of
 * that key's first line. If the text is too long for 32-bit offsets, lines are scanned one by one
 * instead. Build fills the table in one pass and can report each key's first value on the way.
 * Find probes the table, while Add and Merge record lines appended later. All four share slots_,
 * used_, built_ and linear_, and once linear_ is set, Add and Merge record nothing. The table size
 * is always a power of two and at most half full, so every probe reaches a free slot.
 */
#include "settings/IniKeyIndex.h"

#include "settings/IniLines.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace quavette::ini_detail {

// Each byte is folded before it is mixed in, so "Key" and "KEY" hash alike, matching SameFolded.
std::uint32_t FoldedHash(std::string_view key) {
    std::uint32_t h = 2166136261u;
    for (char c : key) {
        h ^= static_cast<unsigned char>(Fold(c));
        h *= 16777619u;
    }
    return h;
}

// The name is trimmed before hashing, so its hash equals the one Build computes from AsKeyLine's
// trimmed key.
IndexKey::IndexKey(std::string_view key) : name(TrimBlanks(key)), hash(FoldedHash(name)) {}

void KeyIndex::Build(std::string_view text, const KeyVisit& visit) {
    built_ = true;
    used_ = 0;
    slots_ = {};
    linear_ = text.size() > kIndexableSize;
    if (linear_) {
        if (!visit) return;
        // Only a stretch of gigabytes gets here: the first value of each key from a map made
        // for the one pass.
        std::unordered_map<std::string, std::string_view> first;
        ForEachLine(text, 0, text.size(), [&](std::string_view line, std::size_t) {
            const auto k = AsKeyLine(line);
            if (!k) return;
            // try_emplace keeps the first value stored under the folded key, so a repeated key
            // reports its first line's value.
            visit(k->key, first.try_emplace(FoldCase(k->key), k->value).first->second);
        });
        return;
    }
    // Room for every line at half load; the table grows should lone CRs make more lines.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // For example, 10 newlines need at least 22 slots: 8, then 16, then 32.
    std::size_t size = 8;
    while (size < lines * 2 + 2) size *= 2;
    slots_.assign(size, Slot{});
    ForEachLine(text, 0, text.size(), [&](std::string_view line, std::size_t offset) {
        const auto k = AsKeyLine(line);
        if (!k) return;
        // Growing comes before probing, so the slot found belongs to the table that keeps it.
        if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
        const std::uint32_t hash = FoldedHash(k->key);
        Slot& slot = slots_[Probe(text, k->key, hash)];
        // The first line of a key is the one that counts.
        if (slot.line == 0) {
            // The offset is stored plus one, because 0 marks a free slot; offsets below
            // kIndexableSize keep the sum within 32 bits.
            slot = {static_cast<std::uint32_t>(offset) + 1, hash};
            ++used_;
        }
        // A slot holding another offset means this line repeats an earlier key, so that earlier
        // line's value is read back.
        if (visit) visit(k->key, slot.line - 1 == offset ? k->value : KeyLineAt(text, slot.line - 1)->value);
    });
}

std::size_t KeyIndex::Probe(std::string_view text, std::string_view key, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        // Matching hashes are checked first, so only candidate slots reread their line from the
        // text.
        if (slot.line == 0 || (slot.hash == hash && SameFolded(KeyLineAt(text, slot.line - 1)->key, key)))
            return i;
    }
}

KeyIndex::Slot& KeyIndex::FreeSlotFor(std::uint32_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask)
        if (slots_[i].line == 0) return slots_[i];
}

void KeyIndex::Grow(std::size_t size) {
    // slots_ takes the new empty table and old keeps the entries, which are replaced by their
    // stored hash without reading any text.
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (const Slot& held : old)
        if (held.line != 0) FreeSlotFor(held.hash) = held;
}

void KeyIndex::Put(std::size_t offset, std::uint32_t hash) {
    if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
    FreeSlotFor(hash) = {static_cast<std::uint32_t>(offset) + 1, hash};
    ++used_;
}

std::size_t KeyIndex::Find(std::string_view text, const IndexKey& key) const {
    if (!built_) return std::string_view::npos;
    if (linear_) {
        std::size_t found = std::string_view::npos;
        ForEachLine(text, 0, text.size(), [&](std::string_view line, std::size_t offset) {
            const auto k = AsKeyLine(line);
            // Returning false stops ForEachLine at the first matching line.
            if (!k || !SameFolded(k->key, key.name)) return true;
            found = offset;
            return false;
        });
        return found;
    }
    const Slot& slot = slots_[Probe(text, key.name, key.hash)];
    return slot.line == 0 ? std::string_view::npos : slot.line - 1;
}

void KeyIndex::Add(std::size_t offset, const IndexKey& key) {
    if (!built_) {
        built_ = true;
        // An index that was never built, such as one for added lines, starts with 8 slots.
        slots_.assign(8, Slot{});
    }
    if (linear_) return;
    // An offset past 32 bits drops the table for good, and Find then scans lines.
    if (offset >= kIndexableSize) {
        linear_ = true;
        slots_ = {};
        return;
    }
    Put(offset, key.hash);
}

void KeyIndex::Merge(std::size_t textSize, const KeyIndex& from, std::size_t shift) {
    if (!from.built_) return;
    if (!built_) {
        built_ = true;
        slots_.assign(8, Slot{});
    }
    if (linear_) return;
    if (from.linear_ || textSize > kIndexableSize) {
        linear_ = true;
        slots_ = {};
        return;
    }
    for (const Slot& held : from.slots_)
        if (held.line != 0) Put(shift + held.line - 1, held.hash);
}

}  // namespace quavette::ini_detail
