/*
 * Converts between the stored 32-bit colour form and QColor, resolving system colours through the
 * application palette with a fixed index table, and lists the colours a colour list offers.
 * SetBackColor paints a widget's background and records the stored value as a property. BackColor
 * returns that recorded value before it looks at the palette, so a system colour survives a round
 * trip. Scroll areas take the colour as Base; other widgets take it as Window with automatic fill.
 */
#include "kit/WinColor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace quavette {

namespace {

// Example: sys(5) is 0xFF000005, which ToQColor resolves through the entry with index 5.
constexpr std::int32_t sys(int index) { return static_cast<std::int32_t>(0xFF000000u | static_cast<std::uint32_t>(index)); }

// One interface colour: its index in the stored form, the name a colour list shows, and the
// palette group and role it is read from.
struct SystemColor {
    int index;
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Interface colours by their index, each taken from the closest role of the platform palette.
const SystemColor kSystemColors[] = {
    {0, "Scroll bar", QPalette::Active, QPalette::Button},
    {1, "Background", QPalette::Active, QPalette::Window},
    {2, "Active caption", QPalette::Active, QPalette::Highlight},
    {3, "Inactive caption", QPalette::Inactive, QPalette::Highlight},
    {4, "Menu", QPalette::Active, QPalette::Window},
    {5, "Window", QPalette::Active, QPalette::Base},
    {6, "Window frame", QPalette::Active, QPalette::Shadow},
    {7, "Menu text", QPalette::Active, QPalette::WindowText},
    {8, "Window text", QPalette::Active, QPalette::Text},
    {9, "Caption text", QPalette::Active, QPalette::HighlightedText},
    {10, "Active border", QPalette::Active, QPalette::Window},
    {11, "Inactive border", QPalette::Inactive, QPalette::Window},
    {12, "Application workspace", QPalette::Active, QPalette::Dark},
    {13, "Highlight", QPalette::Active, QPalette::Highlight},
    {14, "Highlight text", QPalette::Active, QPalette::HighlightedText},
    {15, "Button face", QPalette::Active, QPalette::Button},
    {16, "Button shadow", QPalette::Active, QPalette::Dark},
    {17, "Gray text", QPalette::Disabled, QPalette::Text},
    {18, "Button text", QPalette::Active, QPalette::ButtonText},
    {19, "Inactive caption text", QPalette::Inactive, QPalette::HighlightedText},
    {20, "Button highlight", QPalette::Active, QPalette::Light},
    {21, "3D dark shadow", QPalette::Active, QPalette::Shadow},
    {22, "3D light", QPalette::Active, QPalette::Midlight},
    {23, "Info text", QPalette::Active, QPalette::ToolTipText},
    {24, "Info background", QPalette::Active, QPalette::ToolTipBase},
    {26, "Hot light", QPalette::Active, QPalette::Link},
    {27, "Gradient active caption", QPalette::Active, QPalette::Highlight},
    {28, "Gradient inactive caption", QPalette::Inactive, QPalette::Highlight},
    {29, "Menu highlight", QPalette::Active, QPalette::Highlight},
    {30, "Menu bar", QPalette::Active, QPalette::Window},
};

const char* const kStoredProperty = "quavetteBackColor";

// Scroll areas such as lists draw their content in Base; other widgets fill with Window.
bool usesBase(const QWidget* w) { return qobject_cast<const QAbstractScrollArea*>(w) != nullptr; }

}  // namespace

QColor ToQColor(std::int32_t stored) {
    const auto u = static_cast<std::uint32_t>(stored);
    if (IsSystemColor(stored)) {
        // Only the low byte picks the entry; bits 8 to 23 of a system colour are ignored.
        const int index = static_cast<int>(u & 0xFF);
        const QPalette pal = QApplication::palette();
        for (const auto& s : kSystemColors)
            if (s.index == index) return pal.color(s.group, s.role);
        // An index with no entry, such as 25, falls back to the window colour.
        return pal.color(QPalette::Window);
    }
    // Example: 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

std::int32_t FromQColor(const QColor& c) {
    // Red goes to the low byte and blue to the third. The top byte stays zero, so the result is
    // never taken for a system colour.
    const auto u = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
                   (static_cast<std::uint32_t>(c.blue()) << 16);
    return static_cast<std::int32_t>(u);
}

const std::vector<NamedColor>& NamedColors() {
    // Built once, on the first call. The system entries hold sys() values rather than resolved
    // colours, so their look follows the palette whenever they are drawn.
    static const std::vector<NamedColor> colors = [] {
        std::vector<NamedColor> v = {
            {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},  {"Olive", 0x008080},
            {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},   {"Gray", 0x808080},
            {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},   {"Yellow", 0x00FFFF},
            {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
            {"Money green", 0xC0DCC0}, {"Sky blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium gray", 0xA4A0A0},
        };
        for (const auto& s : kSystemColors) v.push_back({QString::fromLatin1(s.name), sys(s.index)});
        return v;
    }();
    return colors;
}

void SetBackColor(QWidget* w, std::int32_t stored) {
    QPalette pal = w->palette();
    const QColor c = ToQColor(stored);
    if (usesBase(w)) {
        pal.setColor(QPalette::Base, c);
    } else {
        pal.setColor(QPalette::Window, c);
        // Without automatic fill, a plain widget would not paint its Window colour.
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
    w->setProperty(kStoredProperty, QVariant::fromValue(static_cast<qint32>(stored)));
}

std::int32_t BackColor(const QWidget* w) {
    const QVariant v = w->property(kStoredProperty);
    // A recorded value wins and keeps a system colour's index; otherwise the palette colour is
    // read back as RGB.
    if (v.isValid()) return v.value<qint32>();
    return FromQColor(w->palette().color(usesBase(w) ? QPalette::Base : QPalette::Window));
}

}  // namespace quavette
