// Command identifiers the file list and its pane handle (the browser's menu
// identifiers), and the view style each style command sets.
#pragma once

namespace pelora {

enum FileListCommand : int {
    ID_LIST_SEARCH = 57348,
    ID_LIST_OPEN = 57601,
    ID_LIST_COPY = 57634,
    ID_LIST_CUT = 57635,
    ID_LIST_PASTE = 57637,
    ID_LIST_SELECT_ALL = 57642,
    ID_LIST_UNDO = 57643,
    ID_LIST_SELECT_ALL_FILES = 32859,
    ID_LIST_COPY_TO = 32788,
    ID_LIST_MOVE_TO = 32789,
    ID_LIST_DELETE = 32790,
    ID_LIST_RENAME = 32795,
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
    ID_SORT_ASCENDING = 61214,
    ID_SORT_DESCENDING = 61215,
};

// The style command of a style code (0..4) and back; -1 for anything else.
[[nodiscard]] constexpr int StyleCommand(int style) {
    constexpr int commands[] = {ID_STYLE_LARGE_ICON, ID_STYLE_DETAIL, ID_STYLE_SMALL_ICON,
                                ID_STYLE_LIST, ID_STYLE_THUMBNAIL};
    return style >= 0 && style < 5 ? commands[style] : -1;
}
[[nodiscard]] constexpr int StyleOfCommand(int id) {
    for (int style = 0; style < 5; ++style)
        if (StyleCommand(style) == id) return style;
    return -1;
}

// The View Mode, Filter and Sort menus, as the browser's drop-downs and the
// list's context menu show them; id 0 is a separator.
struct ListMenuEntry {
    int id;
    const char* title;
};
inline constexpr ListMenuEntry kStyleMenu[] = {
    {ID_STYLE_LARGE_ICON, "Large &Icon"},
    {ID_STYLE_SMALL_ICON, "&Small Icon"},
    {ID_STYLE_LIST, "&List"},
    {ID_STYLE_DETAIL, "&Detail"},
    {ID_STYLE_THUMBNAIL, "T&humbnail"},
};
inline constexpr ListMenuEntry kFilterMenu[] = {
    {ID_FILTER_FOLDERS, "&Folders"},
    {ID_FILTER_IMAGES, "&Image Files"},
    {ID_FILTER_OTHERS, "&Other Files"},
    {ID_FILTER_HIDDEN, "&Hidden Files"},
};
inline constexpr ListMenuEntry kSortMenu[] = {
    {ID_SORT_NAME, "By &Name"},
    {ID_SORT_SIZE, "By &Size"},
    {ID_SORT_TYPE, "By &Type"},
    {ID_SORT_DATE, "By &Date"},
    {0, nullptr},
    {ID_SORT_ASCENDING, "&Ascend"},
    {ID_SORT_DESCENDING, "D&escend"},
};

// Commands that change files: carried out by the file operations, not the list.
[[nodiscard]] constexpr bool IsFileCommand(int id) {
    return id == ID_LIST_COPY || id == ID_LIST_CUT || id == ID_LIST_PASTE ||
           id == ID_LIST_COPY_TO || id == ID_LIST_MOVE_TO || id == ID_LIST_DELETE ||
           id == ID_LIST_RENAME || id == ID_LIST_UNDO;
}

}  // namespace pelora
