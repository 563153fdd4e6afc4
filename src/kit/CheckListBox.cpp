/*
 * Implements the tick-box list: CheckListModel holds each row's title span, tick and owner data,
 * and TCheckListBox is the QListView that shows it. Titles either live in one shared pool string,
 * as start and length, or come from a source function asked on demand. Ticks reach the owner
 * through one path: a click goes through setData, the model's setTicked emits dataChanged with
 * CheckStateRole, and the view turns that into tickChanged. Tooltips and key handling are added on
 * top of the view, and a custom delegate paints the boxes.
 */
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
    // Paints the row as the base delegate does, then draws the tick box again over it with the
    // application palette, so the box ignores the list's colours.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ListItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) return;
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        QStyleOptionViewItem box = opt;
        box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        // Focus is taken off the box so the style draws no focus frame around the small indicator.
        box.state = box.state & ~QStyle::State_HasFocus;
        box.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        box.palette = QApplication::palette();
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, w);
    }
};

// A tooltip is rich text whenever it looks like markup; folders and titles may ("<b>Live</b>").
QString PlainToolTip(const QStringList& lines) {
    // Each line is escaped and the whole is wrapped in a paragraph, so Qt treats it as rich text
    // and shows "<b>Live</b>" literally; white-space:pre keeps runs of spaces, and lines are
    // joined by <br>.
    QStringList escaped;
    for (const QString& line : lines) escaped << line.toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

}  // namespace

int CheckListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QString CheckListModel::title(int row) const {
    // The row must be in range: there is no check here. A source row with no source set gives an
    // empty title.
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.start == kFromSource) return source_ ? source_(row) : QString();
    return pool_.mid(r.start, r.length);
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
    // An index past the rows yields an empty QVariant, so a stale index shows nothing.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return title(index.row());
    case Qt::CheckStateRole:
        return ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool CheckListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) return false;
    if (role == Qt::CheckStateRole) {
        setTicked(index.row(), static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
        return true;
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        setTitle(index.row(), value.toString());
        return true;
    }
    return false;
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

CheckListModel::Row CheckListModel::rowFor(const QString& title) {
    // The new title goes at the end of the pool: with a 10-character pool, "CD1" gives Row{10, 3,
    // unticked} and a 13-character pool.
    const Row row{pool_.size(), static_cast<int>(title.size()), false};
    pool_.append(title);
    return row;
}

void CheckListModel::dropText(const Row& row) {
    // Source rows keep no pool text, so there is nothing to count.
    if (row.start == kFromSource) return;
    unused_ += row.length;
    // Compaction waits until at least 4096 characters and half the pool are unused: with a
    // 10,000-character pool, 4,500 unused is kept and 5,000 is compacted.
    if (unused_ < 4096 || unused_ < pool_.size() / 2) return;
    QString kept;
    kept.reserve(pool_.size() - unused_);
    // Copies each live row's text in row order and moves its start. Callers must have already
    // taken the dropped row out of rows_ or pointed it at its new text, or its old text would be
    // copied again.
    for (Row& r : rows_) {
        if (r.start == kFromSource) continue;
        const qsizetype start = kept.size();
        kept.append(QStringView(pool_).mid(r.start, r.length));
        r.start = start;
    }
    pool_ = std::move(kept);
    unused_ = 0;
}

void CheckListModel::append(const QString& title) {
    const int row = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    rows_.push_back(rowFor(title));
    endInsertRows();
}

void CheckListModel::reset(int count, const std::function<QString(int row)>& titleOf, std::vector<char> ticks) {
    beginResetModel();
    pool_.clear();
    unused_ = 0;
    rows_.clear();
    rows_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows_.push_back(rowFor(titleOf(i)));
        // Ticks past count are ignored, and rows past the end of ticks stay unticked.
        rows_.back().ticked = static_cast<std::size_t>(i) < ticks.size() && ticks[static_cast<std::size_t>(i)] != 0;
    }
    // Owner data does not survive a reset: every row starts with none.
    rowData_.clear();
    endResetModel();
}

void CheckListModel::resetFromSource(int count, std::vector<char> ticks) {
    beginResetModel();
    pool_.clear();
    unused_ = 0;
    // Every row gets the kFromSource marker and length 0, so the pool stays empty.
    rows_.assign(static_cast<std::size_t>(count), Row{kFromSource, 0, false});
    for (std::size_t i = 0; i < ticks.size() && i < rows_.size(); ++i) rows_[i].ticked = ticks[i] != 0;
    rowData_.clear();
    endResetModel();
}

void CheckListModel::remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    // Copied before the erase, as a reference into rows_ would no longer be valid afterwards.
    const Row gone = rows_[static_cast<std::size_t>(row)];
    rows_.erase(rows_.begin() + row);
    // Owner data is erased only where it exists, so later rows keep their data as they move up.
    if (static_cast<std::size_t>(row) < rowData_.size()) rowData_.erase(rowData_.begin() + row);
    // Runs after the erase so that compaction leaves the removed text behind.
    dropText(gone);
    endRemoveRows();
}

void CheckListModel::setTitle(int row, const QString& title) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    // A row from the source may have changed there already: it is told anyway, and keeps the
    // title given from now on.
    if (r.start != kFromSource && QStringView(pool_).mid(r.start, r.length) == title) return;
    // The new text is appended and the row pointed at it before the old span is dropped; a source
    // row becomes a pool row here.
    const Row old = r;
    const Row fresh = rowFor(title);
    r.start = fresh.start;
    r.length = fresh.length;
    dropText(old);
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

void CheckListModel::setTicked(int row, bool on) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    // An unchanged tick emits nothing, so tickChanged reports only real changes.
    if (r.ticked == on) return;
    r.ticked = on;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

QVariant CheckListModel::rowData(int row) const {
    return static_cast<std::size_t>(row) < rowData_.size() ? rowData_[static_cast<std::size_t>(row)] : QVariant();
}

void CheckListModel::setRowData(int row, const QVariant& data) {
    // Grows to row + 1, filling the gap with empty QVariants.
    if (static_cast<std::size_t>(row) >= rowData_.size()) rowData_.resize(static_cast<std::size_t>(row) + 1);
    rowData_[static_cast<std::size_t>(row)] = data;
}

TCheckListBox::TCheckListBox(QWidget* parent) : QListView(parent), model_(new CheckListModel(this)) {
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setItemDelegate(new TickBoxDelegate(this));
    KeepPlainScrollBars(this);
    // Only changes that carry CheckStateRole become tickChanged, one signal per row in the range;
    // title changes emit none.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                if (!roles.contains(Qt::CheckStateRole)) return;
                for (int row = from.row(); row <= to.row(); ++row) emit tickChanged(row);
            });
}

void TCheckListBox::setFolderSource(std::function<QString(int row)> source) { folderSource_ = std::move(source); }

QStringList TCheckListBox::toolTipLines(int row) const {
    QStringList lines;
    if (row < 0 || row >= count()) return lines;
    const QModelIndex index = model_->index(row);
    QStyleOptionViewItem option;
    // The option is built as the view builds it for painting, with the row's own rect, so cutOff
    // judges the title at its displayed width.
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The cast relies on the delegate set in the constructor, which derives from ListItemDelegate.
    const auto* delegate = static_cast<const ListItemDelegate*>(itemDelegate());
    if (delegate->cutOff(option, index)) lines << model_->title(row);
    if (folderSource_) {
        const QString folder = folderSource_(row);
        if (!folder.isEmpty()) lines << folder;
    }
    return lines;
}

bool TCheckListBox::viewportEvent(QEvent* event) {
    // Returns true in both branches; with no lines, any tooltip already showing is hidden.
    if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QStringList lines = index.isValid() ? toolTipLines(index.row()) : QStringList();
    if (lines.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // Passing the row's rect makes Qt hide the tooltip once the pointer leaves that row.
        QToolTip::showText(help->globalPos(), PlainToolTip(lines), viewport(), visualRect(index));
    }
    return true;
}

int TCheckListBox::count() const { return model_->rowCount(); }

void TCheckListBox::addTitle(const QString& title) { model_->append(title); }

void TCheckListBox::setTitles(const QStringList& titles, std::vector<char> ticks) {
    // The lambda holds titles by reference, which is valid because reset calls it only while it
    // runs.
    model_->reset(static_cast<int>(titles.size()), [&](int row) { return titles[row]; }, std::move(ticks));
}

void TCheckListBox::setTitles(int count, const std::function<QString(int row)>& titleOf, std::vector<char> ticks) {
    model_->reset(count, titleOf, std::move(ticks));
}

void TCheckListBox::setTitleSource(std::function<QString(int row)> source) { model_->setTitleSource(std::move(source)); }

void TCheckListBox::showRows(int count, std::vector<char> ticks) { model_->resetFromSource(count, std::move(ticks)); }

QString TCheckListBox::title(int i) const { return model_->title(i); }

void TCheckListBox::setTitle(int i, const QString& title) { model_->setTitle(i, title); }

void TCheckListBox::removeRow(int i) { model_->remove(i); }

// With a count of zero the empty title function is never called.
void TCheckListBox::clear() { model_->reset(0, {}, {}); }

bool TCheckListBox::ticked(int i) const { return model_->ticked(i); }

void TCheckListBox::setTicked(int i, bool on) { model_->setTicked(i, on); }

QVariant TCheckListBox::rowData(int i) const { return model_->rowData(i); }

void TCheckListBox::setRowData(int i, const QVariant& data) { model_->setRowData(i, data); }

int TCheckListBox::highlighted() const {
    // Returns the lowest selected row, or -1 when nothing is selected.
    const QModelIndexList rows = selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

void TCheckListBox::clearHighlight() { selectionModel()->clear(); }

int TCheckListBox::currentRow() const { return currentIndex().row(); }

void TCheckListBox::setCurrentRow(int row) {
    selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
}

// Each added title throws the list's layout away and asks for a new one on a zero timer. A
// scan adds titles as fast as it finds folders, so that timer kept losing to the next
// addition and every paint found no layout: the list stayed blank until the scan ended.
void TCheckListBox::paintEvent(QPaintEvent* event) {
    executeDelayedItemsLayout();
    QListView::paintEvent(event);
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
    // The event is marked ignored first, so a keyDown receiver claims the key by accepting it.
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted()) return;
    // No receiver took the key: it is accepted again and the list handles it, including the
    // type-ahead search.
    event->accept();
    QListView::keyPressEvent(event);
}

void TCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The view's own double-click handling runs before owners hear of it.
    QListView::mouseDoubleClickEvent(event);
    emit dblClick();
}

}  // namespace quavette
