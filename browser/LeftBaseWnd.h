// CLeftBaseWnd: the browser's folder pane. A tree of the namespace rooted at
// the virtual "Desktop"; each folder's subfolders are listed off the window
// thread the first time it is expanded. Selecting a folder makes the file
// list follow: at once for a mouse click or a program's request, 500 ms after
// the last keyboard move for the keyboard.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "browser/FileSearch.h"
#include "browser/FolderLister.h"
#include "browser/FolderTreeModel.h"
#include "browser/NavigationDelay.h"

namespace pelora {

class CFindView;
class FolderTreeCtrl;

class CLeftBaseWnd : public QWidget {
    Q_OBJECT
  public:
    // `keyboardTimer` drives the keyboard delay (a QTimer unless a test gives its own).
    explicit CLeftBaseWnd(QWidget* parent = nullptr,
                          std::unique_ptr<DelayTimer> keyboardTimer = nullptr);
    ~CLeftBaseWnd() override;

    // Opens the tree along the way to the folder and selects it. A folder
    // below the selected one is reached from it, one of the standard folders
    // at the top level, any other through the nearest branch that holds it.
    // A folder that does not exist changes nothing.
    void goToFolder(const std::string& id);
    // Selects the parent of the selected folder.
    void folderUp();

    // The selected folder's id; empty when nothing is selected.
    [[nodiscard]] std::string selectedFolder() const;
    // A listing or a way to a folder is under way.
    [[nodiscard]] bool busy() const { return !filling_.empty() || walk_.has_value(); }
    [[nodiscard]] FolderTreeCtrl* tree() const { return tree_; }
    [[nodiscard]] FolderTreeModel& model() { return model_; }

    // The search form in the tree's place (made on first use), with that
    // folder as the place to search (empty: the tree's selected folder);
    // and the tree again.
    void showSearchForm(const std::string& folderId = {});
    void showTree();
    [[nodiscard]] bool searchFormShown() const;
    // Null until first shown.
    [[nodiscard]] CFindView* findView() const { return find_; }

  signals:
    void folderSelected(const std::string& id);
    // The search form's: a search begins, finds entries, ends; its status line.
    void searchStarted();
    void searchFound(const std::vector<pelora::FoundEntry>& entries);
    void searchEnded();
    void statusText(const QString& text);

  private:
    struct Walk {
        std::string target;
        FolderNode* waitingOn = nullptr;  // the node whose listing or probe is awaited
        std::string probe;                // the folder asked about when it was not listed
    };

    void requestFill(FolderNode* node);
    void onListed(const FolderListRequest& request, const shell::ShellListing& listing);
    void onSelectionChanged();
    void continueWalk(FolderNode* node);
    [[nodiscard]] FolderNode* nextOnWay(const FolderNode& node, const std::string& target) const;
    [[nodiscard]] FolderNode* selectedNode() const;
    void select(FolderNode* node);
    void expand(FolderNode* node);
    void updateCursor();

    FolderTreeModel model_;
    FolderTreeCtrl* tree_;
    FolderLister lister_;
    KeyboardNavigationDelay keyboardDelay_;
    std::unordered_multimap<std::string, FolderNode*> filling_;  // awaiting their listing
    std::optional<Walk> walk_;
    FolderNode* lastSelected_ = nullptr;
    bool selectingByProgram_ = false;
    CFindView* find_ = nullptr;
};

}  // namespace pelora
