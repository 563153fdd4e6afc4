#include "kit/QtHandOver.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace quavette {

QtHandOver::QtHandOver(QObject* parent) : QObject(parent), turn_(new QTimer(this)) {
    Q_ASSERT(thread() == QThread::currentThread());
    // The work goes on through a timer rather than posted events: while posted events keep
    // coming, the event loop serves them first and its timers wait (the window's own, such as
    // its list catching up and its count, would stop for the length of the scan).
    turn_->setSingleShot(true);
    turn_->setInterval(0);
    connect(turn_, &QTimer::timeout, this, [this] { Serve(); });
}

QtHandOver::~QtHandOver() = default;

void QtHandOver::TaskQueued() {
    if (prompted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first: a task queued from here on prompts again, so none is left waiting.
            prompted_.store(false);
            if (!turn_->isActive()) turn_->start();
        },
        Qt::QueuedConnection);
}

void QtHandOver::Serve() {
    if (serving_) return;
    serving_ = true;
    // Nothing escapes: each task's outcome goes to its caller or is dropped.
    const bool more = RunUntil(std::chrono::steady_clock::now() + budget_);
    serving_ = false;
    if (more) turn_->start();
}

}  // namespace quavette
