#include "browser/FileListMenu.h"

#include "browser/FileListCommands.h"

namespace pelora {
namespace {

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
    AddCommand(menu, "&Paste", ID_LIST_PASTE);
    menu->addSeparator();
    AddCommand(menu, "C&opy To...", ID_LIST_COPY_TO);
    AddCommand(menu, "&Move To...", ID_LIST_MOVE_TO);
    AddCommand(menu, "&Delete", ID_LIST_DELETE);
    menu->addSeparator();
    AddCommand(menu, "Select &All", ID_LIST_SELECT_ALL);
    AddCommand(menu, "Select All &Files", ID_LIST_SELECT_ALL_FILES);
    if (single) {
        menu->addSeparator();
        AddCommand(menu, "&Rename", ID_LIST_RENAME)->setEnabled(false);
    }
}

void AddListCommands(QMenu* menu, const ListMenuState& state) {
    AddCommand(menu, "Select &All", ID_LIST_SELECT_ALL);
    AddCommand(menu, "Select All &Files", ID_LIST_SELECT_ALL_FILES);
    menu->addSeparator();

    QMenu* styles = menu->addMenu(QStringLiteral("View &Mode"));
    const char* styleTitles[] = {"Large &Icon", "&Detail", "&Small Icon", "&List", "T&humbnail"};
    for (int style : {0, 2, 3, 1, 4})
        AddChecked(styles, styleTitles[style], StyleCommand(style), state.viewStyle == style);

    QMenu* filter = menu->addMenu(QStringLiteral("&Filter"));
    const char* filterTitles[] = {"&Folders", "&Image Files", "&Other Files", "&Hidden Files"};
    for (int bit = 0; bit < 4; ++bit)
        AddChecked(filter, filterTitles[bit], ID_FILTER_FOLDERS + bit,
                   (state.filter & (1 << bit)) != 0);

    QMenu* sort = menu->addMenu(QStringLiteral("&Sort"));
    const char* sortTitles[] = {"By &Name", "By &Size", "By &Type", "By &Date"};
    for (int column = 0; column < 4; ++column)
        AddChecked(sort, sortTitles[column], ID_SORT_NAME + column, state.sortColumn == column);
    sort->addSeparator();
    AddChecked(sort, "&Ascend", ID_SORT_ASCENDING, state.sortAscending);
    AddChecked(sort, "D&escend", ID_SORT_DESCENDING, !state.sortAscending);

    menu->addSeparator();
    AddCommand(menu, "&Paste", ID_LIST_PASTE);
}

}  // namespace

std::unique_ptr<QMenu> BuildListContextMenu(const ListMenuState& state, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    if (state.selectedRows > 0)
        AddRowCommands(menu.get(), state);
    else
        AddListCommands(menu.get(), state);
    return menu;
}

int CommandOf(const QAction* action) {
    return action ? action->data().toInt() : 0;
}

}  // namespace pelora
