#pragma once
// The index a section of the settings file finds its keys through: one slot per key line, no
// string per line, so that a section of a hundred thousand keys is looked up in two megabytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace quavette::ini_detail {

// The hash a key index files a key under: of its name with ASCII letters folded.
std::uint32_t FoldedHash(std::string_view key);

// A key as the indexes look it up: trimmed, and hashed once however many indexes are asked.
// Its name must be what the key's line reads back as (no '=' in it).
struct IndexKey {
    explicit IndexKey(std::string_view key);
    std::string_view name;
    std::uint32_t hash;
};

// Where each key of a stretch of text stands: open addressing over the offsets of its key lines
// (offset + 1; 0 is a free slot), the first line of each key only, each beside its key's hash.
// Eight bytes per slot and no string per line, so that a section of a hundred thousand keys
// costs two megabytes to look up; the hash spares a probe that passes other keys, and a table
// that grows, from reading their lines again (a scan adds keys by the ten thousand, each
// to a table that missed it first). Offsets are relative to the stretch; a stretch too long
// for them is searched line by line.
class KeyIndex {
public:
    using KeyVisit = std::function<void(std::string_view key, std::string_view value)>;

    bool Built() const { return built_; }
    // Indexes every key line of the text; visit(key, value of the key's first line), when
    // given, is called for every key line in text order on the way.
    void Build(std::string_view text, const KeyVisit& visit);
    // The offset of the first line holding the key (any case), or npos.
    std::size_t Find(std::string_view text, const IndexKey& key) const;
    // Notes the key line at offset, whose key is known not to be in the text before it.
    void Add(std::size_t offset, const IndexKey& key);
    // Notes the key lines of `from`, whose keys are known not to be in this one: each stands
    // `shift` bytes further in this index's text (`textSize` long) than in the text `from`
    // indexes.
    void Merge(std::size_t textSize, const KeyIndex& from, std::size_t shift);

private:
    struct Slot {
        std::uint32_t line = 0;  // offset + 1; 0: free
        std::uint32_t hash = 0;  // of the key, folded
    };
    // Where the key's slot is, or the free one where it would go.
    std::size_t Probe(std::string_view text, std::string_view key, std::uint32_t hash) const;
    // The first free slot from where the hash starts, for a key known not to be there.
    Slot& FreeSlotFor(std::uint32_t hash);
    void Grow(std::size_t size);
    void Put(std::size_t offset, std::uint32_t hash);

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    bool built_ = false;
    bool linear_ = false;  // too long for 32-bit offsets
};

}  // namespace quavette::ini_detail
