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

signals:
    // Every key pressed while the list has the focus, as a key code (Qt::Key).
    void keyDown(int key);
    void dblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace quavette
