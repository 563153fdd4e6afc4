#pragma once
// A list of titles with a tick box each, showing one side of the catalogue.
#include <QListWidget>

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
};

}  // namespace quavette
