// Keeps a file list in step with its folder: any program's change to the
// folder's names, and to the files the list saw appear or change lately
// (whose writing may still go on), asks for one refresh once the changes
// have settled. Nothing is watched for a virtual folder. While disabled
// (the list's own operations run) changes are let pass.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

namespace pelora {

class FolderWatcher : public QObject {
    Q_OBJECT
  public:
    explicit FolderWatcher(QObject* parent = nullptr);

    // Watches `folder` (again), and the given files in it; an empty or
    // virtual folder stops watching.
    void watch(const std::string& folder, const std::vector<std::string>& files = {});
    [[nodiscard]] std::string folder() const { return folder_; }
    [[nodiscard]] bool watching() const { return !watcher_.directories().isEmpty(); }

    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool enabled() const { return enabled_; }

  signals:
    void changed();

  private:
    void onChange();

    QFileSystemWatcher watcher_;
    QTimer settle_;
    std::string folder_;
    bool enabled_ = true;
};

}  // namespace pelora
