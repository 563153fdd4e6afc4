#include "kit/QtHandOver.h"

#include <QMetaObject>
#include <QThread>

namespace quavette {

QtHandOver::QtHandOver(QObject* parent) : QObject(parent) {
    Q_ASSERT(thread() == QThread::currentThread());
}

QtHandOver::~QtHandOver() = default;

void QtHandOver::TaskQueued() {
    // One posted invocation per call; each runs what is queued by then, so one that finds the
    // queue already served (by ServeUntil or an earlier invocation) simply does nothing.
    QMetaObject::invokeMethod(this, [this] { RunPending(); }, Qt::QueuedConnection);
}

}  // namespace quavette
