#pragma once
// A side's font as stored (name, points, colour, character set) applied to a widget and read
// back from it. Styles (bold, underline) are not stored: applying keeps the widget's own.
// The character set has no meaning to Qt; the widget keeps the number so it is written back.
#include "settings/Appearance.h"

class QWidget;
class QFont;

namespace quavette {

void ApplyFont(QWidget* w, const StoredFont& font);
StoredFont FontOf(const QWidget* w);
// A font chosen in a font dialog, with its colour: style included, for the widgets it is given to.
void ApplyChosenFont(QWidget* w, const QFont& font, std::int32_t color);

}  // namespace quavette
