/*
 * Drives thumbnail making for the folder image list through a JobQueue. start fills a table of
 * waiting requests indexed by position - 1, and feed posts at most kInFlight of them, taking
 * on-screen positions from aimAt before list order through takeNext. event receives each result on
 * this object's thread, hands it to the list and feeds again. inFlight_ and waitingCount_ together
 * decide when finishIfDone closes the pass and emits passFinished. pass_ tags each request so that
 * counts from an earlier pass are not credited to the current one.
 */
#include "browser/StripWorker.h"

#include <algorithm>

#include "browser/ThumbStore.h"
#include "image/DisplayConversion.h"
#include "image/PixelRows.h"
#include "image/ResultCode.h"

namespace pelora {

namespace {

constexpr int kInFlight = 2;  // one running, one ready

// Registered on the first call only; the same type is given to the queue and recognised in
// event().
QEvent::Type ResultType() {
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

// Path "/p/a.jpg" with generation 7 gives the key "/p/a.jpg|7".
std::string KeyOf(const StripRequest& request) {
    return request.path + '|' + std::to_string(request.generation);
}

}  // namespace

StripResult MakeStripThumbnail(ThumbStore& store, const std::string& path,
                               ThumbPassCursor& cursor) {
    StripResult result;
    uint32_t timeKey = 0;
    if (!TimeKeyOfFile(path, timeKey)) return result;  // gone since the list was made
    Thumbnail thumb;
    if (MakeThumbnail(store, path, timeKey, thumb, &cursor) != kOk) return result;
    result.hit = thumb.hit;
    ItemThumbnail& made = result.thumbnail;
    made.imageWidth = thumb.imageWidth;
    made.imageHeight = thumb.imageHeight;
    made.bitCount = thumb.bitCount;
    const ImageRecord& image = *thumb.image;
    const int width = image.header.biWidth, height = image.header.biHeight;
    if (width <= 0 || height <= 0) return result;
    // One 32-bit pixel per image pixel, rows width * 4 bytes apart, as passed to ToDisplayBuffer.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (!ToDisplayBuffer(ViewOf(image), pixels.data(), size_t(width) * 4)) return result;
    made.width = width;
    made.height = height;
    made.pixels = std::move(pixels);
    return result;
}

StripWorker::StripWorker(ThumbStore& store, FolderImageList& list, QObject* parent)
    : QObject(parent), list_(list) {
    queue_ = std::make_unique<Queue>(
        this, ResultType(),
        [this, &store](const StripRequest& request, const std::atomic<bool>&) {
            // Each pass looks its folder up afresh.
            if (cursorPass_ != request.pass) {
                // The cursor keeps a folder lookup between jobs; clearing it on a new pass makes
                // the first job of that pass look its folder up again.
                cursor_ = {};
                cursorPass_ = request.pass;
            }
            return MakeStripThumbnail(store, request.path, cursor_);
        },
        [](const StripRequest& request) { return KeyOf(request); }, QStringLiteral("filestrip"));
}

StripWorker::~StripWorker() {
    // Lets a running job end; nothing more is delivered.
    queue_.reset();
    if (passOpen_) list_.setWorkerRunning(false);
}

void StripWorker::start() {
    if (stopping_) return;  // the refused action runs first; the viewer may be going
    // Cancelled jobs never report back, so they leave the in-flight count; a running job stays
    // counted until its event arrives.
    inFlight_ -= queue_->cancelAllWaiting();
    ++pass_;
    decodes_ = hits_ = 0;
    waiting_.assign(size_t(list_.count()), ThumbnailRequest{0, std::string(), 0});
    waitingCount_ = 0;
    for (ThumbnailRequest& request : list_.thumbnailRequests()) {
        // Positions are 1-based, so position 3 lands in slot 2.
        waiting_[size_t(request.position - 1)] = std::move(request);
        ++waitingCount_;
    }
    nextInOrder_ = 1;
    aimNext_ = aimFirst_;
    // A pass opens only when something waits or earlier jobs are still out; otherwise finishIfDone
    // below returns at once and no passFinished is emitted.
    if (waitingCount_ > 0 || inFlight_ > 0) {
        passOpen_ = true;
        list_.setWorkerRunning(true);
    }
    feed();
    finishIfDone();
}

void StripWorker::aimAt(int first, int last) {
    // Positions below 1 are raised to 1; a last below first leaves the aim empty, so takeNext goes
    // straight to list order.
    aimFirst_ = aimNext_ = std::max(1, first);
    aimLast_ = last;
    feed();
}

void StripWorker::stop() {
    // Set only while a pass is open; start is refused until finishIfDone clears it.
    stopping_ = passOpen_;
    inFlight_ -= queue_->cancelAllWaiting();
    waiting_.clear();
    waitingCount_ = 0;
    finishIfDone();
}

int StripWorker::takeNext() {
    const int count = int(waiting_.size());
    auto take = [&](int position) {
        --waitingCount_;
        return position;
    };
    // aimNext_ only moves forward, so with an aim of 5..8 positions 5 to 8 go first and are not
    // revisited. List order then resumes from nextInOrder_, skipping slots already taken.
    while (aimNext_ <= aimLast_ && aimNext_ <= count) {
        const int position = aimNext_++;
        if (!waiting_[size_t(position - 1)].path.empty()) return take(position);
    }
    while (nextInOrder_ <= count) {
        const int position = nextInOrder_++;
        if (!waiting_[size_t(position - 1)].path.empty()) return take(position);
    }
    return 0;
}

void StripWorker::feed() {
    while (inFlight_ < kInFlight && waitingCount_ > 0) {
        const int position = takeNext();
        if (position == 0) return;
        ThumbnailRequest& waiting = waiting_[size_t(position - 1)];
        StripRequest request{position, std::move(waiting.path), waiting.generation, pass_};
        // An empty path marks the slot taken, so neither scan in takeNext picks it again; the
        // moved-from string is cleared to make that certain.
        waiting.path.clear();
        if (queue_->post(std::move(request))) ++inFlight_;  // else already on its way
    }
}

bool StripWorker::event(QEvent* event) {
    if (event->type() != ResultType()) return QObject::event(event);
    auto* done = static_cast<Queue::DoneEvent*>(event);
    --inFlight_;
    // Hits and decodes count only results of the current pass, though every result still reaches
    // the list.
    if (done->request.pass == pass_) ++(done->result.hit ? hits_ : decodes_);
    // A result for items since rebuilt is refused by the list.
    list_.setThumbnail(done->request.position, done->request.path, done->request.generation,
                       std::move(done->result.thumbnail));
    feed();
    finishIfDone();
    return true;
}

void StripWorker::finishIfDone() {
    // The pass closes only once nothing waits and every posted job has reported back.
    if (!passOpen_ || inFlight_ > 0 || waitingCount_ > 0) return;
    passOpen_ = false;
    stopping_ = false;
    list_.setWorkerRunning(false);
    emit passFinished();
}

}  // namespace pelora
