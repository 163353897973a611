// Fills the thumbnails of a file list off the window thread. Requests go to
// a few worker queues (one thread each), rows on screen first, then the rest
// in list order; each queue holds at most two requests, so re-aiming takes
// effect at once. Results come back as events and change the model on the
// window thread, which never waits for a worker.
#pragma once

#include <QImage>
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "browser/ThumbMaker.h"
#include "platform/JobQueue.h"

namespace pelora {

class FileListModel;
class ThumbStore;

struct ThumbRequest {
    std::string path;  // the row's id
    uint32_t timeKey = 0;
    int row = 0;
    uint64_t generation = 0;  // of the model's rows
    uint64_t pass = 0;
    int lane = 0;  // the queue it went to
};

struct ThumbResult {
    int code = 0;  // 0, or the decoder's result code
    bool hit = false;
    QImage thumb;  // 32-bit, opaque
    int imageWidth = 0;
    int imageHeight = 0;
    int bitCount = 0;
};

// The job itself: the database or a decode, then the display image.
[[nodiscard]] ThumbResult MakeThumbResult(ThumbStore& store, const ThumbRequest& request,
                                          ThumbPassCursor& cursor);

class ThumbWorker : public QObject {
    Q_OBJECT
  public:
    // threads 0: one per core, at least one.
    ThumbWorker(ThumbStore& store, FileListModel& model, int threads = 0,
                QObject* parent = nullptr);
    ~ThumbWorker() override;

    // Begins a pass over the model's image rows that have no thumbnail and
    // did not fail in this visit. A refill of the model stops the pass.
    void start();
    // Rows first .. last (those on screen) go next, then the rest in list
    // order.
    void aimAt(int first, int last);
    // Drops every request not yet running; running ones finish, and what
    // they make for rows since refilled is refused.
    void stop();

    [[nodiscard]] bool busy() const { return waitingCount_ > 0 || inFlight_ > 0; }
    [[nodiscard]] int threads() const { return int(lanes_.size()); }
    // Thumbnails of the current pass made by decoding and read from the
    // database.
    [[nodiscard]] int decodes() const { return decodes_; }
    [[nodiscard]] int hits() const { return hits_; }

  signals:
    // The pass is over: done, or stopped and its running jobs back.
    void passFinished();

  protected:
    bool event(QEvent* event) override;

  private:
    using Queue = JobQueue<ThumbRequest, ThumbResult>;
    struct Lane {
        ThumbPassCursor cursor;  // touched only by the lane's own thread
        uint64_t cursorPass = 0;
        std::unique_ptr<Queue> queue;  // destroyed (and joined) before the cursor
        int posted = 0;                // requests waiting or running in it
    };

    [[nodiscard]] bool needsThumbnail(int row) const;
    // Marks every row that needs a thumbnail and is not being made.
    void collectRows();
    void dropWaiting();
    [[nodiscard]] int takeNext();
    void feed();
    void delivered(const ThumbRequest& request, ThumbResult& result);
    void finishIfDone();

    ThumbStore& store_;
    FileListModel& model_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<char> waiting_;  // per row: still to request
    int waitingCount_ = 0;
    int nextRow_ = 0;  // the list-order walk
    int aimNext_ = 0, aimLast_ = -1;
    std::unordered_set<std::string> inFlightKeys_;  // id and generation
    int inFlight_ = 0;
    bool passOpen_ = false;
    bool collecting_ = false;  // between start and stop
    uint64_t pass_ = 0;
    int decodes_ = 0;
    int hits_ = 0;
};

}  // namespace pelora
