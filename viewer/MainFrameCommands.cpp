#include "viewer/MainFrameCommands.h"

namespace pelora {

const std::vector<BrowserCommandText>& BrowserCommandTexts() {
    using K = QKeySequence;
    static const std::vector<BrowserCommandText> texts = {
        {ID_BROWSER_UP, "Folder &Up", "Up", {}},
        {ID_BROWSER_SEARCH, "&Search...\tF3", "Search", {K(Qt::Key_F3)}},
        {ID_BROWSER_FOLDER, "&Folder\tCtrl+F", "Folder", {K(Qt::CTRL | Qt::Key_F)}},
        {ID_BROWSER_STYLE, "St&yle", "Style", {}},
        {ID_BROWSER_FILTER, "Fi&lter", "Filter", {}},
        {ID_BROWSER_SORT, "S&ort", "Sort", {}},
        {ID_HELP, "&Help\tF1", "Help", {K(Qt::Key_F1)}},
        {ID_HOME, "Pelora &Home", nullptr, {}},
        {ID_TIP, "&Tip of the Day", nullptr, {}},
        {ID_ABOUT, "&About Pelora...", nullptr, {}},
        {ID_FILE_ASSOCIATIONS, "File &Associations...", nullptr, {}},
        {ID_EXIT, "E&xit\tAlt+X", nullptr, {K(Qt::ALT | Qt::Key_X)}},
        {ID_EDIT_COPY, "&Copy\tCtrl+C", nullptr, {K(Qt::CTRL | Qt::Key_C)}},
        {ID_EDIT_CUT,
         "Cu&t\tCtrl+X",
         nullptr,
         {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_PASTE, "&Paste\tCtrl+V", nullptr, {K(Qt::CTRL | Qt::Key_V)}},
        {ID_EDIT_DELETE, "&Delete\tDel", nullptr, {K(Qt::Key_Delete)}},
        {ID_EDIT_COPY_TO, "Copy &To...\tAlt+C", nullptr, {K(Qt::ALT | Qt::Key_C)}},
        {ID_EDIT_MOVE_TO, "&Move To...\tAlt+M", nullptr, {K(Qt::ALT | Qt::Key_M)}},
        {ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A", nullptr, {K(Qt::CTRL | Qt::Key_A)}},
        {ID_EDIT_SELECT_ALL_FILES,
         "Select All &Files\tCtrl+Shift+A",
         nullptr,
         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}},
        {ID_BROWSER_STATUS_BAR,
         "&Status Bar\tCtrl+Shift+B",
         nullptr,
         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_B)}},
        {ID_BROWSER_TOOLBAR,
         "&Toolbar\tCtrl+Shift+T",
         nullptr,
         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_T)}},
        {ID_STYLE_LARGE_ICON, "Large &Icon", nullptr, {}},
        {ID_STYLE_DETAIL, "&Detail", nullptr, {}},
        {ID_STYLE_SMALL_ICON, "&Small Icon", nullptr, {}},
        {ID_STYLE_LIST, "&List", nullptr, {}},
        {ID_STYLE_THUMBNAIL, "T&humbnail", nullptr, {}},
        {ID_FILTER_FOLDERS, "&Folders", nullptr, {}},
        {ID_FILTER_IMAGES, "&Image Files", nullptr, {}},
        {ID_FILTER_OTHERS, "&Other Files", nullptr, {}},
        {ID_FILTER_HIDDEN, "&Hidden Files", nullptr, {}},
        {ID_SORT_NAME, "By &Name", nullptr, {}},
        {ID_SORT_SIZE, "By &Size", nullptr, {}},
        {ID_SORT_TYPE, "By &Type", nullptr, {}},
        {ID_SORT_DATE, "By &Date", nullptr, {}},
        {ID_SORT_ASCEND, "&Ascend", nullptr, {}},
        {ID_SORT_DESCEND, "D&escend", nullptr, {}},
    };
    return texts;
}

const std::vector<int>& StyleMenu() {
    static const std::vector<int> ids = {ID_STYLE_LARGE_ICON, ID_STYLE_DETAIL, ID_STYLE_SMALL_ICON,
                                         ID_STYLE_LIST, ID_STYLE_THUMBNAIL};
    return ids;
}

const std::vector<int>& FilterMenu() {
    static const std::vector<int> ids = {ID_FILTER_FOLDERS, ID_FILTER_IMAGES, ID_FILTER_OTHERS,
                                         ID_FILTER_HIDDEN};
    return ids;
}

const std::vector<int>& SortMenu() {
    static const std::vector<int> ids = {
        ID_SORT_NAME, ID_SORT_SIZE, ID_SORT_TYPE, ID_SORT_DATE, 0, ID_SORT_ASCEND, ID_SORT_DESCEND};
    return ids;
}

}  // namespace pelora
