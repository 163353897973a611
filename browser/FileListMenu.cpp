/*
 * Builds the file list's context menu from a ListMenuState snapshot. With rows selected it offers
 * row commands; otherwise it offers selection commands, checkable View Mode, Filter and Sort
 * submenus, and Paste. Each action stores its command id in its data, and CommandOf reads that id
 * back from whichever action was chosen. IsChecked works out every check mark from the state
 * alone, so the menu holds no state of its own.
 */
#include "browser/FileListMenu.h"

#include "browser/FileListCommands.h"

namespace pelora {
namespace {

// The id goes into the action's data rather than its text, so CommandOf can recover it without
// matching titles.
QAction* AddCommand(QMenu* menu, const char* title, int id) {
    QAction* action = menu->addAction(QString::fromUtf8(title));
    action->setData(id);
    return action;
}

void AddChecked(QMenu* menu, const char* title, int id, bool checked) {
    QAction* action = AddCommand(menu, title, id);
    action->setCheckable(true);
    action->setChecked(checked);
}

void AddRowCommands(QMenu* menu, const ListMenuState& state) {
    // Open, Search and Rename appear only when exactly one row is selected, because each acts on a
    // single item.
    const bool single = state.selectedRows == 1;
    if (single) {
        AddCommand(menu, "&Open", ID_LIST_OPEN);
        menu->addSeparator();
        if (state.singleRowIsFolder) {
            AddCommand(menu, "&Search", ID_LIST_SEARCH);
            menu->addSeparator();
        }
    }
    AddCommand(menu, "&Copy", ID_LIST_COPY);
    AddCommand(menu, "Cu&t", ID_LIST_CUT);
    AddCommand(menu, "&Paste", ID_LIST_PASTE)->setEnabled(state.canPaste);
    menu->addSeparator();
    AddCommand(menu, "C&opy To...", ID_LIST_COPY_TO);
    AddCommand(menu, "&Move To...", ID_LIST_MOVE_TO);
    AddCommand(menu, "&Delete", ID_LIST_DELETE);
    menu->addSeparator();
    AddCommand(menu, "Select &All", ID_LIST_SELECT_ALL);
    AddCommand(menu, "Select All &Files", ID_LIST_SELECT_ALL_FILES);
    if (single) {
        menu->addSeparator();
        // Rename is listed but always disabled.
        AddCommand(menu, "&Rename", ID_LIST_RENAME)->setEnabled(false);
    }
}

void AddListCommands(QMenu* menu, const ListMenuState& state) {
    AddCommand(menu, "Select &All", ID_LIST_SELECT_ALL);
    AddCommand(menu, "Select All &Files", ID_LIST_SELECT_ALL_FILES);
    menu->addSeparator();

    auto addMenu = [&](const QString& title, const auto& entries) {
        QMenu* sub = menu->addMenu(title);
        for (const ListMenuEntry& entry : entries) {
            // In the menu tables, an entry with id 0 marks a separator, not a command.
            if (entry.id == 0)
                sub->addSeparator();
            else
                AddChecked(sub, entry.title, entry.id, IsChecked(state, entry.id));
        }
    };
    addMenu(QStringLiteral("View &Mode"), kStyleMenu);
    addMenu(QStringLiteral("&Filter"), kFilterMenu);
    addMenu(QStringLiteral("&Sort"), kSortMenu);

    menu->addSeparator();
    AddCommand(menu, "&Paste", ID_LIST_PASTE)->setEnabled(state.canPaste);
}

}  // namespace

bool IsChecked(const ListMenuState& state, int id) {
    if (const int style = StyleOfCommand(id); style >= 0) return style == state.viewStyle;
    // Filter ids map to bits by their offset from ID_FILTER_FOLDERS. For example,
    // ID_FILTER_FOLDERS + 2 tests bit value 4.
    if (id >= ID_FILTER_FOLDERS && id <= ID_FILTER_HIDDEN)
        return (state.filter & (1 << (id - ID_FILTER_FOLDERS))) != 0;
    // For example, ID_SORT_NAME + 3 is checked when sortColumn is 3.
    if (id >= ID_SORT_NAME && id <= ID_SORT_DATE) return state.sortColumn == id - ID_SORT_NAME;
    if (id == ID_SORT_ASCENDING) return state.sortAscending;
    if (id == ID_SORT_DESCENDING) return !state.sortAscending;
    return false;
}

std::unique_ptr<QMenu> BuildListContextMenu(const ListMenuState& state, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    if (state.selectedRows > 0)
        AddRowCommands(menu.get(), state);
    else
        AddListCommands(menu.get(), state);
    return menu;
}

int CommandOf(const QAction* action) {
    // A null action, such as a dismissed menu, yields 0, the same id the tables use for
    // separators.
    return action ? action->data().toInt() : 0;
}

}  // namespace pelora
