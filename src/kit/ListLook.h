#pragma once
// Lists wear the colours the user picked for them (often yellow on black). What the user did not
// colour must stay readable on them: the scroll bars, the keyboard focus outline, and a title
// too long for its row.
#include <QStyledItemDelegate>

class QAbstractScrollArea;

namespace quavette {

// The scroll bars keep the application's palette, whatever palette the list is given later:
// they would otherwise draw their arrows in the list's text colour on a light button face.
void KeepPlainScrollBars(QAbstractScrollArea* area);

// The colour a focus outline is drawn in over that background: black or white, whichever
// stands out.
QColor OutlineOver(const QColor& background);

// Rows as wide as the list and no wider, so a long title is cut off with an ellipsis the same
// way in every row, wherever it stands (no sideways scrolling); and a focus outline in a
// colour that stands out from the list's background.
class ListItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether the item's text is wider than the room its row leaves it (option as the view
    // gives it, with the item's rectangle).
    bool cutOff(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace quavette
