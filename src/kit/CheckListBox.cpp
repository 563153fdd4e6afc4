#include "kit/CheckListBox.h"

#include "kit/ListLook.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace quavette {

namespace {

// The lists take the user's colours, often yellow on black; the tick boxes keep the classic
// black-on-white look so they stay visible on any background.
class TickBoxDelegate final : public ListItemDelegate {
public:
    using ListItemDelegate::ListItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ListItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) return;
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        QStyleOptionViewItem box = opt;
        box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        box.state = box.state & ~QStyle::State_HasFocus;
        box.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        box.palette = QApplication::palette();
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, w);
    }
};

// A tooltip is rich text whenever it looks like markup; folders and titles may ("<b>Live</b>").
QString PlainToolTip(const QStringList& lines) {
    QStringList escaped;
    for (const QString& line : lines) escaped << line.toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

}  // namespace

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setItemDelegate(new TickBoxDelegate(this));
    KeepPlainScrollBars(this);
}

void TCheckListBox::setFolderSource(std::function<QString(int row)> source) { folderSource_ = std::move(source); }

QStringList TCheckListBox::toolTipLines(int row) const {
    QStringList lines;
    const QListWidgetItem* it = item(row);
    if (!it) return lines;
    const QModelIndex index = indexFromItem(it);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const auto* delegate = static_cast<const ListItemDelegate*>(itemDelegate());
    if (delegate->cutOff(option, index)) lines << it->text();
    if (folderSource_) {
        const QString folder = folderSource_(row);
        if (!folder.isEmpty()) lines << folder;
    }
    return lines;
}

bool TCheckListBox::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QStringList lines = index.isValid() ? toolTipLines(index.row()) : QStringList();
    if (lines.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), PlainToolTip(lines), viewport(), visualRect(index));
    }
    return true;
}

void TCheckListBox::addTitle(const QString& title) {
    // Made whole before it joins the list: every change to an item in a list is a change the
    // list's model announces, and at tens of thousands of entries those announcements cost
    // several times the items themselves.
    auto* item = new QListWidgetItem(title);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    addItem(item);
}

bool TCheckListBox::ticked(int i) const { return item(i)->checkState() == Qt::Checked; }

void TCheckListBox::setTicked(int i, bool on) { item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

int TCheckListBox::highlighted() const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected()) return i;
    return -1;
}

void TCheckListBox::clearHighlight() { selectionModel()->clear(); }

// Each added title throws the list's layout away and asks for a new one on a zero timer. A
// scan adds titles as fast as it finds folders, so that timer kept losing to the next
// addition and every paint found no layout: the list stayed blank until the scan ended.
void TCheckListBox::paintEvent(QPaintEvent* event) {
    executeDelayedItemsLayout();
    QListWidget::paintEvent(event);
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted()) return;
    event->accept();
    QListWidget::keyPressEvent(event);
}

void TCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    emit dblClick();
}

}  // namespace quavette
