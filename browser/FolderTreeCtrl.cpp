/*
 * Adds key, focus and drop handling to the folder tree view. Key presses and releases go out as
 * signals. keyInProgress_ is set only while the base class handles a press, so the pane can tell
 * keyboard selection changes from others. During a file drag, dropTarget_ holds the row under the
 * pointer and drawRow paints it as selected. expandTimer_ opens that row after hovering, and
 * scrollTimer_ steps the scroll bar near an edge. A drop emits filesDropped, and endDrag clears
 * the drag state however the drag ends.
 */
#include "browser/FolderTreeCtrl.h"

#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "browser/FileClipboard.h"
#include "browser/FolderTreeModel.h"
#include "browser/TransferPlan.h"

namespace pelora {
namespace {

constexpr int kScrollZone = 15;       // pixels from the top or bottom edge
constexpr int kScrollMs = 250;        // one line per tick
constexpr int kExpandMs = 800;        // hovering over the same folder
constexpr int kExpandMovedMs = 1000;  // the pointer just moved to another folder

}  // namespace

FolderTreeCtrl::FolderTreeCtrl(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    // With uniform rows, the view does not measure each row on its own.
    setUniformRowHeights(true);  // keeps folders of thousands of subfolders fast
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(true);
    // The selected folder stays visible while the list has the focus.
    QPalette colours = palette();
    // The inactive highlight colours are copied from the active ones, so the selection does not
    // fade when focus leaves.
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);

    setAcceptDrops(true);
    // Drops arrive at the viewport, so it must accept them as well as the view.
    viewport()->setAcceptDrops(true);
    expandTimer_.setSingleShot(true);
    connect(&expandTimer_, &QTimer::timeout, this, [this] {
        // dropTarget_ is a persistent index, so it turns invalid if its row went away before the
        // timer fired.
        if (dropTarget_.isValid()) expand(dropTarget_);
    });
    scrollTimer_.setInterval(kScrollMs);
    connect(&scrollTimer_, &QTimer::timeout, this,
            [this] { verticalScrollBar()->setValue(verticalScrollBar()->value() + scrollStep_); });
}

void FolderTreeCtrl::keyPressEvent(QKeyEvent* event) {
    emit keyPressed(event->key());
    // Set only around the base call, so selection changes raised inside it see the key and later
    // program changes see 0.
    keyInProgress_ = event->key();
    QTreeView::keyPressEvent(event);
    keyInProgress_ = 0;
}

void FolderTreeCtrl::keyReleaseEvent(QKeyEvent* event) {
    emit keyReleased(event->key(), event->isAutoRepeat());
    QTreeView::keyReleaseEvent(event);
}

void FolderTreeCtrl::focusOutEvent(QFocusEvent* event) {
    emit focusLost();
    QTreeView::focusOutEvent(event);
}

}  // namespace pelora

namespace pelora {

std::string FolderTreeCtrl::dropFolderAt(const QPoint& at, QModelIndex& index) const {
    index = indexAt(at);
    auto* folders = qobject_cast<FolderTreeModel*>(model());
    // With no FolderTreeModel, or over empty space, there is no node. index is still set so that
    // the caller can mark the row.
    const FolderNode* node = folders && index.isValid() ? folders->node(index) : nullptr;
    // A node that AcceptsFiles rejects gives an empty folder, but its index is still returned, so
    // the row is still marked and can still open.
    return node != nullptr && AcceptsFiles(node->id()) ? node->id() : std::string();
}

void FolderTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
    if (!HoldsFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    // Taken wherever it enters: each move says where a drop goes.
    dragMoveEvent(event);
    event->accept();
}

void FolderTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    const int y = at.y();
    // Example with a viewport 300 pixels high: y 10 gives -1, y 290 gives 1 (290 >= 285), and y
    // 150 gives 0.
    scrollStep_ = y < kScrollZone ? -1 : y >= viewport()->height() - kScrollZone ? 1 : 0;
    if (scrollStep_ == 0)
        scrollTimer_.stop();
    else if (!scrollTimer_.isActive())
        scrollTimer_.start();

    QModelIndex index;
    const std::string folder = dropFolderAt(at, index);
    // Only a change of row restarts the expand delay; moving within one row lets the delay run on.
    if (index != QModelIndex(dropTarget_)) {
        // If another row was already marked, the pointer is crossing folders, so the longer delay
        // applies.
        const bool moved = dropTarget_.isValid();
        if (dropTarget_.isValid()) viewport()->update(visualRect(dropTarget_));
        dropTarget_ = index;
        if (index.isValid()) {
            viewport()->update(visualRect(index));
            expandTimer_.start(moved ? kExpandMovedMs : kExpandMs);
        } else {
            expandTimer_.stop();
        }
    }
    const Qt::DropAction action =
        folder.empty() ? Qt::IgnoreAction
                       : ChooseDropAction(event->modifiers(), event->possibleActions());
    if (action == Qt::IgnoreAction) {
        // The empty rect makes Qt ask again on every move instead of keeping this answer for a
        // region.
        event->ignore(QRect());
    } else {
        event->setDropAction(action);
        event->accept(QRect());
    }
}

void FolderTreeCtrl::dragLeaveEvent(QDragLeaveEvent*) {
    endDrag();
}

void FolderTreeCtrl::dropEvent(QDropEvent* event) {
    QModelIndex index;
    const std::string folder = dropFolderAt(event->position().toPoint(), index);
    // The mark and the timers are cleared before anything else, so they do not outlive the drop
    // even when it is ignored.
    endDrag();
    const auto files = ReadFileMimeData(event->mimeData());
    const Qt::DropAction action =
        folder.empty() || !files ? Qt::IgnoreAction
                                 : ChooseDropAction(event->modifiers(), event->possibleActions());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    // copy is true only for Qt::CopyAction; any other accepted action passes false.
    emit filesDropped(files->paths, folder, action == Qt::CopyAction);
}

void FolderTreeCtrl::endDrag() {
    scrollTimer_.stop();
    expandTimer_.stop();
    if (dropTarget_.isValid()) viewport()->update(visualRect(dropTarget_));
    // Reset only after the repaint, because visualRect needs the old index.
    dropTarget_ = QPersistentModelIndex();
}

void FolderTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (dropTarget_.isValid() && index == QModelIndex(dropTarget_)) {
        QStyleOptionViewItem marked = option;
        // The selected state is set on a copy of the option, so the drop target looks highlighted
        // while the selection model stays unchanged.
        marked.state |= QStyle::State_Selected;
        QTreeView::drawRow(painter, marked, index);
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

}  // namespace pelora
