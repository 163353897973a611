// Runs a search on a worker of its own (the one job pattern): the walk goes
// a step at a time, each step a job whose result is what it found (a batch
// every so many entries or some 50 ms) and the folder it was in. The window
// thread asks for the next step when a result comes back, so it never waits
// and a new search simply leaves the old one's results unasked for.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/FileSearch.h"
#include "platform/JobQueue.h"

namespace pelora {

struct SearchStepRequest {
    uint64_t serial = 0;  // of the search
    int step = 0;
    std::shared_ptr<SearchWalk> walk;  // touched only by the worker's jobs
};

struct SearchStepResult {
    std::vector<FoundEntry> found;
    std::string folder;  // the last folder whose matches were looked at; empty when none
    bool finished = false;
    bool stopped = false;  // finished because `running` was cleared
};

// The job itself: one step of the walk.
[[nodiscard]] SearchStepResult RunSearchStep(const SearchStepRequest& request,
                                             const std::atomic<bool>& stopping);

class FileSearcher : public QObject {
    Q_OBJECT
  public:
    explicit FileSearcher(QObject* parent = nullptr);
    ~FileSearcher() override;

    // Starts `search` (its `running` should be set) in place of any before.
    void start(const FileSearch& search);
    // A search is under way: its last step has not come back.
    [[nodiscard]] bool searching() const { return serial_ != 0; }

  signals:
    // What a step found, and the folder it was searching, in walk order.
    void progress(const std::string& folder, const std::vector<pelora::FoundEntry>& found);
    // The walk is over: done, or stopped.
    void finished(bool stopped);

  protected:
    bool event(QEvent* event) override;

  private:
    void delivered(const SearchStepRequest& request, SearchStepResult& result);

    uint64_t nextSerial_ = 1;
    uint64_t serial_ = 0;  // the search whose steps are awaited
    std::shared_ptr<std::atomic<bool>> running_;
    std::unique_ptr<JobQueue<SearchStepRequest, SearchStepResult>> queue_;
};

}  // namespace pelora
