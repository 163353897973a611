// The window side of the file operations: one operation at a time on a
// worker (the one job pattern), a progress dialog when it takes longer than
// half a second, the conflict question on the window thread while the
// worker waits for it (the window thread never waits on the worker), and the
// last operation's undo.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileOperation.h"

class QProgressDialog;
class QTimer;
class QWidget;

namespace pelora {

namespace fileops_detail {
struct Shared;
struct Job;
}  // namespace fileops_detail

template <typename Request, typename Result>
class JobQueue;

class FileOperation : public QObject {
    Q_OBJECT
  public:
    // Asked on the window thread; the default shows ConflictDialog.
    using ConflictAsker =
        std::function<ConflictAnswer(const std::string& source, const std::string& target)>;
    // Tells the user why an operation failed; the default is a warning box.
    using FailureNotice = std::function<void(const QString& title, const QString& reason)>;

    explicit FileOperation(QWidget* owner);
    ~FileOperation() override;

    bool start(FileOpRequest request);  // false while one runs
    bool startUndo();                   // runs the last record's undo; false when none
    // As the progress dialog's Cancel: the operation stops before the next
    // file or chunk; a file half written is removed.
    void cancel();
    [[nodiscard]] bool busy() const { return running_.has_value(); }
    [[nodiscard]] bool canUndo() const { return lastUndo_.has_value(); }
    [[nodiscard]] QString undoText() const;

    void setConflictAsker(ConflictAsker asker) { asker_ = std::move(asker); }
    void setFailureNotice(FailureNotice notice) { notice_ = std::move(notice); }
    // Shown after half a second of work; null before and after.
    [[nodiscard]] QProgressDialog* progressDialog() const;

  signals:
    void finished(const pelora::FileOpRequest& request, const pelora::FileOpReport& report);
    void undoChanged();

  protected:
    bool event(QEvent* event) override;

  private:
    bool post(FileOpRequest request, std::optional<UndoRecord> undo);
    void answerQuestion();
    void showProgress();
    void refreshProgress();
    void done(const fileops_detail::Job& job, const FileOpReport& report);

    QPointer<QWidget> owner_;
    ConflictAsker asker_;
    FailureNotice notice_;
    std::optional<UndoRecord> lastUndo_;
    std::optional<FileOpRequest> running_;
    std::shared_ptr<fileops_detail::Shared> shared_;  // of the running job
    uint64_t serial_ = 0;
    QTimer* showTimer_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QPointer<QProgressDialog> progress_;
    std::unique_ptr<JobQueue<fileops_detail::Job, FileOpReport>> queue_;
};

// "Move 'a.jpg' to the Trash?", "Move 3 items to the Trash?", and the
// stronger wording of a permanent delete.
[[nodiscard]] QString DeleteQuestion(const std::vector<std::string>& paths, bool permanently);
// Asks before deleting; true = go.
bool ConfirmDelete(QWidget* owner, const std::vector<std::string>& paths, bool permanently);

}  // namespace pelora
