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

int CheckListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= titles_.size()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return titles_[index.row()];
    case Qt::CheckStateRole:
        return ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool CheckListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= titles_.size()) return false;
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

void CheckListModel::append(const QString& title) {
    const int row = static_cast<int>(titles_.size());
    beginInsertRows(QModelIndex(), row, row);
    titles_.append(title);
    ticks_.push_back(0);
    endInsertRows();
}

void CheckListModel::reset(QStringList titles, std::vector<char> ticks) {
    beginResetModel();
    titles_ = std::move(titles);
    ticks_ = std::move(ticks);
    ticks_.resize(static_cast<std::size_t>(titles_.size()), 0);
    rowData_.clear();
    endResetModel();
}

void CheckListModel::remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    titles_.removeAt(row);
    ticks_.erase(ticks_.begin() + row);
    if (static_cast<std::size_t>(row) < rowData_.size()) rowData_.erase(rowData_.begin() + row);
    endRemoveRows();
}

void CheckListModel::setTitle(int row, const QString& title) {
    if (titles_[row] == title) return;
    titles_[row] = title;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

void CheckListModel::setTicked(int row, bool on) {
    char& tick = ticks_[static_cast<std::size_t>(row)];
    if ((tick != 0) == on) return;
    tick = on ? 1 : 0;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

QVariant CheckListModel::rowData(int row) const {
    return static_cast<std::size_t>(row) < rowData_.size() ? rowData_[static_cast<std::size_t>(row)] : QVariant();
}

void CheckListModel::setRowData(int row, const QVariant& data) {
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
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const auto* delegate = static_cast<const ListItemDelegate*>(itemDelegate());
    if (delegate->cutOff(option, index)) lines << model_->title(row);
    if (folderSource_) {
        const QString folder = folderSource_(row);
        if (!folder.isEmpty()) lines << folder;
    }
    return lines;
}

bool TCheckListBox::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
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

int TCheckListBox::count() const { return model_->rowCount(); }

void TCheckListBox::addTitle(const QString& title) { model_->append(title); }

void TCheckListBox::setTitles(QStringList titles, std::vector<char> ticks) {
    model_->reset(std::move(titles), std::move(ticks));
}

QString TCheckListBox::title(int i) const { return model_->title(i); }

void TCheckListBox::setTitle(int i, const QString& title) { model_->setTitle(i, title); }

void TCheckListBox::removeRow(int i) { model_->remove(i); }

void TCheckListBox::clear() { model_->reset({}, {}); }

bool TCheckListBox::ticked(int i) const { return model_->ticked(i); }

void TCheckListBox::setTicked(int i, bool on) { model_->setTicked(i, on); }

QVariant TCheckListBox::rowData(int i) const { return model_->rowData(i); }

void TCheckListBox::setRowData(int i, const QVariant& data) { model_->setRowData(i, data); }

int TCheckListBox::highlighted() const {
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
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted()) return;
    event->accept();
    QListView::keyPressEvent(event);
}

void TCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    emit dblClick();
}

}  // namespace quavette
