#include "browser/FolderWatcher.h"

#include "platform/FilePath.h"
#include "platform/ShellNamespace.h"

namespace pelora {
namespace {

// Quiet time after the last change before the list is read again, so that
// a program writing many files causes one refresh, not one per file.
constexpr int kSettleMs = 250;
// Files watched besides the folder: a folder watch does not see a file's
// contents grow, so new and changed files are followed until they settle.
constexpr size_t kMaxFiles = 256;

}  // namespace

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent), watcher_(this), settle_(this) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (enabled_) emit changed();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::onChange);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FolderWatcher::onChange);
}

void FolderWatcher::watch(const std::string& folder, const std::vector<std::string>& files) {
    if (const QStringList paths = watcher_.files() + watcher_.directories(); !paths.isEmpty())
        watcher_.removePaths(paths);
    folder_ = shell::IsVirtual(folder) ? std::string() : folder;
    if (folder_.empty() || !watcher_.addPath(DisplayPath(folder_))) {
        folder_.clear();
        return;
    }
    QStringList watched;
    for (const std::string& file : files) {
        if (watched.size() >= qsizetype(kMaxFiles)) break;
        if (shell::ParentPath(file) == folder_) watched << DisplayPath(file);
    }
    if (!watched.isEmpty()) watcher_.addPaths(watched);
}

void FolderWatcher::onChange() {
    // What changes while the list's own operation runs is the operation's.
    if (!enabled_) return;
    settle_.start();
}

}  // namespace pelora
