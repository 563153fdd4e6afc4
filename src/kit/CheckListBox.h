#pragma once
// A list of titles with a tick box each, showing one side of the catalogue.
//
// A side may hold a hundred thousand entries, of which a few dozen are on screen: the list
// keeps its titles and ticks in a model of its own and the view makes a row's look only when
// the row is painted, instead of one widget item per entry made at start-up.
#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <functional>
#include <vector>

namespace quavette {

// The titles, ticks and any data a row carries for its owner. The titles stand one after the
// other in one string, not one string each: a side of 100,000 entries then costs a few
// megabytes and no allocation per entry. Rows shown from a title source keep no text at all:
// their titles are asked for when the view needs them (a painted row, a type-ahead search).
class CheckListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void append(const QString& title);
    // Every row at once, in place of the present ones (ticks may be shorter: the rest unticked).
    void reset(int count, const std::function<QString(int row)>& titleOf, std::vector<char> ticks);
    // The same with every title left to the source, asked for a row only when needed.
    void resetFromSource(int count, std::vector<char> ticks);
    void setTitleSource(std::function<QString(int row)> source) { source_ = std::move(source); }
    void remove(int row);

    QString title(int row) const;
    void setTitle(int row, const QString& title);
    bool ticked(int row) const { return rows_[static_cast<std::size_t>(row)].ticked; }
    void setTicked(int row, bool on);
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& data);

private:
    struct Row {
        qsizetype start;  // in pool_, or kFromSource
        int length;
        bool ticked;
    };
    static constexpr qsizetype kFromSource = -1;
    Row rowFor(const QString& title);
    // Titles replaced or removed leave their text behind in the pool until it is mostly that.
    void dropText(const Row& row);

    QString pool_;
    qsizetype unused_ = 0;  // characters of the pool that no row shows
    std::function<QString(int row)> source_;
    std::vector<Row> rows_;
    std::vector<QVariant> rowData_;  // only as long as the last row given any
};

class TCheckListBox : public QListView {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    int count() const;
    void addTitle(const QString& title);  // appended unticked
    // Shows these titles in place of the present ones, ticked where ticks says so (ticks may
    // be shorter than titles). One change for the whole side: no signal per row.
    void setTitles(const QStringList& titles, std::vector<char> ticks = {});
    // The same with each title asked for in turn, so that a large side never stands in the
    // memory twice as separate strings.
    void setTitles(int count, const std::function<QString(int row)>& titleOf, std::vector<char> ticks = {});
    // Where the rows of showRows get their titles. The source is asked for a row's title only
    // when the list needs it (to paint the row, for a type-ahead search, for title()), so a
    // side of 100,000 entries costs no string per entry at start-up. The owner keeps the two
    // in step: row i stays the source's i until it shows other rows (showRows, setTitles) or
    // tells the list of the change (addTitle, setTitle, removeRow).
    void setTitleSource(std::function<QString(int row)> source);
    // Shows `count` rows whose titles come from the title source, in place of the present
    // ones, ticked where ticks says so. One change for the whole side, as setTitles.
    void showRows(int count, std::vector<char> ticks = {});
    QString title(int i) const;
    void setTitle(int i, const QString& title);
    void removeRow(int i);
    void clear();

    bool ticked(int i) const;
    // Emits tickChanged when the tick changes, as a click on the box does.
    void setTicked(int i, bool on);
    // Whatever the owner keeps with a row (it moves with the row).
    QVariant rowData(int i) const;
    void setRowData(int i, const QVariant& data);

    // The first highlighted item, or -1.
    int highlighted() const;
    // Leaves no item highlighted and none current, until the user picks one.
    void clearHighlight();
    int currentRow() const;
    // Makes the row current and the only one highlighted.
    void setCurrentRow(int row);

    // Where the entry in a row lives: its tooltip shows it, as titles alone ("CD1", "CD2")
    // often cannot tell entries apart. Asked when the tooltip is about to show.
    void setFolderSource(std::function<QString(int row)> source);
    // What the row's tooltip says: the whole title when the row cuts it off, then the folder.
    // None: no tooltip.
    QStringList toolTipLines(int row) const;

signals:
    // Every key pressed while the list has the focus, before the list's own handling. A receiver
    // that takes the key as its command accepts the event: the list then leaves it alone, so
    // a letter taken as a command never reaches the type-ahead search.
    void keyDown(QKeyEvent* event);
    void dblClick();
    // A row's tick changed, by a click or by setTicked.
    void tickChanged(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    CheckListModel* model_;
    std::function<QString(int row)> folderSource_;
};

}  // namespace quavette
