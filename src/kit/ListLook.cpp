#include "kit/ListLook.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>

namespace quavette {

void KeepPlainScrollBars(QAbstractScrollArea* area) {
    // Every role marked as set: a palette given to the list later no longer reaches them.
    QPalette plain = QApplication::palette();
    plain.setResolveMask(~QPalette::ResolveMask(0));
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) bar->setPalette(plain);
}

QColor OutlineOver(const QColor& background) {
    return background.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

void ListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The style's own outline is a faint tint of the highlight colour, lost on a dark list.
    QStyleOptionViewItem plain = option;
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    if (!(option.state & QStyle::State_HasFocus)) return;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor under = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
    painter->save();
    QPen pen(OutlineOver(under), 1, Qt::DotLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

QSize ListItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view widens every row to its own width; asking for no width of our own keeps a long
    // title from widening the rows past it.
    return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
}

bool ListItemDelegate::cutOff(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* w = opt.widget;
    const QStyle* style = w ? w->style() : QApplication::style();
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
    // The style keeps this margin on either side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    return opt.fontMetrics.horizontalAdvance(opt.text) > room.width() - 2 * margin;
}

}  // namespace quavette
