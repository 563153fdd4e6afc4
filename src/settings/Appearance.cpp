/*
 * Maps the main window's look to and from the Options section through TIniFile, one key per field.
 * Reading starts from a default Appearance and passes each field's current value as the fallback,
 * so any key missing from the file leaves the struct's built-in default. Writing stores every
 * field, so a read followed by a write gives a complete section.
 */
#include "settings/Appearance.h"

#include "settings/IniFile.h"

namespace quavette {

namespace {
// ReadAppearance and WriteAppearance both use this one section name, so each key is read from
// where it was written.
constexpr const char* kOptions = "Options";
}

Appearance ReadAppearance(const TIniFile& ini) {
    // These defaults are what a first start or an incomplete file shows, as every read below falls
    // back to them.
    Appearance a;
    a.captionLeft = ini.ReadString(kOptions, "CaptionLeft", a.captionLeft);
    a.captionRight = ini.ReadString(kOptions, "CaptionRight", a.captionRight);
    // The character set stays the stored number, and is not mapped to any named set.
    a.fontLeft.charset = ini.ReadInteger(kOptions, "FontCharsetLeft", a.fontLeft.charset);
    a.fontRight.charset = ini.ReadInteger(kOptions, "FontCharsetRight", a.fontRight.charset);
    a.fontLeft.color = ini.ReadInteger(kOptions, "FontColorLeft", a.fontLeft.color);
    a.fontRight.color = ini.ReadInteger(kOptions, "FontColorRight", a.fontRight.color);
    a.fontLeft.name = ini.ReadString(kOptions, "FontLeft", a.fontLeft.name);
    a.fontRight.name = ini.ReadString(kOptions, "FontRight", a.fontRight.name);
    a.fontLeft.sizePt = ini.ReadInteger(kOptions, "FontHeightLeft", a.fontLeft.sizePt);
    a.fontRight.sizePt = ini.ReadInteger(kOptions, "FontHeightRight", a.fontRight.sizePt);
    a.backColor = ini.ReadInteger(kOptions, "BackColor", a.backColor);
    a.leftColor = ini.ReadInteger(kOptions, "LeftColor", a.leftColor);
    a.rightColor = ini.ReadInteger(kOptions, "RightColor", a.rightColor);
    return a;
}

void WriteAppearance(TIniFile& ini, const Appearance& a) {
    // This order differs from the reading order, and each key stands alone, so neither order
    // depends on the other.
    ini.WriteString(kOptions, "CaptionRight", a.captionRight);
    ini.WriteString(kOptions, "CaptionLeft", a.captionLeft);
    ini.WriteString(kOptions, "FontRight", a.fontRight.name);
    ini.WriteString(kOptions, "FontLeft", a.fontLeft.name);
    ini.WriteInteger(kOptions, "FontHeightRight", a.fontRight.sizePt);
    ini.WriteInteger(kOptions, "FontHeightLeft", a.fontLeft.sizePt);
    ini.WriteInteger(kOptions, "FontColorRight", a.fontRight.color);
    ini.WriteInteger(kOptions, "FontColorLeft", a.fontLeft.color);
    ini.WriteInteger(kOptions, "FontCharsetRight", a.fontRight.charset);
    ini.WriteInteger(kOptions, "FontCharsetLeft", a.fontLeft.charset);
    ini.WriteInteger(kOptions, "BackColor", a.backColor);
    ini.WriteInteger(kOptions, "RightColor", a.rightColor);
    ini.WriteInteger(kOptions, "LeftColor", a.leftColor);
}

}  // namespace quavette
