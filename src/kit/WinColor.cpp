#include "kit/WinColor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace quavette {

namespace {

constexpr std::int32_t sys(int index) { return static_cast<std::int32_t>(0xFF000000u | static_cast<std::uint32_t>(index)); }

struct SystemColor {
    int index;
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Interface colours by their index, each taken from the closest role of the platform palette.
const SystemColor kSystemColors[] = {
    {0, "clScrollBar", QPalette::Active, QPalette::Button},
    {1, "clBackground", QPalette::Active, QPalette::Window},
    {2, "clActiveCaption", QPalette::Active, QPalette::Highlight},
    {3, "clInactiveCaption", QPalette::Inactive, QPalette::Highlight},
    {4, "clMenu", QPalette::Active, QPalette::Window},
    {5, "clWindow", QPalette::Active, QPalette::Base},
    {6, "clWindowFrame", QPalette::Active, QPalette::Shadow},
    {7, "clMenuText", QPalette::Active, QPalette::WindowText},
    {8, "clWindowText", QPalette::Active, QPalette::Text},
    {9, "clCaptionText", QPalette::Active, QPalette::HighlightedText},
    {10, "clActiveBorder", QPalette::Active, QPalette::Window},
    {11, "clInactiveBorder", QPalette::Inactive, QPalette::Window},
    {12, "clAppWorkSpace", QPalette::Active, QPalette::Dark},
    {13, "clHighlight", QPalette::Active, QPalette::Highlight},
    {14, "clHighlightText", QPalette::Active, QPalette::HighlightedText},
    {15, "clBtnFace", QPalette::Active, QPalette::Button},
    {16, "clBtnShadow", QPalette::Active, QPalette::Dark},
    {17, "clGrayText", QPalette::Disabled, QPalette::Text},
    {18, "clBtnText", QPalette::Active, QPalette::ButtonText},
    {19, "clInactiveCaptionText", QPalette::Inactive, QPalette::HighlightedText},
    {20, "clBtnHighlight", QPalette::Active, QPalette::Light},
    {21, "cl3DDkShadow", QPalette::Active, QPalette::Shadow},
    {22, "cl3DLight", QPalette::Active, QPalette::Midlight},
    {23, "clInfoText", QPalette::Active, QPalette::ToolTipText},
    {24, "clInfoBk", QPalette::Active, QPalette::ToolTipBase},
    {26, "clHotLight", QPalette::Active, QPalette::Link},
    {27, "clGradientActiveCaption", QPalette::Active, QPalette::Highlight},
    {28, "clGradientInactiveCaption", QPalette::Inactive, QPalette::Highlight},
    {29, "clMenuHighlight", QPalette::Active, QPalette::Highlight},
    {30, "clMenuBar", QPalette::Active, QPalette::Window},
};

const char* const kStoredProperty = "quavetteBackColor";

bool usesBase(const QWidget* w) { return qobject_cast<const QAbstractScrollArea*>(w) != nullptr; }

}  // namespace

QColor ToQColor(std::int32_t stored) {
    const auto u = static_cast<std::uint32_t>(stored);
    if (IsSystemColor(stored)) {
        const int index = static_cast<int>(u & 0xFF);
        const QPalette pal = QApplication::palette();
        for (const auto& s : kSystemColors)
            if (s.index == index) return pal.color(s.group, s.role);
        return pal.color(QPalette::Window);
    }
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

std::int32_t FromQColor(const QColor& c) {
    const auto u = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
                   (static_cast<std::uint32_t>(c.blue()) << 16);
    return static_cast<std::int32_t>(u);
}

const std::vector<NamedColor>& NamedColors() {
    static const std::vector<NamedColor> colors = [] {
        std::vector<NamedColor> v = {
            {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000},  {"clOlive", 0x008080},
            {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},   {"clGray", 0x808080},
            {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},    {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
            {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
            {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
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
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
    w->setProperty(kStoredProperty, QVariant::fromValue(static_cast<qint32>(stored)));
}

std::int32_t BackColor(const QWidget* w) {
    const QVariant v = w->property(kStoredProperty);
    if (v.isValid()) return v.value<qint32>();
    return FromQColor(w->palette().color(usesBase(w) ? QPalette::Base : QPalette::Window));
}

}  // namespace quavette
