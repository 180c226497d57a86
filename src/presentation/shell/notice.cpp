/*
 * Emits a notice while noticeRequested has a listener and otherwise queues it; a new connection
 * schedules the queue to be given to notify again.
 */
#include "presentation/shell/notice.h"

#include <QMetaMethod>

#include <utility>

void NoticeSource::notify(SnackbarNotice notice) {
    if (isSignalConnected(QMetaMethod::fromSignal(&NoticeSource::noticeRequested)))
        emit noticeRequested(notice);
    else
        _waiting.append(std::move(notice));
}

void NoticeSource::notify(const QString& title, const QString& message, bool isError) {
    notify(SnackbarNotice{.title = title, .message = message, .isError = isError});
}

void NoticeSource::connectNotify(const QMetaMethod& signal) {
    if (signal != QMetaMethod::fromSignal(&NoticeSource::noticeRequested) || _waiting.isEmpty())
        return;
    // Handed on once the connection is complete, on the next turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The queue is emptied before the loop because notify may append to it: if the
            // listener has gone by now, the notices wait again in their order.
            const auto waiting = std::exchange(_waiting, {});
            for (const auto& notice : waiting)
                notify(notice);
        },
        Qt::QueuedConnection);
}
