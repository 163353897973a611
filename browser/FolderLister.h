// Lists folders of the shell namespace on a worker thread of its own (the
// one job pattern), so that a folder of thousands of subfolders, a slow disk
// or a dead mount never holds up the window. Results come back as the
// `listed` signal on the window thread.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/JobQueue.h"
#include "platform/ShellNamespace.h"

namespace pelora {

struct FolderListRequest {
    enum class Kind {
        List,      // the folder's items
        Describe,  // the item itself, as the only item when it exists
    };
    Kind kind = Kind::List;
    std::string id;
    shell::ListOptions options;
};

// The job itself: a plain function of the request.
[[nodiscard]] shell::ShellListing RunFolderListRequest(const FolderListRequest& request,
                                                       const std::atomic<bool>& stopping);

class FolderLister : public QObject {
    Q_OBJECT
  public:
    explicit FolderLister(QObject* parent = nullptr);
    ~FolderLister() override;

    // False when the same request already waits or runs: its result answers this one.
    bool request(FolderListRequest request, JobLane lane = JobLane::Urgent);
    [[nodiscard]] bool idle() const;

  signals:
    void listed(const pelora::FolderListRequest& request,
                const pelora::shell::ShellListing& listing);

  protected:
    bool event(QEvent* event) override;

  private:
    std::unique_ptr<JobQueue<FolderListRequest, shell::ShellListing>> queue_;
};

}  // namespace pelora
