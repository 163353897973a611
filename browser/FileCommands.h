// The file commands of a list: Copy and Cut to the clipboard, Paste, Copy
// To, Move To, Delete (Shift: for good), Undo, and the transfers of files
// dropped on the list or the folder tree. Operations run one after another
// through the file operations; while one touches the list, its folder
// watcher is off, and afterwards the list is brought up to date.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileOperationRunner.h"

class QWidget;

namespace pelora {

// What the commands need of the list they serve.
struct FileCommandHost {
    std::function<std::vector<std::string>()> selectedPaths;
    // The folder a paste goes to; empty when the list shows none.
    std::function<std::string()> folder;
    // Files pasted into the folder: added and selected.
    std::function<void(const std::vector<std::string>&)> addFiles;
    // After a Move To or a Delete that succeeded.
    std::function<void()> movedAway;
    // After a drop: the list reads its folder again.
    std::function<void()> refresh;
    std::function<void(bool)> setWatchEnabled;
    std::function<void()> focus;
};

class FileCommands : public QObject {
    Q_OBJECT
  public:
    FileCommands(FileOperation& operations, FileCommandHost host, QWidget* owner);

    // ID_LIST_COPY, _CUT, _PASTE, _COPY_TO, _MOVE_TO, _DELETE, _UNDO.
    void run(int id);
    // Files dropped into `folder`. With `refreshAfter` (a drop on the list)
    // the list's watcher rests meanwhile and the list reads again after.
    void transfer(const std::vector<std::string>& paths, const std::string& folder, bool copy,
                  bool refreshAfter);

    [[nodiscard]] static bool canPaste();
    // The folder picker of Copy To and Move To; a test answers it.
    std::function<std::string(const QString& title)> pickFolder;
    // Whether to delete; a test answers it.
    std::function<bool(const std::vector<std::string>& paths, bool permanently)> confirmDelete;

  private:
    enum class After { Nothing, AddFiles, MovedAway, Refresh, EndCut };
    struct Pending {
        FileOpRequest request;
        After after = After::Nothing;
        bool touchesList = true;
    };

    void putOnClipboard(bool cut);
    void paste();
    void copyOrMoveTo(bool copy);
    void remove(bool permanently);
    void enqueue(Pending pending);
    void watch(bool enabled);
    void startNext();
    void onFinished(const FileOpRequest& request, const FileOpReport& report);

    FileOperation& operations_;
    FileCommandHost host_;
    QWidget* owner_;
    std::deque<Pending> waiting_;
    bool running_ = false;
    Pending current_;
};

}  // namespace pelora
