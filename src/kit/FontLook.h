#pragma once
// A side's font as stored (name, points, colour, character set) applied to a widget and read
// back from it. Styles (bold, underline) are not stored: applying keeps the widget's own.
// The character set has no meaning to Qt; the widget keeps the number so it is written back.
#include "program/Preferences.h"
#include "settings/Appearance.h"

#include <QStringList>

class QWidget;
class QFont;

namespace quavette {

void ApplyFont(QWidget* w, const StoredFont& font);
StoredFont FontOf(const QWidget* w);
// The style of a font just picked (bold, italic, underline, strike-out) over the widget's font.
void ApplyFontStyle(QWidget* w, const FontStyle& style);
// A picked font as set.ini keeps it (name, points, colour; the character set stays `charset`)
// and its style, shown until the program ends.
StoredFont StoredFontOf(const QFont& font, std::int32_t color, std::int32_t charset);
FontStyle FontStyleOf(const QFont& font);

// A font chosen in a font dialog, with its colour: style included, for the widgets it is given to.
void ApplyChosenFont(QWidget* w, const QFont& font, std::int32_t color);

// The design's fonts ("MS Sans Serif", "Comic Sans MS") are Windows fonts. Where they are
// missing they are shown in families the system has that come closest (same widths, or a plain
// sans serif), rather than whatever the system's own fallback picks, often a calligraphic face.
// The names themselves do not change: set.ini keeps storing them. Call once, before any window.
void SubstituteMissingFonts();
// The families tried, in order, for a design font the system lacks; empty for other names.
QStringList FontSubstitutes(const QString& family);

}  // namespace quavette
