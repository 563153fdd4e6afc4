#pragma once
// The stored look of the main window: captions, the two side fonts and three background colours,
// as the Options section of set.ini holds them. Colours stay in their stored 32-bit form
// (0x00BBGGRR, or a system colour with the top byte 0xFF) and character sets as stored numbers,
// so what is read is written back unchanged.
#include <cstdint>
#include <string>

namespace quavette {

class TIniFile;

inline constexpr std::int32_t kYellow = 65535;
inline constexpr std::int32_t kBlack = 0;

struct StoredFont {
    std::string name = "MS Sans Serif";
    std::int32_t sizePt = 8;
    std::int32_t color = kYellow;
    std::int32_t charset = 1;
    bool operator==(const StoredFont&) const = default;
};

struct Appearance {
    std::string captionLeft = "Left side";
    std::string captionRight = "Right side";
    StoredFont fontLeft;
    StoredFont fontRight;
    std::int32_t backColor = kBlack;
    std::int32_t leftColor = kBlack;
    std::int32_t rightColor = kBlack;
    bool operator==(const Appearance&) const = default;
};

// Reads every key with its default, in the order the main window applies them.
Appearance ReadAppearance(const TIniFile& ini);
// Writes captions, fonts and colours in the order the Settings window stores them on hide.
void WriteAppearance(TIniFile& ini, const Appearance& look);

}  // namespace quavette
