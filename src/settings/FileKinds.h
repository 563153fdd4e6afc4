#pragma once
// The music file kinds, always taken in this order: the Settings window's boxes, their set.ini
// keys, the names quavette-scan takes, and the search pattern of each. The order is also the
// order of the kinds within a playlist (a folder's files come kind by kind). The first eight are
// the kinds of the first versions, in their order; the kinds of today's libraries follow them,
// so a playlist of the old kinds reads as it always did.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quavette {

struct FileKind {
    std::string_view name;     // box name, caption and set.ini key
    std::string_view pattern;  // search pattern
    // Ticked at a first start, when set.ini holds no key of any kind: the kinds of recorded
    // music. Scores (MID, MIDI, KAR) and the old sound-effect kinds (VOC, SND) are not.
    bool atFirstStart;
};

inline constexpr std::size_t kKindCount = 18;

inline constexpr std::array<FileKind, kKindCount> kFileKinds{{
    {"MP3", "*.mp3", true},
    {"WMA", "*.wma", true},
    {"WAV", "*.wav", true},
    {"MID", "*.mid", false},
    {"MIDI", "*.midi", false},
    {"KAR", "*.kar", false},
    {"VOC", "*.voc", false},
    {"SND", "*.snd", false},
    // Added later; a set.ini without their keys leaves them unticked.
    {"FLAC", "*.flac", true},
    {"OGG", "*.ogg", true},
    {"OGA", "*.oga", true},
    {"OPUS", "*.opus", true},
    {"M4A", "*.m4a", true},
    {"AAC", "*.aac", true},
    {"AIF", "*.aif", true},
    {"AIFF", "*.aiff", true},
    {"APE", "*.ape", true},
    {"WV", "*.wv", true},
}};

// One tick per kind; ticked[i] belongs to kFileKinds[i].
using FileKindTicks = std::array<bool, kKindCount>;

// The ticks of a first start (see FileKind::atFirstStart).
inline constexpr FileKindTicks FirstStartKinds() {
    FileKindTicks ticked{};
    for (std::size_t i = 0; i < kKindCount; ++i) ticked[i] = kFileKinds[i].atFirstStart;
    return ticked;
}

// The patterns of the ticked kinds, in kind order.
inline std::vector<std::string> PatternsOf(const FileKindTicks& ticked) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kFileKinds.size(); ++i)
        if (ticked[i]) out.emplace_back(kFileKinds[i].pattern);
    return out;
}

}  // namespace quavette
