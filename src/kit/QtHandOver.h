#pragma once
// The hand-over on the Qt event loop. A search thread's call is queued and a queued invocation
// is posted to this object in the GUI thread; the event loop runs the call there while the
// search thread waits on the queue. A waiting Start(True) in the GUI thread (ServeUntil) runs
// the queued calls itself without spinning the event loop, so input, painting and timers stay
// queued meanwhile. Called from the GUI thread itself, a call runs at once.
#include <QObject>

#include "finder/HandOver.h"

namespace quavette {

class QtHandOver : public QObject, public TaskQueueHandOver {
    Q_OBJECT
public:
    // GUI thread: the constructing thread becomes the main thread. Must outlive every finder
    // that uses it.
    explicit QtHandOver(QObject* parent = nullptr);
    ~QtHandOver() override;

protected:
    // Any thread: asks the GUI thread's event loop to run the queued calls.
    void TaskQueued() override;
};

}  // namespace quavette
