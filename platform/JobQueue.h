// The one pattern for background work: a worker thread with a queue of
// its own that runs jobs, each a plain function from a value request to a
// value result. The window thread posts requests and never waits; results
// come back whole, as events sent to an object of the window thread.
//
// Rules, shared by every worker:
// - Requests carry a key; one whose key already waits or runs is skipped.
// - Urgent requests run before background ones. `postNewest` keeps only the
//   newest urgent request that has not started (zooming, stepping).
// - Waiting requests can be cancelled; a running job finishes, and can see
//   the stop flag if it is long.
// - Destruction raises the stop flag, drops what waits, lets the running job
//   end and delivers nothing more: the only wait for the thread, at shutdown.
//
// Everything the two threads share is guarded by one std::mutex, including
// the finished results, so that ThreadSanitizer sees every hand-over; the
// only thing crossing through Qt's event queue is a "results ready" nudge.
#pragma once

#include <pthread.h>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define PELORA_TSAN_RELEASE(address) __tsan_release(address)
#define PELORA_TSAN_ACQUIRE(address) __tsan_acquire(address)
#else
#define PELORA_TSAN_RELEASE(address) ((void)0)
#define PELORA_TSAN_ACQUIRE(address) ((void)0)
#endif

namespace pelora {

enum class JobLane { Urgent, Background };

// The result of one job, posted to the queue's result target.
template <typename Request, typename Result>
class JobDoneEvent : public QEvent {
  public:
    JobDoneEvent(QEvent::Type type, Request request, Result result)
        : QEvent(type), request(std::move(request)), result(std::move(result)) {}
    Request request;
    Result result;
};

namespace job_detail {

// Lives on the window thread and hands finished results to the target. The
// nudge is made on the worker thread and read here after Qt's queue passed
// it on; Qt's own locking is invisible to ThreadSanitizer, hence the
// annotations.
class Collector : public QObject {
  public:
    explicit Collector(std::function<void()> deliver) : deliver_(std::move(deliver)) {}
    static QEvent::Type nudgeType() {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }
    static void nudge(QObject* collector) {
        auto* event = new QEvent(nudgeType());
        PELORA_TSAN_RELEASE(event);
        QCoreApplication::postEvent(collector, event);
    }

  protected:
    bool event(QEvent* event) override {
        PELORA_TSAN_ACQUIRE(event);
        if (event->type() != nudgeType()) return QObject::event(event);
        deliver_();
        return true;
    }

  private:
    std::function<void()> deliver_;
};

}  // namespace job_detail

template <typename Request, typename Result>
class JobQueue {
  public:
    using DoneEvent = JobDoneEvent<Request, Result>;
    // The job itself; it may look at `stopping` to end a long job early.
    using Work = std::function<Result(const Request&, const std::atomic<bool>& stopping)>;
    using KeyOf = std::function<std::string(const Request&)>;

    // Results are sent to `resultTarget`, an object of the constructing
    // thread, as events of `resultType`.
    JobQueue(QObject* resultTarget, QEvent::Type resultType, Work work, KeyOf keyOf,
             const QString& threadName)
        : work_(std::move(work)),
          keyOf_(std::move(keyOf)),
          target_(resultTarget),
          resultType_(resultType),
          collector_([this] { deliver(); }) {
        worker_ = std::thread([this, name = threadName.toStdString()] {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            run();
        });
    }

    ~JobQueue() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            urgent_.clear();
            background_.clear();
            waitingKeys_.clear();
            finished_.clear();
        }
        wakeWorker_.notify_all();
        worker_.join();
    }

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Adds a request at the end of its lane; false when its key waits or runs.
    bool post(Request request, JobLane lane = JobLane::Background) {
        {
            std::lock_guard lock(mutex_);
            std::string key = keyOf_(request);
            if (knownLocked(key)) return false;
            (lane == JobLane::Urgent ? urgent_ : background_).push_back(std::move(request));
            ++waitingKeys_[key];
        }
        wakeWorker_.notify_one();
        return true;
    }

    // Newest wins: the urgent requests that have not started are dropped and
    // this one waits in their place. False when the running job already is it.
    bool postNewest(Request request) {
        {
            std::lock_guard lock(mutex_);
            std::string key = keyOf_(request);
            dropIfLocked(urgent_, [](const Request&) { return true; });
            if (runningKey_ && *runningKey_ == key) return false;
            // The same job waiting in the background would only run twice.
            dropIfLocked(background_,
                         [&](const Request& waiting) { return keyOf_(waiting) == key; });
            urgent_.push_back(std::move(request));
            ++waitingKeys_[key];
        }
        wakeWorker_.notify_one();
        return true;
    }

    // The background requests that have not started become `requests`
    // (those already waiting urgently or running are left out).
    void replaceBackground(std::vector<Request> requests) {
        {
            std::lock_guard lock(mutex_);
            dropIfLocked(background_, [](const Request&) { return true; });
            for (Request& request : requests) {
                std::string key = keyOf_(request);
                if (knownLocked(key)) continue;
                background_.push_back(std::move(request));
                ++waitingKeys_[key];
            }
        }
        wakeWorker_.notify_one();
    }

    // Drops every waiting request for which `match` is true; returns how many.
    template <typename Match>
    int cancelWaiting(Match match) {
        std::lock_guard lock(mutex_);
        return dropIfLocked(urgent_, match) + dropIfLocked(background_, match);
    }
    int cancelAllWaiting() {
        return cancelWaiting([](const Request&) { return true; });
    }

    // Nothing waits, nothing runs and every result has been delivered.
    [[nodiscard]] bool idle() const {
        std::lock_guard lock(mutex_);
        return urgent_.empty() && background_.empty() && !runningKey_ && finished_.empty();
    }
    [[nodiscard]] bool waiting(const std::string& key) const {
        std::lock_guard lock(mutex_);
        return waitingKeys_.count(key) != 0;
    }

  private:
    struct Finished {
        Request request;
        Result result;
    };

    bool knownLocked(const std::string& key) const {
        return waitingKeys_.count(key) != 0 || (runningKey_ && *runningKey_ == key);
    }
    void forgetLocked(const std::string& key) {
        auto found = waitingKeys_.find(key);
        if (found != waitingKeys_.end() && --found->second == 0) waitingKeys_.erase(found);
    }
    template <typename Match>
    int dropIfLocked(std::deque<Request>& from, Match match) {
        int dropped = 0;
        for (auto it = from.begin(); it != from.end();) {
            if (match(*it)) {
                forgetLocked(keyOf_(*it));
                it = from.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
        return dropped;
    }

    // The worker thread: one job at a time, urgent ones first.
    void run() {
        for (;;) {
            std::optional<Request> request;
            {
                std::unique_lock lock(mutex_);
                wakeWorker_.wait(
                    lock, [&] { return stopping_ || !urgent_.empty() || !background_.empty(); });
                if (stopping_) return;
                std::deque<Request>& from = !urgent_.empty() ? urgent_ : background_;
                request = std::move(from.front());
                from.pop_front();
                std::string key = keyOf_(*request);
                forgetLocked(key);
                runningKey_ = std::move(key);
            }
            Result result = work_(*request, stopping_);
            bool nudge = false;
            {
                std::lock_guard lock(mutex_);
                runningKey_.reset();
                if (stopping_) return;
                nudge = finished_.empty();
                finished_.push_back({std::move(*request), std::move(result)});
            }
            // One nudge carries every result finished before it is handled.
            if (nudge) job_detail::Collector::nudge(&collector_);
        }
    }

    // On the window thread: sends the finished results to the target.
    void deliver() {
        std::deque<Finished> finished;
        {
            std::lock_guard lock(mutex_);
            finished.swap(finished_);
        }
        for (Finished& done : finished) {
            DoneEvent event(resultType_, std::move(done.request), std::move(done.result));
            QCoreApplication::sendEvent(target_, &event);
        }
    }

    const Work work_;
    const KeyOf keyOf_;
    QObject* const target_;
    const QEvent::Type resultType_;

    mutable std::mutex mutex_;
    std::condition_variable wakeWorker_;
    std::deque<Request> urgent_, background_;
    std::unordered_map<std::string, int> waitingKeys_;  // key -> waiting requests with it
    std::optional<std::string> runningKey_;
    std::deque<Finished> finished_;  // done, not yet delivered
    std::atomic<bool> stopping_{false};

    job_detail::Collector collector_;
    std::thread worker_;  // started last, joined first
};

}  // namespace pelora
