/*
 * Turns a folder listing into filtered, sorted rows on a job queue's worker and brings the result
 * back to the window thread as a posted event. request() raises the previous request's stop flag
 * before posting, so a running listing can end early while the queue keeps only the newest.
 * event() recognises the registered type and re-emits the request and result through listed.
 */
#include "browser/FileLister.h"

#include <algorithm>

namespace pelora {
namespace {

QEvent::Type ListedEventType() {
    // Registered once on first use, so the queue and event() compare against the same type.
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

using ListedEvent = JobDoneEvent<FileListRequest, FileListResult>;

}  // namespace

FileListResult RunFileListRequest(const FileListRequest& request) {
    shell::ListOptions options;
    // Files and hidden items are always listed; the request's filter alone decides which rows
    // stay.
    options.includeFiles = true;
    options.includeHidden = true;
    shell::ShellListing listing = shell::ListFolder(request.folderId, options, request.stop.get());
    FileListResult result;
    result.status = listing.status;
    result.rows.reserve(listing.items.size());
    for (shell::ShellItem& item : listing.items) {
        FileItem row = MakeFileItem(std::move(item));
        if (PassesFilter(row, request.filter)) result.rows.push_back(std::move(row));
    }
    // Path column 4 is no sort key. Descending flips the comparison instead of reversing, so equal
    // items keep the listing's order either way.
    const auto key = shell::SortColumn(std::clamp(request.sortColumn, 0, 3));
    const bool ascending = request.sortAscending;
    std::stable_sort(result.rows.begin(), result.rows.end(),
                     [&](const FileItem& a, const FileItem& b) {
                         const int order = shell::CompareItems(key, a.item, b.item);
                         return ascending ? order < 0 : order > 0;
                     });
    return result;
}

FileLister::FileLister(QObject* parent)
    : QObject(parent),
      queue_(std::make_unique<JobQueue<FileListRequest, FileListResult>>(
          this, ListedEventType(),
          [](const FileListRequest& request, const std::atomic<bool>&) {
              // Stopping goes through request.stop, passed to ListFolder, not through the queue's
              // flag. The second lambda names each job by its serial.
              return RunFileListRequest(request);
          },
          [](const FileListRequest& request) { return std::to_string(request.serial); },
          "file list")) {}

FileLister::~FileLister() {
    if (lastStop_) *lastStop_ = true;  // a long listing ends early; the queue joins it
}

void FileLister::request(FileListRequest request) {
    if (lastStop_) *lastStop_ = true;
    lastStop_ = request.stop;
    queue_->postNewest(std::move(request));
}

bool FileLister::idle() const {
    return queue_->idle();
}

bool FileLister::event(QEvent* event) {
    if (event->type() != ListedEventType()) return QObject::event(event);
    auto* done = static_cast<ListedEvent*>(event);
    emit listed(done->request, done->result);
    return true;
}

}  // namespace pelora
