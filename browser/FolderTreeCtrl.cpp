#include "browser/FolderTreeCtrl.h"

#include <QKeyEvent>

namespace pelora {

FolderTreeCtrl::FolderTreeCtrl(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setUniformRowHeights(true);  // keeps folders of thousands of subfolders fast
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(true);
    // The selected folder stays visible while the list has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

void FolderTreeCtrl::keyPressEvent(QKeyEvent* event) {
    emit keyPressed(event->key());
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
