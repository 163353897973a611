/*
 * Runs the folder pane: a FolderTreeModel shown in a FolderTreeCtrl, filled on demand by a
 * FolderLister, plus a search form that can replace the tree. goToFolder starts a walk toward a
 * target, and continueWalk descends through filled nodes. When the walk meets an unfilled node or
 * a missing child, it requests a listing or a one-item description and resumes in onListed.
 * filling_ maps ids to nodes awaiting a listing; walk_ exists only during a walk. A selection
 * moved by key passes through keyboardDelay_ before folderSelected; any other selection emits it
 * at once.
 */
#include "browser/LeftBaseWnd.h"

#include <QComboBox>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "browser/FindView.h"
#include "browser/FolderTreeCtrl.h"

namespace pelora {
namespace {

bool IsDesktop(const FolderNode& node) {
    return node.id() == shell::kDesktopId;
}
bool IsComputer(const FolderNode& node) {
    return node.id() == shell::kComputerId;
}

// Whether the target lies in the node's branch of the tree.
bool Holds(const FolderNode& node, const std::string& target) {
    // The desktop root holds everything. A virtual target is held only by the node of that id, and
    // the computer node holds every file-system path.
    if (IsDesktop(node)) return true;
    if (shell::IsVirtual(target)) return node.id() == target;
    if (IsComputer(node)) return true;
    return shell::IsSameOrUnder(target, node.id());
}

// The next folder on the way from a file-system folder down to the target.
std::string NextPathOnWay(const FolderNode& node, const std::string& target) {
    if (shell::IsVirtual(node.id()) || !shell::IsUnder(target, node.id())) return {};
    // start is just past the node's path and its slash; for "/" the slash is the path itself.
    // Example: node "/home" and target "/home/user/docs" give start 6 and end 10, so the result is
    // "/home/user".
    const size_t start = node.id() == "/" ? 1 : node.id().size() + 1;
    const size_t end = target.find('/', start);
    // When there is no further slash, npos takes the whole target.
    return target.substr(0, end);
}

}  // namespace

CLeftBaseWnd::CLeftBaseWnd(QWidget* parent, std::unique_ptr<DelayTimer> keyboardTimer)
    : QWidget(parent),
      tree_(new FolderTreeCtrl(this)),
      keyboardDelay_(keyboardTimer ? std::move(keyboardTimer) : std::make_unique<QtDelayTimer>(),
                     [this] {
                         // Runs when the keyboard delay ends, and emits whatever is selected at
                         // that moment.
                         if (FolderNode* node = selectedNode()) emit folderSelected(node->id());
                     }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    tree_->setModel(&model_);

    connect(&lister_, &FolderLister::listed, this, &CLeftBaseWnd::onListed);
    connect(tree_, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { requestFill(model_.node(index)); });
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CLeftBaseWnd::onSelectionChanged);
    connect(tree_, &FolderTreeCtrl::keyPressed, this,
            [this](int key) { keyboardDelay_.keyPressed(key); });
    connect(tree_, &FolderTreeCtrl::keyReleased, this,
            [this](int key, bool autoRepeat) { keyboardDelay_.keyReleased(key, autoRepeat); });
    connect(tree_, &FolderTreeCtrl::focusLost, this, [this] { keyboardDelay_.forgetHeldKey(); });

    // The root is filled and expanded at once, so the top-level folders show from the start.
    requestFill(&model_.root());
    expand(&model_.root());
}

CLeftBaseWnd::~CLeftBaseWnd() {
    // Members are destroyed before QWidget deletes its children, so without this the view would
    // outlive model_.
    delete tree_;  // the view goes before the model it shows
}

std::string CLeftBaseWnd::selectedFolder() const {
    const FolderNode* node = selectedNode();
    return node ? node->id() : std::string();
}

FolderNode* CLeftBaseWnd::selectedNode() const {
    const QModelIndexList selected = tree_->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : model_.node(selected.first());
}

void CLeftBaseWnd::goToFolder(const std::string& id) {
    const std::string target = shell::IsVirtual(id) ? id : shell::NormalizePath(id);
    if (target.empty()) return;
    FolderNode* selected = selectedNode();
    // Already selected: any walk still going elsewhere is dropped.
    if (selected && selected->id() == target) {
        walk_.reset();
        // Reached by the keyboard and still waiting: the list follows now.
        if (keyboardDelay_.waiting()) {
            keyboardDelay_.cancel();
            emit folderSelected(target);
        }
        updateCursor();
        return;
    }
    FolderNode* start = nullptr;
    if (selected && !shell::IsVirtual(selected->id()) && shell::IsUnder(target, selected->id())) {
        start = selected;  // a folder opened in the list: stay in this branch
    } else if (FolderNode* top = model_.root().childWithId(target)) {
        start = top;  // a standard folder or the drive list
    } else {
        start = selected ? selected : &model_.root();
        // Climbs to the nearest ancestor whose branch holds the target. The root is the desktop,
        // which holds everything, so the climb stops there at the latest.
        while (start->parent && !Holds(*start, target))
            start = start->parent;
    }
    // Replaces any earlier walk.
    walk_ = Walk{target, nullptr, {}};
    continueWalk(start);
    updateCursor();
}

void CLeftBaseWnd::folderUp() {
    FolderNode* node = selectedNode();
    if (!node || !node->parent) return;
    walk_.reset();
    select(node->parent);
    updateCursor();
}

void CLeftBaseWnd::continueWalk(FolderNode* node) {
    for (;;) {
        if (node->id() == walk_->target) {
            walk_.reset();
            select(node);
            return;
        }
        // The walk pauses here, and onListed resumes it when this node's listing arrives.
        // Expanding also fires the view's expanded handler, but requestFill ignores a node that is
        // already Filling.
        if (node->fill != FolderNode::Fill::Filled) {
            walk_->waitingOn = node;
            requestFill(node);
            expand(node);
            return;
        }
        FolderNode* next = nextOnWay(*node, walk_->target);
        if (!next) {
            // Made after the listing, or in a folder that may be entered
            // but not read: ask about that one folder, once.
            const std::string probe = NextPathOnWay(*node, walk_->target);
            // The same probe twice means the description came back but the child is still not
            // found, so the walk ends instead of looping.
            if (probe.empty() || probe == walk_->probe) {
                walk_.reset();
                return;
            }
            walk_->waitingOn = node;
            walk_->probe = probe;
            // The walk pauses; onListed resumes it when this description arrives.
            lister_.request({FolderListRequest::Kind::Describe, probe, {}});
            return;
        }
        expand(node);
        node = next;
    }
}

FolderNode* CLeftBaseWnd::nextOnWay(const FolderNode& node, const std::string& target) const {
    // An exact child match comes first; it covers virtual targets and the top-level entries.
    if (FolderNode* exact = node.childWithId(target)) return exact;
    if (shell::IsVirtual(target)) return nullptr;
    if (IsDesktop(node) || IsComputer(node)) {
        std::vector<std::string> ids;
        ids.reserve(node.children.size());
        for (const auto& child : node.children)
            ids.push_back(child->id());
        const int branch = shell::DeepestContainer(ids, target);
        // A negative branch means no child was chosen; from the desktop the walk then goes through
        // the computer node.
        if (branch >= 0) return node.children[size_t(branch)].get();
        return IsDesktop(node) ? node.childWithId(std::string(shell::kComputerId)) : nullptr;
    }
    const std::string next = NextPathOnWay(node, target);
    return next.empty() ? nullptr : node.childWithId(next);
}

void CLeftBaseWnd::requestFill(FolderNode* node) {
    // Only NotYet nodes are requested, so repeated expands or walks through a node send one
    // request.
    if (!node || node->fill != FolderNode::Fill::NotYet) return;
    model_.markFilling(node);
    // A multimap, because the same id can have nodes in two branches.
    filling_.emplace(node->id(), node);
    shell::ListOptions options;
    options.checkSubfolders = true;  // the expand button of each child
    lister_.request({FolderListRequest::Kind::List, node->id(), options});
    updateCursor();
}

void CLeftBaseWnd::onListed(const FolderListRequest& request, const shell::ShellListing& listing) {
    if (request.kind == FolderListRequest::Kind::List) {
        // Every node of that folder waiting for it (the same folder can show
        // in two branches, as Home and below the root file system).
        std::vector<FolderNode*> filled;
        auto [first, last] = filling_.equal_range(request.id);
        for (auto it = first; it != last; ++it)
            filled.push_back(it->second);
        // The nodes are collected before the id is erased, so all of them get the listing.
        filling_.erase(request.id);
        // Read before setChildren changes the model.
        FolderNode* waiting = walk_ ? walk_->waitingOn : nullptr;
        for (FolderNode* node : filled)
            model_.setChildren(node, listing);
        if (walk_ && std::find(filled.begin(), filled.end(), waiting) != filled.end())
            continueWalk(waiting);
    } else if (walk_ && walk_->waitingOn && walk_->probe == request.id) {
        // A description holds the one item, or no items when it was not found.
        const bool isFolder = !listing.items.empty() && listing.items.front().isFolder;
        if (isFolder) {
            FolderNode* parent = walk_->waitingOn;
            shell::ShellListing found = listing;
            found.items.front().hasSubfolders = true;  // not looked at: expanding it will tell
            // The parent is already filled, so this merges the single item in name order.
            model_.setChildren(parent, std::move(found));
            if (walk_) continueWalk(parent);
        } else {
            walk_.reset();  // not a folder: nothing to go to
        }
    }
    updateCursor();
}

void CLeftBaseWnd::onSelectionChanged() {
    FolderNode* node = selectedNode();
    // Rows inserted above the selection move it without changing it.
    if (!node || node == lastSelected_) return;
    lastSelected_ = node;
    // A selection made by the program during a walk keeps the walk.
    if (!selectingByProgram_) walk_.reset();  // the user went elsewhere
    if (tree_->keyInProgress() != 0) {
        // A key move only feeds the delay; the emit comes later from its callback.
        keyboardDelay_.selectionMovedByKey(tree_->keyInProgress());
        return;
    }
    // A pending key delay is cancelled so that it cannot emit a stale folder later.
    keyboardDelay_.cancel();
    emit folderSelected(node->id());
}

void CLeftBaseWnd::select(FolderNode* node) {
    // Ancestors are expanded first so the row can be shown; expanding them also requests their
    // fill.
    for (FolderNode* above = node->parent; above; above = above->parent)
        expand(above);
    const QModelIndex index = model_.indexOf(node);
    // selectionChanged fires inside setCurrentIndex, so the flag must be set around the call.
    selectingByProgram_ = true;
    tree_->setCurrentIndex(index);
    selectingByProgram_ = false;
    tree_->scrollTo(index);
}

void CLeftBaseWnd::expand(FolderNode* node) {
    tree_->expand(model_.indexOf(node));
}

void CLeftBaseWnd::showSearchForm(const std::string& folderId) {
    // The search form is made once, on first use, and its signals are passed on.
    if (!find_) {
        find_ = new CFindView(this);
        layout()->addWidget(find_);
        connect(find_, &CFindView::searchStarted, this, &CLeftBaseWnd::searchStarted);
        connect(find_, &CFindView::found, this, &CLeftBaseWnd::searchFound);
        connect(find_, &CFindView::searchEnded, this, &CLeftBaseWnd::searchEnded);
        connect(find_, &CFindView::statusText, this, &CLeftBaseWnd::statusText);
    }
    // An empty folderId falls back to the tree's selection.
    find_->setFolder(folderId.empty() ? selectedFolder() : folderId);
    tree_->hide();
    find_->show();
    find_->patternBox()->setFocus();
}

void CLeftBaseWnd::showTree() {
    // Does nothing when the form was never made or is already hidden.
    if (!find_ || find_->isHidden()) return;
    find_->hide();
    tree_->show();
}

bool CLeftBaseWnd::searchFormShown() const {
    return find_ && !find_->isHidden();
}

void CLeftBaseWnd::updateCursor() {
    if (busy())
        tree_->viewport()->setCursor(Qt::BusyCursor);
    else
        tree_->viewport()->unsetCursor();
}

}  // namespace pelora
