#pragma once
// Stored colours are 32-bit values: 0x00BBGGRR for an RGB colour, or a system interface colour
// with the top byte 0xFF and its index in the low byte, which we take from the platform palette.
#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace quavette {

QColor ToQColor(std::int32_t stored);
// The stored form of an RGB colour (the alpha channel is dropped).
std::int32_t FromQColor(const QColor& c);
constexpr bool IsSystemColor(std::int32_t stored) { return (static_cast<std::uint32_t>(stored) >> 24) == 0xFF; }

struct NamedColor {
    QString name;  // as the user reads it: "Money green", "Button face"
    std::int32_t stored;
};
// The colours a colour list offers: the 16 standard colours, money green, sky blue, cream,
// medium grey, then the named interface colours.
const std::vector<NamedColor>& NamedColors();

// Widgets remember the stored value they were given, so it is written back unchanged even when
// it is a system colour. Background: the widget's base (lists) or window (forms) colour.
void SetBackColor(QWidget* w, std::int32_t stored);
std::int32_t BackColor(const QWidget* w);

}  // namespace quavette
