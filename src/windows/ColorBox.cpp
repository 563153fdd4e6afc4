/*
 * Builds the colour list: one entry per named colour with a 24 by 14 swatch, the colour as set.ini
 * stores it kept as item data, which ColorBoxAt reads back and SelectColorIn searches.
 */
#include "windows/ColorBox.h"

#include "kit/WinColor.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace quavette {

namespace {

QPixmap swatch(std::int32_t stored) {
    QPixmap p(24, 14);
    p.fill(ToQColor(stored));
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, p.width() - 1, p.height() - 1);
    return p;
}

}  // namespace

QComboBox* MakeColorBox(QWidget* parent, QRect geometry) {
    auto* box = new QComboBox(parent);
    box->setGeometry(geometry);
    box->setIconSize(QSize(24, 14));
    for (const NamedColor& c : NamedColors()) box->addItem(QIcon(swatch(c.stored)), c.name, QVariant::fromValue(static_cast<qint32>(c.stored)));
    return box;
}

std::int32_t ColorBoxAt(const QComboBox* box, int index) { return box->itemData(index).value<qint32>(); }

// findData gives -1 for a colour not in the list, which leaves no entry selected.
void SelectColorIn(QComboBox* box, std::int32_t stored) {
    box->setCurrentIndex(box->findData(QVariant::fromValue(static_cast<qint32>(stored))));
}

}  // namespace quavette
