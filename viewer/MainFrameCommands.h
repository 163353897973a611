// The browser frame's commands: identifiers (fixed numbers, shared with the
// panes that carry most of them out), menu texts and keys.
#pragma once

#include <QKeySequence>
#include <QList>
#include <vector>

#include "browser/FileListCommands.h"

namespace pelora {

enum BrowserCommand : int {
    ID_BROWSER_UP = 57347,
    ID_BROWSER_SEARCH = ID_LIST_SEARCH,
    ID_BROWSER_FOLDER = 57349,
    ID_BROWSER_STYLE = 57346,
    ID_BROWSER_FILTER = 57352,
    ID_BROWSER_SORT = 61209,
    ID_HELP = 32780,
    ID_HOME = 32866,
    ID_TIP = 32869,
    ID_ABOUT = 57664,
    ID_FILE_ASSOCIATIONS = 32854,
    ID_EXIT = 57665,
    ID_BROWSER_STATUS_BAR = 59393,
    ID_BROWSER_TOOLBAR = 59392,
    // Copy, cut, paste, the view styles, filters and sort keys are the file
    // list's commands (browser/FileListCommands.h).
};

struct BrowserCommandText {
    int id;
    const char* text;         // menu text with its '&'
    const char* toolbarText;  // label beside a toolbar button, or null
    QList<QKeySequence> keys;
};

[[nodiscard]] const std::vector<BrowserCommandText>& BrowserCommandTexts();

// The entries of the Style, Filter and Sort drop-down menus, in order (0 is
// a separator in the Sort menu).
[[nodiscard]] const std::vector<int>& StyleMenu();
[[nodiscard]] const std::vector<int>& FilterMenu();
[[nodiscard]] const std::vector<int>& SortMenu();

}  // namespace pelora
