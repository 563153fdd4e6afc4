#pragma once
// The eight music file kinds, always taken in this order: the Settings window's boxes, their
// set.ini keys, and the search pattern of each.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quavette {

struct FileKind {
    std::string_view name;     // box name, caption and set.ini key
    std::string_view pattern;  // search pattern
};

inline constexpr std::array<FileKind, 8> kFileKinds{{{"MP3", "*.mp3"},
                                                     {"WMA", "*.wma"},
                                                     {"WAV", "*.wav"},
                                                     {"MID", "*.mid"},
                                                     {"MIDI", "*.midi"},
                                                     {"KAR", "*.kar"},
                                                     {"VOC", "*.voc"},
                                                     {"SND", "*.snd"}}};

// The patterns of the ticked kinds, in kind order. ticked[i] belongs to kFileKinds[i].
inline std::vector<std::string> PatternsOf(const std::array<bool, 8>& ticked) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kFileKinds.size(); ++i)
        if (ticked[i]) out.emplace_back(kFileKinds[i].pattern);
    return out;
}

}  // namespace quavette
