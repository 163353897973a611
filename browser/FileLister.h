// Lists the file list's folder on a worker of its own (the one job
// pattern): the items become rows, filtered and sorted, off the window
// thread. The newest request wins: a new one drops the waiting one and
// raises the running one's stop flag.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/FileItem.h"
#include "platform/JobQueue.h"

namespace pelora {

struct FileListRequest {
    uint64_t serial = 0;
    std::string folderId;
    int filter = -1;  // a snapshot of the filter when asked
    int sortColumn = 0;
    bool sortAscending = true;
    bool refresh = false;  // the shown folder again: the rows are merged, not replaced
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

struct FileListResult {
    shell::ListStatus status = shell::ListStatus::Listed;
    std::vector<FileItem> rows;  // those the filter lets through, in sort order
};

// The job itself: a plain function of the request.
[[nodiscard]] FileListResult RunFileListRequest(const FileListRequest& request);

class FileLister : public QObject {
    Q_OBJECT
  public:
    explicit FileLister(QObject* parent = nullptr);
    ~FileLister() override;

    // Lists `request.folderId` in place of whatever was asked before.
    void request(FileListRequest request);
    [[nodiscard]] bool idle() const;

  signals:
    void listed(const pelora::FileListRequest& request, pelora::FileListResult& result);

  protected:
    bool event(QEvent* event) override;

  private:
    std::shared_ptr<std::atomic<bool>> lastStop_;
    std::unique_ptr<JobQueue<FileListRequest, FileListResult>> queue_;
};

}  // namespace pelora
