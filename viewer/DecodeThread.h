// The view's decode thread: a QThread with an event loop and a receiver
// object living in it that runs decode jobs on WM_VIEW_LOAD. The window
// thread never waits for it: requests go in through a slot that keeps only
// the newest one, results come back whole in a posted event.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "viewer/DecodeJob.h"
#include "viewer/ViewMessages.h"

namespace pelora {

// Posted to the view when a job has finished.
class DecodedEvent : public QEvent {
  public:
    explicit DecodedEvent(DecodeResult result)
        : QEvent(EventType(WM_VIEW_DECODED)), result(std::move(result)) {}
    DecodeResult result;
};

// Requests waiting for the decode thread. A show request supersedes the one
// before it if that has not started; preloads run only when no show waits.
struct DecodeQueue {
    std::mutex mutex;
    std::optional<DecodeRequest> show;
    std::deque<DecodeRequest> preloads;
    std::optional<DecodeRequest> running;  // the job being decoded now
    uint64_t promotedSerial = 0;           // a show request answered by the running preload
    std::atomic<bool> stopping{false};
};

class DecodeReceiver : public QObject {
  public:
    DecodeReceiver(std::shared_ptr<DecodeQueue> queue, QObject* resultTarget)
        : queue_(std::move(queue)), resultTarget_(resultTarget) {}

  protected:
    bool event(QEvent* event) override;

  private:
    [[nodiscard]] std::optional<DecodeRequest> takeNext();

    std::shared_ptr<DecodeQueue> queue_;
    QObject* resultTarget_;
};

class DecodeThread {
  public:
    // Results are posted to `resultTarget` (which must outlive this object).
    explicit DecodeThread(QObject* resultTarget);
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

    // Replaces a show request that has not started. When the running job is
    // a preload of the same picture at the same size, its result answers this.
    void requestShow(const DecodeRequest& request);
    // Drops the waiting show request of that serial, if it has not started.
    void cancelShow(uint64_t serial);
    // Replaces the waiting preloads.
    void requestPreloads(std::deque<DecodeRequest> requests);
    // Nothing waits and nothing runs.
    [[nodiscard]] bool idle() const;

  private:
    void wake();

    std::shared_ptr<DecodeQueue> queue_ = std::make_shared<DecodeQueue>();
    QThread thread_;
    DecodeReceiver* receiver_;
};

// Whether two requests ask for the same bitmap.
[[nodiscard]] bool SameDecode(const DecodeRequest& a, const DecodeRequest& b);

}  // namespace pelora
