/*
 * Runs file operations and their undos one at a time on a JobQueue worker and drives the window
 * side: the delayed progress dialog, conflict questions, the undo record and the failure notice.
 * post makes a new Shared for each job; the worker writes progress into it and, on a conflict,
 * posts an Ask event and blocks on its condition variable until the window thread stores an answer
 * or cancel is set. The Done event stops the timers, keeps the report's undo record for startUndo,
 * emits finished and shows a failure. post refuses while busy().
 */
#include "platform/FileOperationRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <mutex>

#include "platform/ConflictDialog.h"
#include "platform/JobQueue.h"

namespace pelora {

namespace fileops_detail {

// What the worker and the window thread share during one operation.
struct Shared {
    std::mutex mutex;
    std::condition_variable answered;
    int64_t done = 0, total = 0;
    std::string current;
    // Checked by answerQuestion, so an Ask event that arrives with no question waiting does
    // nothing.
    bool asking = false;  // a conflict question waits for the window thread
    std::string source, target;
    std::optional<ConflictAnswer> answer;
    std::atomic<bool> cancel{false};
};

struct Job {
    uint64_t serial = 0;
    FileOpRequest request;
    // Set only for undo jobs; RunUndo then runs this record, and the request serves for titles and
    // the finished signal.
    std::optional<UndoRecord> undo;
    std::shared_ptr<Shared> shared;
};

}  // namespace fileops_detail

namespace {

using fileops_detail::Job;
using fileops_detail::Shared;
using DoneEvent = JobDoneEvent<Job, FileOpReport>;

// Each event type is registered once, on first use, through the function's static.
QEvent::Type DoneType() {
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

QEvent::Type AskType() {
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

// Paths are file system bytes; QFile::decodeName turns them into text for display.
QString Shown(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

QString TitleOf(const FileOpRequest& request) {
    if (request.isUndo) return "Undo";
    switch (request.kind) {
        case FileOpKind::Copy:
            return "Copy";
        case FileOpKind::Move:
            return "Move";
        case FileOpKind::Trash:
        case FileOpKind::Delete:
            return "Delete";
        case FileOpKind::Rename:
            return "Rename";
    }
    return {};
}

QString ActionOf(const FileOpRequest& request) {
    if (request.isUndo) return "Undoing...";
    switch (request.kind) {
        case FileOpKind::Copy:
            return "Copying...";
        case FileOpKind::Move:
            return "Moving...";
        case FileOpKind::Trash:
            return "Moving to the Trash...";
        case FileOpKind::Delete:
            return "Deleting...";
        case FileOpKind::Rename:
            return "Renaming...";
    }
    return {};
}

// The job, on the worker: the engine with callbacks that reach the window
// thread only through the shared state and an "asking" nudge.
FileOpReport RunJob(QObject* runner, const Job& job) {
    Shared& shared = *job.shared;
    FileOpCallbacks callbacks;
    callbacks.cancel = &shared.cancel;
    callbacks.progress = [&shared](int64_t done, int64_t total, const std::string& current) {
        std::lock_guard lock(shared.mutex);
        shared.done = done;
        shared.total = total;
        shared.current = current;
    };
    // Blocks the worker: the question and a nudge event go out under the mutex, and wait releases
    // it until the window thread answers or cancel is set, which yields Cancel.
    callbacks.conflict = [&shared, runner](const std::string& source, const std::string& target) {
        std::unique_lock lock(shared.mutex);
        shared.asking = true;
        shared.source = source;
        shared.target = target;
        shared.answer.reset();
        auto* nudge = new QEvent(AskType());
        PELORA_TSAN_RELEASE(nudge);
        QCoreApplication::postEvent(runner, nudge);
        // The predicate covers spurious wakeups and an answer or cancel that lands before the wait
        // begins.
        shared.answered.wait(lock, [&] { return shared.answer.has_value() || shared.cancel; });
        shared.asking = false;
        return shared.answer.value_or(ConflictAnswer{ConflictChoice::Cancel, false});
    };
    return job.undo ? RunUndo(*job.undo, callbacks) : RunFileOperation(job.request, callbacks);
}

}  // namespace

// The queue's own cancel flag is ignored; cancelling goes through Shared::cancel, which also wakes
// a waiting question.
FileOperation::FileOperation(QWidget* owner)
    : QObject(owner),
      owner_(owner),
      showTimer_(new QTimer(this)),
      refreshTimer_(new QTimer(this)),
      queue_(std::make_unique<JobQueue<Job, FileOpReport>>(
          this, DoneType(),
          [this](const Job& job, const std::atomic<bool>&) { return RunJob(this, job); },
          [](const Job& job) { return std::to_string(job.serial); }, "file operation")) {
    // The dialog appears only for jobs still running after 500 ms, then refreshes every 100 ms.
    showTimer_->setSingleShot(true);
    showTimer_->setInterval(500);
    connect(showTimer_, &QTimer::timeout, this, &FileOperation::showProgress);
    refreshTimer_->setInterval(100);
    connect(refreshTimer_, &QTimer::timeout, this, &FileOperation::refreshProgress);
}

FileOperation::~FileOperation() {
    cancel();        // a worker waiting for an answer wakes up
    queue_.reset();  // and ends
    delete progress_.data();
}

bool FileOperation::start(FileOpRequest request) {
    // isUndo is cleared so only startUndo can produce an undo job.
    request.isUndo = false;
    return post(std::move(request), std::nullopt);
}

bool FileOperation::startUndo() {
    // Each entry becomes a source/target pair for display; lastUndo_ is cleared before posting so
    // the same record cannot be undone twice.
    if (busy() || !lastUndo_) return false;
    FileOpRequest request;
    request.kind = lastUndo_->kind;
    request.isUndo = true;
    for (const UndoEntry& entry : lastUndo_->entries) {
        request.sources.push_back(entry.current);
        request.targets.push_back(entry.original);
    }
    UndoRecord record = std::move(*lastUndo_);
    lastUndo_.reset();
    emit undoChanged();
    return post(std::move(request), std::move(record));
}

bool FileOperation::post(FileOpRequest request, std::optional<UndoRecord> undo) {
    if (busy()) return false;
    // A new Shared per job, so a previous job's cancel flag or answer cannot reach this one.
    shared_ = std::make_shared<Shared>();
    running_ = request;
    Job job{++serial_, std::move(request), std::move(undo), shared_};
    queue_->post(std::move(job), JobLane::Urgent);
    showTimer_->start();
    return true;
}

void FileOperation::cancel() {
    if (!shared_) return;
    {
        std::lock_guard lock(shared_->mutex);
        // Set under the mutex so the worker's wait predicate, checked under the same mutex, cannot
        // miss it between its check and its sleep.
        shared_->cancel = true;
    }
    shared_->answered.notify_all();
}

QProgressDialog* FileOperation::progressDialog() const {
    return progress_.data();
}

QString FileOperation::undoText() const {
    return lastUndo_ ? QString::fromStdString(lastUndo_->description()) : QString();
}

bool FileOperation::event(QEvent* event) {
    if (event->type() == AskType()) {
        PELORA_TSAN_ACQUIRE(event);
        answerQuestion();
        return true;
    }
    if (event->type() == DoneType()) {
        auto* finished = static_cast<DoneEvent*>(event);
        done(finished->request, finished->result);
        return true;
    }
    return QObject::event(event);
}

// On the window thread; the worker waits meanwhile.
void FileOperation::answerQuestion() {
    // The local copy keeps Shared alive for this call even if shared_ is reset while the question
    // is open.
    const std::shared_ptr<Shared> shared = shared_;
    if (!shared) return;
    std::string source, target;
    {
        std::lock_guard lock(shared->mutex);
        // Nothing waits, or it is already answered, e.g. a second Ask for the same question.
        if (!shared->asking || shared->answer) return;
        source = shared->source;
        target = shared->target;
    }
    // asker_, when set, replaces the dialog.
    const ConflictAnswer answer =
        asker_ ? asker_(source, target) : AskConflict(owner_, source, target);
    {
        std::lock_guard lock(shared->mutex);
        shared->answer = answer;
    }
    shared->answered.notify_all();
}

void FileOperation::showProgress() {
    if (!running_ || progress_) return;
    // The range 0 to 1000 lets refreshProgress map 64-bit byte counts into an int.
    progress_ = new QProgressDialog(ActionOf(*running_), "Cancel", 0, 1000, owner_);
    progress_->setWindowTitle(TitleOf(*running_));
    progress_->setWindowModality(Qt::WindowModal);
    // Off, so the dialog stays until done deletes it, even at 1000.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    connect(progress_, &QProgressDialog::canceled, this, &FileOperation::cancel);
    refreshProgress();
    progress_->show();
    refreshTimer_->start();
}

void FileOperation::refreshProgress() {
    if (!progress_ || !shared_ || !running_) return;
    int64_t done = 0, total = 0;
    std::string current;
    {
        std::lock_guard lock(shared_->mutex);
        done = shared_->done;
        total = shared_->total;
        current = shared_->current;
    }
    // 250 of 1000 bytes gives 250; the value is capped at 1000, and a total of 0 shows 0.
    progress_->setValue(total > 0 ? int(std::min<int64_t>(1000, done * 1000 / total)) : 0);
    const QString name = QFileInfo(Shown(current)).fileName();
    progress_->setLabelText(name.isEmpty() ? ActionOf(*running_)
                                           : ActionOf(*running_) + "\n" + name);
}

void FileOperation::done(const Job& job, const FileOpReport& report) {
    showTimer_->stop();
    refreshTimer_->stop();
    delete progress_.data();
    running_.reset();
    shared_.reset();
    // Undo refers to the last operation that changed something; one
    // without a record (a permanent delete) leaves nothing to undo.
    const bool changed = !report.created.empty() || !report.removed.empty();
    // Undo jobs never touch lastUndo_; an operation that changed things without a record clears
    // it.
    if (!job.undo && (changed || !report.undo.empty())) {
        const bool had = lastUndo_.has_value();
        if (report.undo.empty())
            lastUndo_.reset();
        else
            lastUndo_ = report.undo;
        if (had || lastUndo_) emit undoChanged();
    }
    // A slot on finished may delete this; the QPointer keeps the notice from running on a dead
    // object.
    const QPointer<FileOperation> alive(this);
    emit finished(job.request, report);
    if (alive && report.outcome == FileOpOutcome::Failed) {
        const QString reason = Shown(report.reason);
        if (notice_)
            notice_(TitleOf(job.request), reason);
        else
            QMessageBox::warning(owner_, TitleOf(job.request), reason);
    }
}

// One path is shown by its quoted file name, more by a count, e.g. "Move 3 items to the Trash?".
QString DeleteQuestion(const std::vector<std::string>& paths, bool permanently) {
    const QString what = paths.size() == 1
                             ? QString("'%1'").arg(QFileInfo(Shown(paths.front())).fileName())
                             : QString("%1 items").arg(paths.size());
    if (!permanently) return QString("Move %1 to the Trash?").arg(what);
    return QString("Permanently delete %1?\n\n%2 will not go to the Trash and cannot be restored.")
        .arg(what, paths.size() == 1 ? "It" : "They");
}

bool ConfirmDelete(QWidget* owner, const std::vector<std::string>& paths, bool permanently) {
    // An empty list asks nothing and counts as refused.
    if (paths.empty()) return false;
    QMessageBox box(permanently ? QMessageBox::Warning : QMessageBox::Question,
                    permanently ? "Delete Permanently" : "Delete",
                    DeleteQuestion(paths, permanently), QMessageBox::Yes | QMessageBox::No, owner);
    // A permanent delete defaults to No, so Enter alone does not destroy files.
    box.setDefaultButton(permanently ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace pelora
