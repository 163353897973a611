// Makes the thumbnails of the folder image list for its filestrip, off the
// window thread: the database first, a decode only on a miss. One worker
// thread on the job pattern; the window thread feeds it at most two
// requests at a time, cells on screen first, then the rest in list order,
// so that scrolling re-aims it at once and a stop takes effect at the next
// item. Results go into the list (setThumbnail), which tells the strip.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/FolderImageList.h"
#include "browser/ThumbMaker.h"
#include "platform/JobQueue.h"

namespace pelora {

class ThumbStore;

struct StripRequest {
    int position = 0;
    std::string path;
    uint64_t generation = 0;  // of the list's items
    uint64_t pass = 0;
};

struct StripResult {
    ItemThumbnail thumbnail;  // no pixels when the file is gone or does not decode
    bool hit = false;         // read from the database
};

// The job itself.
[[nodiscard]] StripResult MakeStripThumbnail(ThumbStore& store, const std::string& path,
                                             ThumbPassCursor& cursor);

class StripWorker : public QObject {
    Q_OBJECT
  public:
    StripWorker(ThumbStore& store, FolderImageList& list, QObject* parent = nullptr);
    ~StripWorker() override;

    // A pass over the items without a thumbnail. While it runs the list
    // refuses double clicks and closes (isIdle).
    void start();
    // Positions first .. last are on screen: they go next.
    void aimAt(int first, int last);
    // Ends the pass at the next item: what waits is dropped, what runs
    // finishes. passFinished follows once it is back.
    void stop();

    [[nodiscard]] bool busy() const { return passOpen_; }
    [[nodiscard]] int decodes() const { return decodes_; }
    [[nodiscard]] int hits() const { return hits_; }

  signals:
    // The pass is over, done or stopped; the list's refused action may run now.
    void passFinished();

  protected:
    bool event(QEvent* event) override;

  private:
    using Queue = JobQueue<StripRequest, StripResult>;

    [[nodiscard]] int takeNext();
    void feed();
    void finishIfDone();

    FolderImageList& list_;
    ThumbPassCursor cursor_;   // touched only by the worker thread
    uint64_t cursorPass_ = 0;  // likewise
    std::unique_ptr<Queue> queue_;
    std::vector<ThumbnailRequest> waiting_;  // by position - 1; path empty when not waiting
    int waitingCount_ = 0;
    int nextInOrder_ = 1;
    int aimFirst_ = 1, aimLast_ = 0;  // on screen
    int aimNext_ = 1;
    int inFlight_ = 0;
    bool passOpen_ = false;
    bool stopping_ = false;
    uint64_t pass_ = 0;
    int decodes_ = 0;
    int hits_ = 0;
};

}  // namespace pelora
