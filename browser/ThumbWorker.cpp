/*
 * Schedules thumbnail jobs for the model's rows over several lanes, each a job queue with its own
 * thread, and brings the results back to the window thread. start and the model's signals mark
 * rows in waiting_; feed takes rows through takeNext (the aimed rows first, then list order) and
 * posts them to the least-loaded lane; the lane's thread runs MakeThumbResult; the result comes
 * back as an event, and delivered hands it to the model, feeds again and checks whether the pass
 * is over. Every field except each lane's cursor is touched only on the window thread, and
 * inFlightKeys_ keeps a row from being requested twice while its job is out.
 */
#include "browser/ThumbWorker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "browser/FileListModel.h"
#include "image/DisplayConversion.h"
#include "image/ResultCode.h"

namespace pelora {

namespace {

// feed stops once even the least-loaded lane holds this many, so a later aimAt reorders the rows
// that are not yet posted.
constexpr int kRequestsPerLane = 2;  // one running, one ready

// Registered once and kept in a static, so the queues posting results and event() receiving them
// agree on one type.
QEvent::Type ResultType() {
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

// The generation is part of the key, so the same path after a refill is a new job: "a.jpg" at
// generation 3 gives "a.jpg|3".
std::string KeyOf(const std::string& id, uint64_t generation) {
    return id + '|' + std::to_string(generation);
}

std::string KeyOf(const ThumbRequest& request) {
    return KeyOf(request.path, request.generation);
}

// Thumbnails are background work: below the window thread and the viewer.
void LowerThisThread() {
    // Per thread, so each worker thread lowers itself on its first job only; on Linux, setpriority
    // with a thread id changes that thread's niceness alone, here to 5.
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    (void)setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
}

}  // namespace

ThumbResult MakeThumbResult(ThumbStore& store, const ThumbRequest& request,
                            ThumbPassCursor& cursor) {
    ThumbResult result;
    Thumbnail thumb;
    result.code = MakeThumbnail(store, request.path, request.timeKey, thumb, &cursor);
    result.hit = thumb.hit;
    // On failure the result carries the code and hit but no image.
    if (result.code != kOk) return result;
    const ImageRecord& image = *thumb.image;
    // isNull covers a failed allocation as well as a zero size; both that and a failed conversion
    // into the bitmap's rows (with its own line stride) are reported as kNoMemory.
    QImage bitmap(image.header.biWidth, image.header.biHeight, QImage::Format_RGB32);
    if (bitmap.isNull() ||
        !ToDisplayBuffer(ViewOf(image), reinterpret_cast<uint32_t*>(bitmap.bits()),
                         size_t(bitmap.bytesPerLine()))) {
        result.code = kNoMemory;
        return result;
    }
    result.thumb = std::move(bitmap);
    result.imageWidth = thumb.imageWidth;
    result.imageHeight = thumb.imageHeight;
    result.bitCount = thumb.bitCount;
    return result;
}

ThumbWorker::ThumbWorker(ThumbStore& store, FileListModel& model, int threads, QObject* parent)
    : QObject(parent), store_(store), model_(model) {
    // hardware_concurrency may report 0, so at least one lane is made; a positive count is used as
    // given.
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i) {
        auto lane = std::make_unique<Lane>();
        // The lane lives behind a unique_ptr, so this address stays valid while lanes_ grows and
        // the job lambda can hold it.
        Lane* own = lane.get();
        lane->queue = std::make_unique<Queue>(
            this, ResultType(),
            [own, &store](const ThumbRequest& request, const std::atomic<bool>&) {
                LowerThisThread();
                // A new pass number resets the lane's cursor, so no cursor state carries from one
                // pass into the next.
                if (own->cursorPass != request.pass) {
                    own->cursor = {};
                    own->cursorPass = request.pass;
                }
                return MakeThumbResult(store, request, own->cursor);
            },
            [](const ThumbRequest& request) { return KeyOf(request); },
            QStringLiteral("thumbs %1").arg(i));
        lanes_.push_back(std::move(lane));
    }
    // A refill takes the rows away: what waits is for rows that are gone.
    connect(&model_, &QAbstractItemModel::modelReset, this, &ThumbWorker::stop);
    // Sorting, added and removed rows move the rows: mark them anew.
    auto remark = [this] {
        if (!collecting_) return;
        collectRows();
        // Rows marked after passFinished was sent reopen the pass, so it is finished and signalled
        // again.
        if (waitingCount_ > 0) passOpen_ = true;  // rows added after the pass ended
        feed();
        finishIfDone();
    };
    connect(&model_, &QAbstractItemModel::layoutChanged, this, remark);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, remark);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, remark);
}

ThumbWorker::~ThumbWorker() {
    // Each queue lets its running job end and delivers nothing more.
    lanes_.clear();
}

// Rows whose id and current generation are already out are left out, so collecting again after a
// layout change does not request them twice.
bool ThumbWorker::needsThumbnail(int row) const {
    const FileItem& item = model_.row(row);
    return item.kind > 0 && item.thumb.isNull() && !item.thumbFailed &&
           inFlightKeys_.count(KeyOf(item.item.id, model_.generation())) == 0;
}

void ThumbWorker::collectRows() {
    const int count = model_.count();
    // The marks are rebuilt from scratch, and the list walk starts again from row 0.
    waiting_.assign(size_t(count), 0);
    waitingCount_ = 0;
    for (int row = 0; row < count; ++row) {
        if (needsThumbnail(row)) {
            waiting_[size_t(row)] = 1;
            ++waitingCount_;
        }
    }
    nextRow_ = 0;
}

void ThumbWorker::start() {
    // Requests still queued from the previous pass are cancelled first; running ones come back
    // with the old pass number and are not counted in this pass.
    dropWaiting();
    ++pass_;
    decodes_ = hits_ = 0;
    passOpen_ = true;
    collecting_ = true;
    collectRows();
    feed();
    finishIfDone();
}

void ThumbWorker::aimAt(int first, int last) {
    // A negative first is clamped for the aimed walk, but the model gets the range as given.
    aimNext_ = std::max(0, first);
    aimLast_ = last;
    model_.setRowsOnScreen(first, last);
    // Rows whose thumbnails the model let go (its memory budget) come back
    // when they are on screen again.
    if (collecting_ && waiting_.size() == size_t(model_.count())) {
        for (int row = aimNext_; row <= last && row < model_.count(); ++row) {
            if (waiting_[size_t(row)] == 0 && needsThumbnail(row)) {
                waiting_[size_t(row)] = 1;
                ++waitingCount_;
                passOpen_ = true;
            }
        }
    }
    feed();
}

void ThumbWorker::stop() {
    collecting_ = false;
    dropWaiting();
    finishIfDone();
}

// The aimed range becomes empty (0 to -1), so takeNext goes straight to the list walk.
void ThumbWorker::dropWaiting() {
    waiting_.clear();
    waitingCount_ = 0;
    nextRow_ = 0;
    aimNext_ = 0;
    aimLast_ = -1;
    for (auto& lane : lanes_) {
        // Each cancelled request gives up its key and its slot; running requests stay counted in
        // inFlight_, so busy() holds and passFinished waits for them.
        const int dropped = lane->queue->cancelWaiting([this](const ThumbRequest& request) {
            inFlightKeys_.erase(KeyOf(request));
            return true;
        });
        lane->posted -= dropped;
        inFlight_ -= dropped;
    }
}

// Both cursors only move forward and each taken row is unmarked. With rows 0..9 marked and
// aimAt(5, 6), the calls give 5, 6, then 0..4 and 7..9, skipping rows already taken.
int ThumbWorker::takeNext() {
    const int count = int(waiting_.size());
    auto take = [&](int row) {
        waiting_[size_t(row)] = 0;
        --waitingCount_;
        return row;
    };
    while (aimNext_ <= aimLast_ && aimNext_ < count) {
        const int row = aimNext_++;
        if (waiting_[size_t(row)] != 0) return take(row);
    }
    while (nextRow_ < count) {
        const int row = nextRow_++;
        if (waiting_[size_t(row)] != 0) return take(row);
    }
    return -1;
}

void ThumbWorker::feed() {
    while (waitingCount_ > 0) {
        // The first lane with the fewest requests wins ties: with posted {2, 1, 2, 0} lane 3 is
        // chosen.
        const auto least =
            std::min_element(lanes_.begin(), lanes_.end(),
                             [](const auto& a, const auto& b) { return a->posted < b->posted; });
        Lane& lane = **least;
        // If even the least-loaded lane is full, every lane is, and feeding resumes when a result
        // comes back.
        if (lane.posted >= kRequestsPerLane) return;
        const int row = takeNext();
        if (row < 0) return;
        const FileItem& item = model_.row(row);
        // The lane index goes into the request, so delivered can free that lane's slot.
        ThumbRequest request{item.item.id,        item.timeKey, row,
                             model_.generation(), pass_,        int(least - lanes_.begin())};
        std::string key = KeyOf(request);
        // A refused post leaves the counters as they were, but the row is already unmarked and is
        // not retried in this walk.
        if (!lane.queue->post(std::move(request))) continue;  // already on its way
        ++lane.posted;
        ++inFlight_;
        inFlightKeys_.insert(std::move(key));
    }
}

bool ThumbWorker::event(QEvent* event) {
    if (event->type() != ResultType()) return QObject::event(event);
    auto* done = static_cast<Queue::DoneEvent*>(event);
    delivered(done->request, done->result);
    return true;
}

void ThumbWorker::delivered(const ThumbRequest& request, ThumbResult& result) {
    // The index is checked against the lanes before that lane's slot is freed.
    if (request.lane >= 0 && request.lane < int(lanes_.size()))
        --lanes_[size_t(request.lane)]->posted;
    --inFlight_;
    inFlightKeys_.erase(KeyOf(request));
    // Only results of the current pass are counted: an ok result that came from the database is a
    // hit, and every other result, failures included, counts as a decode.
    if (request.pass == pass_) ++(result.code == kOk && result.hit ? hits_ : decodes_);
    if (result.code == kOk)
        model_.setThumbnail(request.generation, request.row, request.path, std::move(result.thumb),
                            result.imageWidth, result.imageHeight, result.bitCount);
    else
        model_.setThumbnailFailed(request.generation, request.row, request.path);
    // The freed slot is filled at once.
    feed();
    finishIfDone();
}

void ThumbWorker::finishIfDone() {
    // passOpen_ lets each pass signal once, and only when nothing is waiting or running.
    if (!passOpen_ || busy()) return;
    passOpen_ = false;
    emit passFinished();
}

}  // namespace pelora
