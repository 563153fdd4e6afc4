/*
 * A list widget of checkable rows: titles are added unticked, ticks are read and set by row, and
 * key presses and double clicks go out as signals.
 */
#include "app/CheckListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quavette {

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // One height for every row, so the view need not measure each title.
    setUniformItemSizes(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
}

void TCheckListBox::addTitle(const QString& title) {
    auto* item = new QListWidgetItem(title, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

bool TCheckListBox::ticked(int i) const { return item(i)->checkState() == Qt::Checked; }

void TCheckListBox::setTicked(int i, bool on) { item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

void TCheckListBox::setAllTicked(bool on) {
    for (int i = 0; i < count(); ++i) setTicked(i, on);
}

int TCheckListBox::highlighted() const {
    // With single selection at most one row is selected; -1 means none.
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected()) return i;
    return -1;
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
    // Emitted before the list's own handling of the key, which may move the current row.
    emit keyDown(event->key());
    QListWidget::keyPressEvent(event);
}

void TCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    emit dblClick();
}

}  // namespace quavette
