// The rules of the one worker pattern, checked without sleeps: a job that
// blocks on a gate holds the worker while the test arranges what waits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/JobQueue.h"
#include "tests/gui/GuiTestSupport.h"

namespace pelora {
namespace {

struct Job {
    QString key;
    int id = 0;
};

const QEvent::Type kDone = QEvent::Type(QEvent::registerEventType());
using Done = JobDoneEvent<Job, int>;

class Sink : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() != kDone) return QObject::event(event);
        ids.push_back(static_cast<Done*>(event)->result);
        return true;
    }
    std::vector<int> ids;
};

// A queue whose jobs keyed "gate" wait until the test opens the gate, and
// whose jobs keyed "stop" run until the queue is stopping.
struct Fixture {
    Fixture() {
        queue = std::make_unique<JobQueue<Job, int>>(
            &sink, kDone,
            [this](const Job& job, const std::atomic<bool>& stopping) {
                ++ran;
                if (job.key == "gate") {
                    started.release();
                    gate.acquire();
                } else if (job.key == "stop") {
                    started.release();
                    while (!stopping)
                        std::this_thread::yield();
                }
                return job.id;
            },
            [](const Job& job) { return job.key.toStdString(); }, "test jobs");
    }
    // Posts the gate job and returns once the worker is inside it.
    void holdWorker(int id = 1) {
        ASSERT_TRUE(queue->post({"gate", id}));
        started.acquire();
    }
    // Opens the gate and collects every result.
    std::vector<int> finish(size_t expected) {
        gate.release();
        EXPECT_TRUE(test::WaitUntil([&] { return sink.ids.size() >= expected && queue->idle(); }));
        QCoreApplication::sendPostedEvents(&sink);
        return sink.ids;
    }

    Sink sink;
    std::binary_semaphore started{0}, gate{0};
    std::atomic<int> ran{0};
    std::unique_ptr<JobQueue<Job, int>> queue;
};

TEST(JobQueue, SkipsRequestsWhoseKeyWaitsOrRuns) {
    Fixture f;
    f.holdWorker(1);
    EXPECT_TRUE(f.queue->post({"a", 2}));
    EXPECT_FALSE(f.queue->post({"a", 3})) << "same key waiting";
    EXPECT_FALSE(f.queue->post({"gate", 4})) << "same key running";
    EXPECT_TRUE(f.queue->waiting("a"));
    EXPECT_FALSE(f.queue->idle());
    EXPECT_EQ(f.finish(2), (std::vector<int>{1, 2}));
    EXPECT_TRUE(f.queue->post({"a", 5})) << "a finished job may run again";
    EXPECT_EQ(f.finish(3), (std::vector<int>{1, 2, 5}));
}

TEST(JobQueue, UrgentFirstAndOnlyTheNewestUrgentWaits) {
    Fixture f;
    f.holdWorker(1);
    f.queue->post({"b", 2});
    f.queue->post({"c", 3});
    EXPECT_TRUE(f.queue->postNewest({"u", 4}));
    EXPECT_TRUE(f.queue->postNewest({"v", 5}));  // u never starts
    EXPECT_TRUE(f.queue->postNewest({"c", 6}));  // takes c out of the background
    EXPECT_TRUE(f.queue->postNewest({"w", 7}));
    EXPECT_FALSE(f.queue->postNewest({"gate", 8})) << "the running job already answers it";
    EXPECT_EQ(f.finish(2), (std::vector<int>{1, 2})) << "nothing urgent waits after the gate";
}

TEST(JobQueue, NewestUrgentRunsBeforeTheBackground) {
    Fixture f;
    f.holdWorker(1);
    f.queue->post({"b", 2});
    f.queue->postNewest({"u", 3});
    f.queue->postNewest({"v", 4});
    EXPECT_EQ(f.finish(3), (std::vector<int>{1, 4, 2}));
}

TEST(JobQueue, CancelsWaitingRequestsAndReplacesTheBackground) {
    Fixture f;
    f.holdWorker(1);
    for (int id = 2; id <= 5; ++id)
        f.queue->post({QString("job%1").arg(id), id});
    EXPECT_EQ(f.queue->cancelWaiting([](const Job& job) { return job.id % 2 == 1; }), 2);
    EXPECT_FALSE(f.queue->waiting("job3"));
    EXPECT_EQ(f.queue->cancelWaiting([](const Job& job) { return job.key == "gate"; }), 0)
        << "a running job is not cancelled";
    f.queue->replaceBackground({{"x", 6}, {"gate", 7}, {"x", 8}, {"y", 9}});
    EXPECT_FALSE(f.queue->waiting("job2"));
    EXPECT_EQ(f.finish(3), (std::vector<int>{1, 6, 9}));
    EXPECT_EQ(f.queue->cancelAllWaiting(), 0);
}

TEST(JobQueue, StoppingEndsTheRunningJobAndPostsNothingMore) {
    Fixture f;
    ASSERT_TRUE(f.queue->post({"stop", 1}));
    f.started.acquire();
    f.queue->post({"b", 2});
    f.queue->postNewest({"c", 3});
    f.queue.reset();  // returns only because the running job sees the stop flag
    QCoreApplication::sendPostedEvents(&f.sink);
    EXPECT_TRUE(f.sink.ids.empty());
    EXPECT_EQ(f.ran.load(), 1);
}

}  // namespace
}  // namespace pelora
