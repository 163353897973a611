#include "viewer/DecodeThread.h"

#include <QCoreApplication>

namespace pelora {

bool SameDecode(const DecodeRequest& a, const DecodeRequest& b) {
    const ZoomModel &x = a.zoom, &y = b.zoom;
    return a.path == b.path && x.mode() == y.mode() && x.explicitZoom() == y.explicitZoom() &&
           x.percent() == y.percent() && x.clientWidth() == y.clientWidth() &&
           x.clientHeight() == y.clientHeight();
}

std::optional<DecodeRequest> DecodeReceiver::takeNext() {
    std::lock_guard lock(queue_->mutex);
    std::optional<DecodeRequest> next;
    if (queue_->show) {
        next = std::move(queue_->show);
        queue_->show.reset();
    } else if (!queue_->preloads.empty()) {
        next = std::move(queue_->preloads.front());
        queue_->preloads.pop_front();
    }
    queue_->running = next;
    queue_->promotedSerial = 0;
    return next;
}

bool DecodeReceiver::event(QEvent* event) {
    if (event->type() != EventType(WM_VIEW_LOAD)) return QObject::event(event);
    if (queue_->stopping) return true;
    std::optional<DecodeRequest> request = takeNext();
    if (!request) return true;
    DecodeResult result = DecodeForDisplay(*request);
    bool more = false;
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->promotedSerial != 0) {
            result.request.serial = queue_->promotedSerial;
            result.request.preload = false;
        }
        queue_->running.reset();
        queue_->promotedSerial = 0;
        more = queue_->show.has_value() || !queue_->preloads.empty();
    }
    if (queue_->stopping) return true;
    QCoreApplication::postEvent(resultTarget_, new DecodedEvent(std::move(result)));
    // One job per event, so that a show request posted meanwhile comes next.
    if (more) QCoreApplication::postEvent(this, new ViewEvent(WM_VIEW_LOAD));
    return true;
}

DecodeThread::DecodeThread(QObject* resultTarget)
    : receiver_(new DecodeReceiver(queue_, resultTarget)) {
    thread_.setObjectName("decode");
    receiver_->moveToThread(&thread_);
    thread_.start();
}

DecodeThread::~DecodeThread() {
    queue_->stopping = true;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->show.reset();
        queue_->preloads.clear();
    }
    thread_.quit();
    // Only at shutdown: the job running now ends, nothing further starts.
    thread_.wait();
    delete receiver_;
}

void DecodeThread::requestShow(const DecodeRequest& request) {
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->running && SameDecode(*queue_->running, request)) {
            queue_->promotedSerial = request.serial;
            queue_->show.reset();
            return;
        }
        // A waiting preload of the same picture would only decode it twice.
        std::erase_if(queue_->preloads,
                      [&](const DecodeRequest& waiting) { return SameDecode(waiting, request); });
        queue_->show = request;
        queue_->promotedSerial = 0;
    }
    wake();
}

void DecodeThread::requestPreloads(std::deque<DecodeRequest> requests) {
    {
        std::lock_guard lock(queue_->mutex);
        std::erase_if(requests, [&](const DecodeRequest& request) {
            return (queue_->running && SameDecode(*queue_->running, request)) ||
                   (queue_->show && SameDecode(*queue_->show, request));
        });
        queue_->preloads = std::move(requests);
    }
    wake();
}

void DecodeThread::cancelShow(uint64_t serial) {
    std::lock_guard lock(queue_->mutex);
    if (queue_->show && queue_->show->serial == serial) queue_->show.reset();
    if (queue_->promotedSerial == serial) queue_->promotedSerial = 0;
}

bool DecodeThread::idle() const {
    std::lock_guard lock(queue_->mutex);
    return !queue_->show && queue_->preloads.empty() && !queue_->running;
}

void DecodeThread::wake() {
    QCoreApplication::postEvent(receiver_, new ViewEvent(WM_VIEW_LOAD));
}

}  // namespace pelora
