/*
 * Builds the file browser's main window: a folder tree over a preview pane on the left, the file
 * list with its address box on the right, and a menu bar and toolbar that share one QAction per
 * command id. Every action's trigger goes to run(), which handles the frame's own commands and
 * hands any other id to the list. After each command, and whenever a drop-down menu opens,
 * updateChecks copies the list's and the panes' state back into the checkable actions. Layout
 * sizes and the shown folder are read at construction and written back on close.
 */
#include "viewer/MainFrame.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "browser/FileCommands.h"
#include "browser/FolderAddressBox.h"
#include "browser/FolderTreeCtrl.h"
#include "browser/LeftBaseWnd.h"
#include "browser/RightBaseWnd.h"
#include "platform/FilePath.h"
#include "platform/Settings.h"
#include "platform/ShellNamespace.h"
#include "resources/Icons.h"
#include "viewer/MainFrameCommands.h"
#include "viewer/PreviewWnd.h"
#include "viewer/ShellCommands.h"
#include "viewer/ViewMessages.h"

namespace pelora {

// Each key falls back to the member's initial value when it is absent. The key names must match
// those in write() exactly.
MainFrameSettings MainFrameSettings::read(const Settings& settings) {
    MainFrameSettings values;
    values.left = settings.readInt("Layout", "mfLeft", values.left);
    values.top = settings.readInt("Layout", "mfTop", values.top);
    values.right = settings.readInt("Layout", "mfRight", values.right);
    values.bottom = settings.readInt("Layout", "mfBottom", values.bottom);
    values.leftWidth = settings.readInt("Layout", "LeftVieWidth", values.leftWidth);
    values.treeHeight = settings.readInt("Layout", "LeftViewHgh", values.treeHeight);
    return values;
}

// Uses the same keys as read() and syncs so the layout reaches storage at once.
void MainFrameSettings::write(Settings& settings) const {
    settings.writeInt("Layout", "mfLeft", left);
    settings.writeInt("Layout", "mfTop", top);
    settings.writeInt("Layout", "mfRight", right);
    settings.writeInt("Layout", "mfBottom", bottom);
    settings.writeInt("Layout", "LeftVieWidth", leftWidth);
    settings.writeInt("Layout", "LeftViewHgh", treeHeight);
    settings.sync();
}

// The order matters: actions must exist before the menus and toolbar look them up by id. The
// status label must exist before connectPanes routes pane status text to it. updateChecks comes
// last because it reads the list, the toolbar and the search state.
CMainFrame::CMainFrame(Settings& settings, ThumbStore& thumbnails, QWidget* parent)
    : QMainWindow(parent), settings_(settings), thumbnails_(thumbnails) {
    setObjectName("MainFrame");
    setWindowTitle("Pelora");
    setWindowIcon(ViewerWindowIcon());
    createActions();
    createPanes();
    createMenus();
    createToolbar();
    status_ = new QLabel(this);
    status_->setObjectName("status");
    statusBar()->addWidget(status_, 1);
    connectPanes();
    updateChecks();
}

CMainFrame::~CMainFrame() = default;

// Returns nullptr for an unknown id, unlike the actions_[id] lookups used inside this class.
QAction* CMainFrame::action(int id) const {
    auto found = actions_.find(id);
    return found != actions_.end() ? found->second : nullptr;
}

QString CMainFrame::statusText() const {
    return status_->text();
}

// The command text's first tab-separated section becomes the label; anything after the tab is
// dropped, because shortcuts come from command.keys instead.
void CMainFrame::createActions() {
    for (const BrowserCommandText& command : BrowserCommandTexts()) {
        QString text = QString::fromUtf8(command.text);
        auto* action = new QAction(text.section('\t', 0, 0), this);
        action->setShortcuts(command.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        if (command.toolbarText != nullptr) action->setIconText(command.toolbarText);
        addAction(action);  // keys work while the menu bar is hidden
        actions_[command.id] = action;
        // Copied out of the loop reference so the lambda keeps the id itself.
        const int id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { run(id); });
    }
    // The three view toggles become checkable; run() and updateChecks keep their checks in step.
    for (int id : {ID_BROWSER_STATUS_BAR, ID_BROWSER_TOOLBAR, ID_BROWSER_FOLDER}) {
        actions_[id]->setCheckable(true);
    }
    // In the style, filter and sort lists, id 0 marks a separator, so only non-zero ids get
    // actions made checkable.
    for (const std::vector<int>* menu : {&StyleMenu(), &FilterMenu(), &SortMenu()})
        for (int id : *menu)
            if (id != 0) actions_[id]->setCheckable(true);
    // The folder tree is what shows at start, so Folder begins checked.
    actions_[ID_BROWSER_FOLDER]->setChecked(true);
}

// The same QAction objects go into both the menu bar and toolbar menus. Refreshing the checks on
// aboutToShow makes the marks match the list's current style, filter and sort.
QMenu* CMainFrame::dropDownMenu(const std::vector<int>& ids, const QString& title) {
    auto* menu = new QMenu(title, this);
    for (int id : ids) {
        if (id == 0) {
            menu->addSeparator();
        } else {
            menu->addAction(actions_[id]);
        }
    }
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateChecks);
    return menu;
}

void CMainFrame::createMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(actions_[ID_EXIT]);
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(actions_[ID_LIST_UNDO]);
    edit->addSeparator();
    for (int id : {ID_LIST_COPY, ID_LIST_CUT, ID_LIST_PASTE, ID_LIST_DELETE})
        edit->addAction(actions_[id]);
    edit->addSeparator();
    edit->addAction(actions_[ID_LIST_COPY_TO]);
    edit->addAction(actions_[ID_LIST_MOVE_TO]);
    edit->addSeparator();
    edit->addAction(actions_[ID_LIST_SELECT_ALL]);
    edit->addAction(actions_[ID_LIST_SELECT_ALL_FILES]);
    QMenu* view = menuBar()->addMenu("&View");
    view->addAction(actions_[ID_BROWSER_TOOLBAR]);
    view->addAction(actions_[ID_BROWSER_STATUS_BAR]);
    view->addSeparator();
    view->addMenu(dropDownMenu(StyleMenu(), "St&yle"));
    view->addMenu(dropDownMenu(FilterMenu(), "Fi&lter"));
    view->addMenu(dropDownMenu(SortMenu(), "S&ort"));
    view->addSeparator();
    view->addAction(actions_[ID_BROWSER_UP]);
    view->addAction(actions_[ID_BROWSER_SEARCH]);
    view->addAction(actions_[ID_BROWSER_FOLDER]);
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->addAction(actions_[ID_FILE_ASSOCIATIONS]);
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(actions_[ID_HELP]);
    help->addAction(actions_[ID_TIP]);
    help->addAction(actions_[ID_HOME]);
    help->addSeparator();
    help->addAction(actions_[ID_ABOUT]);
}

void CMainFrame::createToolbar() {
    toolbar_ = addToolBar("Toolbar");
    toolbar_->setObjectName("Toolbar");
    toolbar_->setMovable(false);
    // Labels to the right of the buttons that carry one.
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto button = [this](int id) {
        QAction* action = actions_[id];
        action->setIcon(BrowserToolbarIcon(id));
        toolbar_->addAction(action);
    };
    // The drop-down buttons open their menu from the arrow; the body does nothing.
    auto dropDown = [this](int id, const std::vector<int>& ids, const QString& title) {
        QAction* action = actions_[id];
        action->setIcon(BrowserToolbarIcon(id));
        action->setMenu(dropDownMenu(ids, title));
        toolbar_->addAction(action);
        if (auto* tool = qobject_cast<QToolButton*>(toolbar_->widgetForAction(action)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
    };
    button(ID_BROWSER_UP);
    toolbar_->addSeparator();
    button(ID_BROWSER_SEARCH);
    button(ID_BROWSER_FOLDER);
    toolbar_->addSeparator();
    dropDown(ID_BROWSER_STYLE, StyleMenu(), "Style");
    toolbar_->addSeparator();
    dropDown(ID_BROWSER_FILTER, FilterMenu(), "Filter");
    toolbar_->addSeparator();
    dropDown(ID_BROWSER_SORT, SortMenu(), "Sort");
    toolbar_->addSeparator();
    button(ID_HELP);
}

// The stored left width is clamped to at least 50 and the right column to at least 100. For
// example, a width of 800 with leftWidth 200 gives {200, 600}. The tree height itself is not
// clamped; only the preview below it gets at least 40.
void CMainFrame::createPanes() {
    MainFrameSettings stored = MainFrameSettings::read(settings_);
    columns_ = new QSplitter(Qt::Horizontal, this);
    columns_->setObjectName("columns");
    leftRows_ = new QSplitter(Qt::Vertical, columns_);
    leftRows_->setObjectName("leftRows");
    tree_ = new CLeftBaseWnd(leftRows_);
    preview_ = new CPreviewWnd(leftRows_);
    list_ = new CRightBaseWnd(thumbnails_, settings_, columns_);
    // The address box lives inside the list pane's address strip, not in the frame's own layout.
    address_ = new FolderAddressBox(list_->addressStrip());
    list_->addressStrip()->layout()->addWidget(address_);
    columns_->setChildrenCollapsible(false);
    tree_->setMinimumWidth(50);
    columns_->setSizes({std::max(stored.leftWidth, 50), std::max(width() - stored.leftWidth, 100)});
    leftRows_->setSizes({stored.treeHeight, std::max(height() - stored.treeHeight, 40)});
    setCentralWidget(columns_);
}

void CMainFrame::connectPanes() {
    // The tree's selection drives the list and the address box; the list and
    // the address box navigate through the tree.
    connect(tree_, &CLeftBaseWnd::folderSelected, this, [this](const std::string& id) {
        list_->showFolder(id);
        address_->showFolder(id);
    });
    connect(list_, &CRightBaseWnd::folderEntered, tree_, &CLeftBaseWnd::goToFolder);
    connect(address_, &FolderAddressBox::navigateRequested, tree_, &CLeftBaseWnd::goToFolder);
    connect(list_, &CRightBaseWnd::openImages, this, &CMainFrame::openImages);
    connect(list_, &CRightBaseWnd::statusText, status_, &QLabel::setText);
    connect(tree_->tree(), &FolderTreeCtrl::filesDropped, list_, &CRightBaseWnd::transferFiles);
    // Paste while the clipboard holds files; Undo while there is one.
    auto updateEdit = [this] {
        actions_[ID_LIST_PASTE]->setEnabled(FileCommands::canPaste());
        actions_[ID_LIST_UNDO]->setEnabled(list_->operations().canUndo());
        actions_[ID_LIST_UNDO]->setText(list_->operations().canUndo()
                                            ? "&" + list_->operations().undoText()
                                            : QStringLiteral("&Undo"));
    };
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, updateEdit);
    connect(&list_->operations(), &FileOperation::undoChanged, this, updateEdit);
    // Run once now so Paste and Undo start in the right state before any signal fires.
    updateEdit();
    connect(list_, &CRightBaseWnd::previewRequested, preview_, &CPreviewWnd::showFile);
    // Search: the form finds, the right pane shows the results.
    connect(list_, &CRightBaseWnd::searchRequested, this,
            [this](const std::string& id) { showSearch(id); });
    connect(tree_, &CLeftBaseWnd::searchStarted, list_, &CRightBaseWnd::beginSearchResults);
    connect(tree_, &CLeftBaseWnd::searchFound, list_, &CRightBaseWnd::addSearchResults);
    connect(tree_, &CLeftBaseWnd::statusText, status_, &QLabel::setText);
}

// The list switches to search results first; the form is shown last so it keeps the focus.
void CMainFrame::showSearch(const std::string& folderId) {
    list_->showSearchList();
    tree_->showSearchForm(folderId);  // last: the form takes the focus
    updateChecks();
}

// Reverses showSearch: the tree comes back and the list returns to folder contents.
void CMainFrame::showFolders() {
    tree_->showTree();
    list_->showFolderList();
    updateChecks();
}

bool CMainFrame::searchShown() const {
    return tree_->searchFormShown();
}

void CMainFrame::goToFolder(const std::string& folder) {
    tree_->goToFolder(folder);
}

void CMainFrame::selectFile(const std::string& path) {
    list_->selectFile(path);
}

// Search acts only while the tree shows, and Folder only while the form shows, so together they
// work as a two-way switch. Every id not listed goes to the list pane. Every path then ends in
// updateChecks.
void CMainFrame::run(int id) {
    switch (id) {
        case ID_BROWSER_UP:
            tree_->folderUp();
            break;
        case ID_BROWSER_SEARCH:
            if (!searchShown()) showSearch();
            break;
        case ID_BROWSER_FOLDER:
            if (searchShown()) showFolders();
            break;
        case ID_BROWSER_STYLE:
        case ID_BROWSER_FILTER:
        case ID_BROWSER_SORT:
            break;  // the button's body; its arrow opens the menu
        case ID_HELP:
            OpenHelp(this);
            break;
        case ID_HOME:
            OpenHome();
            break;
        case ID_TIP:
            // The stored tip value (default 1) goes into the dialog, and whatever the dialog
            // returns is stored for next time.
            settings_.writeInt("Info", "tip",
                               ShowTipOfTheDay(this, settings_.readInt("Info", "tip", 1)));
            break;
        case ID_ABOUT:
            ShowAbout(this);
            break;
        case ID_FILE_ASSOCIATIONS:
            RunFileAssociations(this);
            break;
        case ID_EXIT:
            close();
            break;
        case ID_BROWSER_STATUS_BAR:
            statusBar()->setVisible(!statusBar()->isVisible());
            break;
        case ID_BROWSER_TOOLBAR:
            toolbar_->setVisible(!toolbar_->isVisible());
            break;
        default:
            list_->execute(id);
            break;
    }
    updateChecks();
}

// Uses isHidden rather than isVisible, so the checks are right even before the window is first
// shown, when isVisible is still false. A toolbar not yet created counts as shown.
void CMainFrame::updateChecks() {
    for (const std::vector<int>* menu : {&StyleMenu(), &FilterMenu(), &SortMenu()})
        for (int id : *menu)
            if (id != 0) actions_[id]->setChecked(list_->isChecked(id));
    actions_[ID_BROWSER_STATUS_BAR]->setChecked(!statusBar()->isHidden());
    actions_[ID_BROWSER_TOOLBAR]->setChecked(toolbar_ == nullptr || !toolbar_->isHidden());
    actions_[ID_BROWSER_FOLDER]->setChecked(!searchShown());
}

// Settings are saved before the base class handles the close; the closing signal is emitted after
// it.
void CMainFrame::closeEvent(QCloseEvent* event) {
    saveSettings();
    QMainWindow::closeEvent(event);
    emit closing();
}

// Right and bottom are stored as the left or top edge plus the size, which gives an exclusive
// edge. For example, left 100 with width 800 stores right as 900. geometry() excludes the window
// frame.
void CMainFrame::saveSettings() {
    MainFrameSettings values;
    QRect frame = geometry();
    values.left = frame.left();
    values.top = frame.top();
    values.right = frame.left() + frame.width();
    values.bottom = frame.top() + frame.height();
    // value(0, …) keeps the default if the splitter reports no panes.
    values.leftWidth = columns_->sizes().value(0, values.leftWidth);
    values.treeHeight = leftRows_->sizes().value(0, values.treeHeight);
    values.write(settings_);
    // The folder shown, for the next start; a virtual folder leaves it empty.
    const std::string folder = list_->currentFolder();
    // Stored as the display form of the path; a virtual folder is written as an empty string.
    settings_.writeString("Info", "bfolder",
                          shell::IsVirtual(folder) ? QString() : DisplayPath(folder));
    // Synced again because write() synced before this value was added.
    settings_.sync();
}

}  // namespace pelora
