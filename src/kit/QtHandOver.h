#pragma once
// The hand-over on the Qt event loop. A search thread's call is queued and the GUI thread's
// event loop runs it; a waiting Start(True) in the GUI thread (ServeUntil) runs the queued calls
// itself without spinning the event loop, so input, painting and timers stay queued meanwhile.
// Called from the GUI thread itself, a call runs at once.
//
// The window must answer its user while a scan hands over thousands of folders: each turn of
// the event loop runs handed-over work for at most a budget of time (work posted in steps is
// cut between two steps) and leaves the rest for a later turn, which comes through a timer, so
// that input, painting and the window's own timers are served in between.
#include <QObject>

#include <atomic>
#include <chrono>

#include "finder/HandOver.h"

class QTimer;

namespace quavette {

class QtHandOver : public QObject, public TaskQueueHandOver {
    Q_OBJECT
public:
    // How long one turn of the event loop runs handed-over work before it lets the loop go on.
    static constexpr std::chrono::milliseconds kTurnBudget{5};

    // GUI thread: the constructing thread becomes the main thread. Must outlive every finder
    // that uses it.
    explicit QtHandOver(QObject* parent = nullptr);
    ~QtHandOver() override;

    // GUI thread: the budget of each turn (tests shorten or lengthen it).
    void setTurnBudget(std::chrono::steady_clock::duration budget) { budget_ = budget; }

protected:
    // Any thread: asks the GUI thread's event loop to run the queued calls.
    void TaskQueued() override;

private:
    // GUI thread: one turn's worth of the queued work.
    void Serve();

    QTimer* turn_ = nullptr;
    // Set while a turn runs: a handler that opens a box of its own runs an event loop inside
    // it, whose turns must not run further parts of the work the handler belongs to. The turn
    // that is running serves what is left once the handler returns.
    bool serving_ = false;
    std::chrono::steady_clock::duration budget_ = kTurnBudget;
    // Set while a prompt is on its way to the GUI thread, so a busy search thread does not
    // flood the event loop with prompts that would keep it from ever reaching its timers.
    std::atomic<bool> prompted_{false};
};

}  // namespace quavette
