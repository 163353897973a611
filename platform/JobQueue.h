// The one pattern for background work: a worker thread with an event loop
// that runs jobs, each a plain function from a value request to a value
// result. The window thread posts requests and never waits; results come
// back whole, posted as events to an object living on the window thread.
//
// Rules, shared by every worker:
// - Requests carry a key; one whose key already waits or runs is skipped.
// - Urgent requests run before background ones. `postNewest` keeps only the
//   newest urgent request that has not started (zooming, stepping).
// - Waiting requests can be cancelled; a running job finishes, and can see
//   the stop flag if it is long.
// - Destruction raises the stop flag, drops what waits, lets the running job
//   end and posts nothing more: the only wait for the thread, at shutdown.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The worker-side object: each wake event runs at most one job, so that an
// urgent request posted meanwhile is the next one taken.
class Runner : public QObject {
  public:
    explicit Runner(std::function<bool()> runOne) : runOne_(std::move(runOne)) {}
    static QEvent::Type wakeType() {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }

  protected:
    bool event(QEvent* event) override {
        if (event->type() != wakeType()) return QObject::event(event);
        if (runOne_()) QCoreApplication::postEvent(this, new QEvent(wakeType()));
        return true;
    }

  private:
    std::function<bool()> runOne_;
};

}  // namespace job_detail

template <typename Request, typename Result>
class JobQueue {
  public:
    using DoneEvent = JobDoneEvent<Request, Result>;
    // The job itself; it may look at `stopping` to end a long job early.
    using Work = std::function<Result(const Request&, const std::atomic<bool>& stopping)>;
    using KeyOf = std::function<QString(const Request&)>;

    JobQueue(QObject* resultTarget, QEvent::Type resultType, Work work, KeyOf keyOf,
             const QString& threadName)
        : state_(std::make_shared<State>()) {
        state_->target = resultTarget;
        state_->resultType = resultType;
        state_->work = std::move(work);
        state_->keyOf = std::move(keyOf);
        std::shared_ptr<State> state = state_;
        runner_ = new job_detail::Runner([state] { return RunOne(*state); });
        thread_.setObjectName(threadName);
        runner_->moveToThread(&thread_);
        thread_.start();
    }

    ~JobQueue() {
        state_->stopping = true;
        {
            std::lock_guard lock(state_->mutex);
            state_->urgent.clear();
            state_->background.clear();
            state_->waitingKeys.clear();
        }
        thread_.quit();
        thread_.wait();
        delete runner_;
    }

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Adds a request at the end of its lane; false when its key waits or runs.
    bool post(Request request, JobLane lane = JobLane::Background) {
        {
            std::lock_guard lock(state_->mutex);
            QString key = state_->keyOf(request);
            if (state_->knownLocked(key)) return false;
            state_->lane(lane).push_back(std::move(request));
            ++state_->waitingKeys[key];
        }
        wake();
        return true;
    }

    // Newest wins: the urgent requests that have not started are dropped and
    // this one waits in their place. False when the running job already is it.
    bool postNewest(Request request) {
        {
            std::lock_guard lock(state_->mutex);
            QString key = state_->keyOf(request);
            state_->dropLaneLocked(state_->urgent);
            if (state_->runningKey && *state_->runningKey == key) return false;
            // The same job waiting in the background would only run twice.
            state_->dropIfLocked(state_->background,
                                 [&](const Request& waiting) { return state_->keyOf(waiting) == key; });
            state_->urgent.push_back(std::move(request));
            ++state_->waitingKeys[key];
        }
        wake();
        return true;
    }

    // The background requests that have not started become `requests`
    // (those already waiting urgently or running are left out).
    void replaceBackground(std::vector<Request> requests) {
        {
            std::lock_guard lock(state_->mutex);
            state_->dropLaneLocked(state_->background);
            for (Request& request : requests) {
                QString key = state_->keyOf(request);
                if (state_->knownLocked(key)) continue;
                state_->background.push_back(std::move(request));
                ++state_->waitingKeys[key];
            }
        }
        wake();
    }

    // Drops every waiting request for which `match` is true; returns how many.
    template <typename Match>
    int cancelWaiting(Match match) {
        std::lock_guard lock(state_->mutex);
        return state_->dropIfLocked(state_->urgent, match) +
               state_->dropIfLocked(state_->background, match);
    }
    int cancelAllWaiting() {
        return cancelWaiting([](const Request&) { return true; });
    }

    // Nothing waits and nothing runs.
    [[nodiscard]] bool idle() const {
        std::lock_guard lock(state_->mutex);
        return state_->urgent.empty() && state_->background.empty() && !state_->runningKey;
    }
    [[nodiscard]] bool waiting(const QString& key) const {
        std::lock_guard lock(state_->mutex);
        return state_->waitingKeys.count(key) != 0;
    }

  private:
    struct State {
        mutable std::mutex mutex;
        std::deque<Request> urgent, background;
        std::unordered_map<QString, int> waitingKeys;  // key -> waiting requests with it
        std::optional<QString> runningKey;
        std::atomic<bool> stopping{false};
        QObject* target = nullptr;
        QEvent::Type resultType = QEvent::None;
        Work work;
        KeyOf keyOf;

        std::deque<Request>& lane(JobLane which) {
            return which == JobLane::Urgent ? urgent : background;
        }
        bool knownLocked(const QString& key) const {
            return waitingKeys.count(key) != 0 || (runningKey && *runningKey == key);
        }
        void forgetLocked(const QString& key) {
            auto found = waitingKeys.find(key);
            if (found != waitingKeys.end() && --found->second == 0) waitingKeys.erase(found);
        }
        template <typename Match>
        int dropIfLocked(std::deque<Request>& from, Match match) {
            int dropped = 0;
            for (auto it = from.begin(); it != from.end();) {
                if (match(*it)) {
                    forgetLocked(keyOf(*it));
                    it = from.erase(it);
                    ++dropped;
                } else {
                    ++it;
                }
            }
            return dropped;
        }
        void dropLaneLocked(std::deque<Request>& from) {
            dropIfLocked(from, [](const Request&) { return true; });
        }
    };

    // On the worker thread: takes the next request, runs it, posts its
    // result. True when more requests wait.
    static bool RunOne(State& state) {
        if (state.stopping) return false;
        std::optional<Request> request;
        {
            std::lock_guard lock(state.mutex);
            std::deque<Request>& from = !state.urgent.empty() ? state.urgent : state.background;
            if (from.empty()) return false;
            request = std::move(from.front());
            from.pop_front();
            QString key = state.keyOf(*request);
            state.forgetLocked(key);
            state.runningKey = std::move(key);
        }
        Result result = state.work(*request, state.stopping);
        bool more = false;
        {
            std::lock_guard lock(state.mutex);
            state.runningKey.reset();
            more = !state.urgent.empty() || !state.background.empty();
            // Posted under the lock, so that idle() turns true only once the
            // result is on its way and a destructor never races a post.
            if (!state.stopping)
                QCoreApplication::postEvent(
                    state.target,
                    new DoneEvent(state.resultType, std::move(*request), std::move(result)));
        }
        return more && !state.stopping;
    }

    void wake() { QCoreApplication::postEvent(runner_, new QEvent(job_detail::Runner::wakeType())); }

    std::shared_ptr<State> state_;
    QThread thread_;
    job_detail::Runner* runner_;
};

}  // namespace pelora
