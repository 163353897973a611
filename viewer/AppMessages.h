// The two messages the application object handles, as events: show the
// viewer on a row of the browser's list (or on one path), and show the
// browser (at a folder, with a file selected).
#pragma once

#include <string>
#include <vector>

#include "browser/FolderImageList.h"
#include "viewer/ViewMessages.h"

namespace pelora {

class ShowViewerEvent : public ViewEvent {
  public:
    ShowViewerEvent() : ViewEvent(WM_APP_SHOW_VIEWER) {}
    std::vector<ImageListRow> rows;  // the browser list's rows, in order
    int openedRow = -1;              // counted from 0 over all rows; -1: `path` instead
    std::string path;                // one file, when there is no list
};

class ShowBrowserEvent : public ViewEvent {
  public:
    ShowBrowserEvent() : ViewEvent(WM_APP_SHOW_BROWSER) {}
    std::string folder;  // go there, when not empty
    std::string file;    // select it, when not empty
};

}  // namespace pelora
