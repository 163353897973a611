/*
 * Runs a SearchWalk a step at a time on a JobQueue worker. start posts step 0 with a new walk,
 * each step's result comes back to the window thread as an event, and delivered emits progress and
 * posts the next step with the same walk until a step reports finished. Every step carries the
 * search's serial, so results from a search that start has since replaced are dropped. The first
 * step asks for one match; later ones gather up to kBatchEntries matches, or as many as fit in
 * kBatchTime.
 */
#include "browser/FileSearcher.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

namespace pelora {
namespace {

// The first step ends at the first match, so that rows show at once; later
// ones gather a batch.
constexpr int kBatchEntries = 2048;
// A step's deadline, counted from when the step starts on the worker.
constexpr auto kBatchTime = std::chrono::milliseconds(50);

// Registered once and held in a function static, so every FileSearcher uses the same event type.
QEvent::Type StepDoneType() {
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

using StepDone = JobDoneEvent<SearchStepRequest, SearchStepResult>;

// Searching is background work: below the window thread.
void LowerThisThread() {
    // thread_local, so each worker thread lowers its priority only the first time it runs a step.
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    (void)setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
}

}  // namespace

SearchStepResult RunSearchStep(const SearchStepRequest& request,
                               const std::atomic<bool>& stopping) {
    SearchStepResult result;
    // A request without a walk counts as a finished search that found nothing.
    if (!request.walk) {
        result.finished = true;
        return result;
    }
    SearchSink sink;
    // The sink writes into `result` by reference; each folder reported replaces the last one, so
    // only the latest folder is kept.
    sink.searching = [&](const std::string& folder) { result.folder = folder; };
    sink.found = [&](FoundEntry entry) { result.found.push_back(std::move(entry)); };
    const int maxFound = request.step == 0 ? 1 : kBatchEntries;
    result.finished = request.walk->step(sink, maxFound,
                                         std::chrono::steady_clock::now() + kBatchTime, &stopping);
    result.stopped = request.walk->stopped();
    return result;
}

FileSearcher::FileSearcher(QObject* parent)
    : QObject(parent),
      queue_(std::make_unique<JobQueue<SearchStepRequest, SearchStepResult>>(
          this, StepDoneType(),
          [](const SearchStepRequest& request, const std::atomic<bool>& stopping) {
              LowerThisThread();
              return RunSearchStep(request, stopping);
          },
          [](const SearchStepRequest& request) {
              // Names each job by serial and step, for example "3.2" for search 3, step 2.
              return std::to_string(request.serial) + '.' + std::to_string(request.step);
          },
          "search")) {}

FileSearcher::~FileSearcher() {
    if (running_) *running_ = false;  // a long step ends early; the queue joins it
}

void FileSearcher::start(const FileSearch& search) {
    // Steps of an earlier search that are still waiting are cancelled. A step that is already
    // running still comes back, and delivered drops it by its serial.
    queue_->cancelAllWaiting();
    // Kept so the destructor can clear the flag and cut short a step in progress.
    running_ = search.running;
    // Serials start at 1, so 0 in serial_ can mean no search.
    serial_ = nextSerial_++;
    queue_->post({serial_, 0, std::make_shared<SearchWalk>(search)});
}

bool FileSearcher::event(QEvent* event) {
    if (event->type() != StepDoneType()) return QObject::event(event);
    auto* done = static_cast<StepDone*>(event);
    delivered(done->request, done->result);
    return true;
}

void FileSearcher::delivered(const SearchStepRequest& request, SearchStepResult& result) {
    if (request.serial != serial_) return;  // a search since replaced
    if (!result.found.empty() || !result.folder.empty()) emit progress(result.folder, result.found);
    if (result.finished) {
        // Zero makes searching() false before finished is emitted.
        serial_ = 0;
        emit finished(result.stopped);
        return;
    }
    // The next step is posted only after this one has come back, so one walk never has two steps
    // queued at once.
    queue_->post({request.serial, request.step + 1, request.walk});
}

}  // namespace pelora
