// The browser frame's commands: identifiers (fixed numbers, shared with the
// panes that carry most of them out), menu texts and keys.
#pragma once

#include <QKeySequence>
#include <QList>
#include <vector>

namespace pelora {

enum BrowserCommand : int {
    ID_BROWSER_UP = 57347,
    ID_BROWSER_SEARCH = 57348,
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
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_DELETE = 32790,
    ID_EDIT_COPY_TO = 32788,
    ID_EDIT_MOVE_TO = 32789,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_SELECT_ALL_FILES = 32859,
    ID_BROWSER_STATUS_BAR = 59393,
    ID_BROWSER_TOOLBAR = 59392,
    // View styles, filters and sort keys: carried out by the file list.
    ID_STYLE_SMALL_ICON = 59408,
    ID_STYLE_LARGE_ICON = 59409,
    ID_STYLE_LIST = 59410,
    ID_STYLE_DETAIL = 59411,
    ID_STYLE_THUMBNAIL = 59412,
    ID_FILTER_FOLDERS = 32860,
    ID_FILTER_IMAGES = 32861,
    ID_FILTER_OTHERS = 32862,
    ID_FILTER_HIDDEN = 32863,
    ID_SORT_NAME = 61210,
    ID_SORT_SIZE = 61211,
    ID_SORT_TYPE = 61212,
    ID_SORT_DATE = 61213,
    ID_SORT_ASCEND = 61214,
    ID_SORT_DESCEND = 61215,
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
