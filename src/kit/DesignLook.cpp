/*
 * Helpers that give plain Qt windows a designed look and dialog behaviour: a text colour for
 * enabled controls only, Enter and Esc handling, and label placement that grows with the label's
 * own font. Each works only on the widgets it is given and keeps no state.
 */
#include "kit/DesignLook.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

namespace quavette {

void SetEnabledTextColor(QWidget* w, QPalette::ColorRole role, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, role, color);
    pal.setColor(QPalette::Inactive, role, color);
    w->setPalette(pal);
}

bool HandleDialogKeys(QWidget* window, QAbstractButton* ok, QKeyEvent* event) {
    // Any modifier other than the keypad flag leaves the key to others; Enter on the keypad
    // carries KeypadModifier, so it still counts.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            if (ok->isEnabled()) ok->click();
            return true;
        case Qt::Key_Escape:
            event->accept();
            window->close();
            return true;
        default:
            return false;
    }
}

void FitLabel(QLabel* label, const QRect& design) {
    const QFontMetrics fm(label->font());
    // Without a parent, the room is taken to end just past the design rectangle's right edge.
    const int room = label->parentWidget() ? label->parentWidget()->width() : design.right() + 1;
    const int width = std::min(room, std::max(design.width(), fm.horizontalAdvance(label->text()) + 2));
    const int height = std::max(design.height(), fm.height());
    // Example: a design 100 wide at left 50, text needing 140 and room 400 give width 140, and
    // 50+(100-140)/2=30 clamped into 0..260 stays 30.
    const int left = std::clamp(design.left() + (design.width() - width) / 2, 0, std::max(0, room - width));
    label->setGeometry(left, design.top(), width, height);
}

}  // namespace quavette
