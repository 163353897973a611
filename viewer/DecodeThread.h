// The view's decode thread: the one job queue running decode jobs. A show
// request is urgent and only the newest one waits; preloads of the
// neighbours run in the background when no show waits.
#pragma once

#include <functional>
#include <vector>

#include "platform/JobQueue.h"
#include "viewer/DecodeJob.h"
#include "viewer/ViewMessages.h"

namespace pelora {

// Posted to the result target when a job has finished.
using DecodedEvent = JobDoneEvent<DecodeRequest, DecodeResult>;

class DecodeThread {
  public:
    using Decode = std::function<DecodeResult(const DecodeRequest&)>;
    // Results are sent to `resultTarget` (which must outlive this object).
    explicit DecodeThread(QObject* resultTarget, Decode decode = DecodeForDisplay);

    // Replaces a show request that has not started. False when the running
    // job already decodes the same bitmap: its result answers this one.
    bool requestShow(const DecodeRequest& request);
    // Drops the waiting show request of that serial, if it has not started.
    void cancelShow(uint64_t serial);
    // Replaces the waiting preloads.
    void requestPreloads(std::vector<DecodeRequest> requests);
    // Nothing waits and nothing runs.
    [[nodiscard]] bool idle() const { return queue_.idle(); }

  private:
    JobQueue<DecodeRequest, DecodeResult> queue_;
};

}  // namespace pelora
