/*
 * Runs folder listings and single-item descriptions on a worker and hands each result back through
 * the listed signal. The JobQueue posts a custom event to this object, and event() unpacks it on
 * the object's own thread. Requests are keyed by kind, id and the options' mustInclude, so a
 * request equal to one that is waiting or running is not posted again.
 */
#include "browser/FolderLister.h"

namespace pelora {
namespace {

QEvent::Type ListedEventType() {
    // Registered once, on first use; the queue and event() share this same value.
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

using ListedEvent = JobDoneEvent<FolderListRequest, shell::ShellListing>;

std::string RequestKey(const FolderListRequest& request) {
    const char* kind = request.kind == FolderListRequest::Kind::List ? "list:" : "describe:";
    // Options other than mustInclude are not in the key, so two requests that differ only in them
    // count as the same request.
    return kind + request.id + '\n' + request.options.mustInclude;
}

}  // namespace

shell::ShellListing RunFolderListRequest(const FolderListRequest& request,
                                         const std::atomic<bool>& stopping) {
    if (request.kind == FolderListRequest::Kind::List)
        return shell::ListFolder(request.id, request.options, &stopping);
    shell::ShellListing listing;
    if (std::optional<shell::ShellItem> item = shell::DescribeItem(request.id))
        listing.items.push_back(std::move(*item));
    else
        listing.status = shell::ListStatus::NotFound;
    return listing;
}

FolderLister::FolderLister(QObject* parent)
    : QObject(parent),
      queue_(std::make_unique<JobQueue<FolderListRequest, shell::ShellListing>>(
          this, ListedEventType(), RunFolderListRequest, RequestKey, "folder list")) {}

FolderLister::~FolderLister() = default;

bool FolderLister::request(FolderListRequest request, JobLane lane) {
    return queue_->post(std::move(request), lane);
}

bool FolderLister::idle() const {
    return queue_->idle();
}

bool FolderLister::event(QEvent* event) {
    if (event->type() != ListedEventType()) return QObject::event(event);
    auto* done = static_cast<ListedEvent*>(event);
    emit listed(done->request, done->result);
    return true;
}

}  // namespace pelora
