#pragma once
// A colour list: the named colours of the classic colour box, each with a swatch, its item data
// the colour as set.ini stores it.
#include <QRect>
#include <cstdint>

class QComboBox;
class QWidget;

namespace quavette {

QComboBox* MakeColorBox(QWidget* parent, QRect geometry);
// The stored colour of an entry.
std::int32_t ColorBoxAt(const QComboBox* box, int index);
// Puts the list on the entry of that colour, or on no entry when the list has none.
void SelectColorIn(QComboBox* box, std::int32_t stored);

}  // namespace quavette
