#pragma once
// The main window's controls as a user finds them: each by the name it carries. The window keeps
// its members to itself; a test drives it through these controls and reads what they show.
#include "catalogue/Catalogue.h"
#include "kit/CheckListBox.h"

#include <QAction>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>
#include <type_traits>

namespace quavette::testing {

// `window`: the window itself, or anything that points at it.
template <class T, class W>
T* Control(const W& window, const char* name) {
    const QObject* owner = nullptr;
    if constexpr (std::is_base_of_v<QObject, W>)
        owner = &window;
    else
        owner = &*window;
    T* found = owner->template findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("the window has no control named %s", name);
    return found;
}

template <class W>
TCheckListBox* List(const W& window, Side side) {
    const char* names[] = {"CLB1", "CLB2", "CLB3"};
    return Control<TCheckListBox>(window, names[static_cast<int>(side)]);
}

template <class W>
QGroupBox* Frame(const W& window, Side side) {
    const char* names[] = {"GroupBox1", "GroupBox2", "GroupBox3"};
    return Control<QGroupBox>(window, names[static_cast<int>(side)]);
}

template <class W>
QPushButton* Button(const W& window, const char* name) {
    return Control<QPushButton>(window, name);
}

template <class W>
QAction* Action(const W& window, const char* name) {
    return Control<QAction>(window, name);
}

template <class W>
QMenu* Menu(const W& window, const char* name) {
    return Control<QMenu>(window, name);
}

// The window's width with its frame: the client area as set, and the frame as the platform
// reports it.
inline int OuterWidth(const QMainWindow& window) {
    return window.centralWidget()->width() + (window.frameGeometry().width() - window.geometry().width());
}

}  // namespace quavette::testing
