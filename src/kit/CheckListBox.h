#pragma once
// A list of titles with a tick box each, showing one side of the catalogue.
#include <QListWidget>
#include <QStringList>
#include <functional>

namespace quavette {

class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    void addTitle(const QString& title);  // appended unticked
    bool ticked(int i) const;
    void setTicked(int i, bool on);
    // The first highlighted item, or -1.
    int highlighted() const;
    // Leaves no item highlighted and none current, until the user picks one.
    void clearHighlight();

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    std::function<QString(int row)> folderSource_;
};

}  // namespace quavette
