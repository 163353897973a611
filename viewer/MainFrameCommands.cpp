/*
 * Builds the browser frame's command table once per run: menu text with its '&' and tab-separated
 * key name, an optional toolbar label, and the shortcut keys for each command, followed by the
 * titles of the Style, Filter and Sort menu entries taken from the file list's menu tables. It
 * also gives the id list of each of those drop-downs, in menu order. Every table lives in a
 * function-local static, built on the first call and returned by reference for the rest of the
 * run.
 */
#include "viewer/MainFrameCommands.h"

namespace pelora {

const std::vector<BrowserCommandText>& BrowserCommandTexts() {
    using K = QKeySequence;
    // The lambda runs only once, when the static is first reached; every later call returns the
    // same vector.
    static const std::vector<BrowserCommandText> texts = [] {
        std::vector<BrowserCommandText> texts = {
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
            {ID_LIST_COPY, "&Copy\tCtrl+C", nullptr, {K(Qt::CTRL | Qt::Key_C)}},
            {ID_LIST_CUT, "Cu&t\tCtrl+X", nullptr, {K(Qt::CTRL | Qt::Key_X)}},
            {ID_LIST_PASTE, "&Paste\tCtrl+V", nullptr, {K(Qt::CTRL | Qt::Key_V)}},
            // Shift+Del deletes for good (after its own question).
            {ID_LIST_DELETE,
             "&Delete\tDel",
             nullptr,
             {K(Qt::Key_Delete), K(Qt::SHIFT | Qt::Key_Delete)}},
            {ID_LIST_UNDO, "&Undo\tCtrl+Z", nullptr, {K(Qt::CTRL | Qt::Key_Z)}},
            {ID_LIST_COPY_TO, "Copy &To...\tAlt+C", nullptr, {K(Qt::ALT | Qt::Key_C)}},
            {ID_LIST_MOVE_TO, "&Move To...\tAlt+M", nullptr, {K(Qt::ALT | Qt::Key_M)}},
            {ID_LIST_SELECT_ALL, "Select &All\tCtrl+A", nullptr, {K(Qt::CTRL | Qt::Key_A)}},
            {ID_LIST_SELECT_ALL_FILES,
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
        };
        // The view menus' titles, as the list's context menu has them.
        auto add = [&](const auto& entries) {
            // Entries with id 0 are separators and have no title, so they get no row; the appended
            // rows have no toolbar label and no keys.
            for (const ListMenuEntry& entry : entries)
                if (entry.id != 0) texts.push_back({entry.id, entry.title, nullptr, {}});
        };
        // Rows are appended in Style, Filter, Sort order, after the frame's own commands.
        add(kStyleMenu);
        add(kFilterMenu);
        add(kSortMenu);
        return texts;
    }();
    return texts;
}

namespace {

// Taking the array by reference keeps its length N, so any menu table can be passed. Unlike the
// loop above, this keeps 0 entries, so a separator stays at its place in the returned list.
template <size_t N>
std::vector<int> IdsOf(const ListMenuEntry (&entries)[N]) {
    std::vector<int> ids;
    for (const ListMenuEntry& entry : entries)
        ids.push_back(entry.id);
    return ids;
}

}  // namespace

// Built from kStyleMenu on the first call; FilterMenu and SortMenu below work the same way.
const std::vector<int>& StyleMenu() {
    static const std::vector<int> ids = IdsOf(kStyleMenu);
    return ids;
}

const std::vector<int>& FilterMenu() {
    static const std::vector<int> ids = IdsOf(kFilterMenu);
    return ids;
}

const std::vector<int>& SortMenu() {
    static const std::vector<int> ids = IdsOf(kSortMenu);
    return ids;
}

}  // namespace pelora
