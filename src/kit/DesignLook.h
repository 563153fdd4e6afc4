#pragma once
// Small pieces of look shared by the folder and name windows.
#include <QColor>
#include <QPalette>
#include <QRect>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QWidget;

namespace quavette {

// A text colour of the design for an enabled control; a disabled one keeps the style's grey,
// so the user can tell the two apart.
void SetEnabledTextColor(QWidget* w, QPalette::ColorRole role, const QColor& color);

// The keys of a dialog made as a plain window: Enter (or the keypad's Enter), with no other
// modifier, clicks `ok` when it is enabled; Esc closes `window`. Returns whether the key was
// one of them (and takes it).
bool HandleDialogKeys(QWidget* window, QAbstractButton* ok, QKeyEvent* event);

// Places a label at its design rectangle, grown as its own text needs in the font it has (the
// fonts the user picks are often wider than the design's), around the same centre and inside
// its window.
void FitLabel(QLabel* label, const QRect& design);

}  // namespace quavette
