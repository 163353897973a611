/*
 * The main viewer window: it puts menus, a toolbar, a status bar and an optional filestrip dock
 * around a central image view, connects each command action to its handler, and keeps the actions'
 * enabled and checked states in step with the list, the document and the view. A selection in
 * list_ reaches the frame through currentItemShown and goes on to the view; a WM_VIEW_UPDATED
 * event then refreshes the status panes, the title and the command states. Closing and the way
 * back to the browser wait until list_ is idle: otherwise thumbnail making is stopped, and
 * stripPassFinished later replays the held action as a queued call. Settings are read in the
 * constructor and written on close.
 */
#include "viewer/ViewFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <sys/stat.h>

#include "browser/FileStripWnd.h"
#include "browser/ThumbStore.h"
#include "controls/DockBar.h"
#include "controls/ElidedLabel.h"
#include "dialogs/PondelInterface.h"
#include "platform/DesktopWallpaper.h"
#include "platform/FilePath.h"
#include "platform/OutsideLibrary.h"
#include "platform/Settings.h"
#include "resources/Icons.h"
#include "viewer/CaptureCommand.h"
#include "viewer/CaptureOptionsDialog.h"
#include "viewer/EditCommands.h"
#include "viewer/ImageView.h"
#include "viewer/MainFrameCommands.h"
#include "viewer/PondelCalls.h"
#include "viewer/PrintCommand.h"
#include "viewer/ShellCommands.h"
#include "viewer/StatusText.h"
#include "viewer/ViewMessages.h"
#include "viewer/WallpaperCommand.h"

namespace pelora {

// No store given: the delegated constructor makes one of its own.
CViewFrame::CViewFrame(Settings& settings, QWidget* parent)
    : CViewFrame(settings, nullptr, parent) {}

CViewFrame::CViewFrame(Settings& settings, ThumbStore& thumbs, QWidget* parent)
    : CViewFrame(settings, &thumbs, parent) {}

// The shared constructor; the two public ones differ only in whether a ThumbStore is passed.
CViewFrame::CViewFrame(Settings& settings, ThumbStore* thumbs, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      view_(new CImageView(document_, &list_, this)),
      actions_(this) {
    setWindowIcon(ViewerWindowIcon());
    setWindowTitle(ViewerTitle({}));
    ViewFrameSettings stored = ViewFrameSettings::read(settings_);
    view_->setZoomMode(stored.showMode);
    dockShowing_ = stored.dockShowing;
    setCentralWidget(view_);
    // Wheel events on the view come to eventFilter first, so the wheel steps through images
    // instead of scrolling.
    view_->installEventFilter(this);  // the wheel steps through the images
    list_.addListener(this);
    createMenus();
    createToolbar();
    createStatusBar();
    // Settled before createStripBar below, which hands *thumbs_ to the strip; with no store
    // passed, ownThumbs_ holds it and thumbs_ points at it in either case.
    thumbs_ = thumbs;
    if (thumbs_ == nullptr) {
        ownThumbs_ = std::make_unique<ThumbStore>();
        thumbs_ = ownThumbs_.get();
    }
    if (dockShowing_ != 0) createStripBar();
    connectCommands();
    // Keys work while menu bar and toolbar are hidden in full screen.
    for (const auto& [id, action] : actions_.all())
        addAction(action);
    // After createToolbar, since the states read toolbar_'s button style.
    updateCommandStates();
    view_->setFocus();
}

namespace {

// Shared by the Wallpaper submenu, the toolbar drop-down and the handler loop in connectCommands;
// only the first three need a picture in updateCommandStates.
const std::vector<int> kWallpaperIds = {ID_WALLPAPER_CENTERED, ID_WALLPAPER_TILED,
                                        ID_WALLPAPER_STRETCH, ID_WALLPAPER_RESTORE,
                                        ID_WALLPAPER_CLEAR};
const std::vector<int> kCaptureIds = {ID_CAPTURE_FULL_SCREEN, ID_CAPTURE_SELECT, ID_CAPTURE_WINDOW,
                                      ID_CAPTURE_DEFINITE_AREA, ID_CAPTURE_OPTIONS};

}  // namespace

// Runs before the members are destroyed, so the strip is gone while the list and the store it uses
// still exist.
CViewFrame::~CViewFrame() {
    // The strip listens to the list and its worker uses the database: it
    // goes before either.
    delete stripBar_;
    list_.removeListener(this);
}

// Called by list_ as a listener when its current item changes; the view loads and shows it.
void CViewFrame::currentItemShown(const std::string& path, uint16_t formatCode) {
    view_->showItem(path, formatCode);
}

// Builds any submenu from action ids, not only zoom ones. The actions are shared, so enabling or
// checking one updates every menu and button that shows it.
QMenu* CViewFrame::createZoomToMenu(const std::vector<int>& ids, const QString& title) {
    auto* menu = new QMenu(title, this);
    for (int id : ids)
        menu->addAction(actions_[id]);
    return menu;
}

void CViewFrame::createMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(actions_[ID_FILE_OPEN]);
    file->addAction(actions_[ID_SAVE_AS_JPG]);
    file->addAction(actions_[ID_FILE_PRINT]);
    file->addSeparator();
    file->addAction(actions_[ID_VIEWER_CLOSE]);
    file->addAction(actions_[ID_APP_EXIT]);

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(actions_[ID_COPY_TO]);
    edit->addAction(actions_[ID_MOVE_TO]);
    edit->addAction(actions_[ID_DELETE]);
    edit->addAction(actions_[ID_RENAME]);

    QMenu* view = menuBar()->addMenu("&View");
    view->addAction(actions_[ID_VIEW_TOOLBAR]);
    view->addAction(actions_[ID_TOOLBAR_TEXT]);
    view->addAction(actions_[ID_VIEW_STATUS_BAR]);
    view->addAction(actions_[ID_FILESTRIP_THUMB]);
    view->addSeparator();
    view->addAction(actions_[ID_FULL_SCREEN]);
    view->addAction(actions_[ID_DISPLAY_EFFECT]);
    view->addAction(actions_[ID_DISPLAY_GENERAL]);
    view->addSeparator();
    view->addMenu(createZoomToMenu(
        {ID_IMAGE_PREVIOUS, ID_IMAGE_NEXT, ID_IMAGE_FIRST, ID_IMAGE_LAST}, "&Image"));

    QMenu* zoom = menuBar()->addMenu("&Zoom");
    zoom->addAction(actions_[ID_ZOOM_IN]);
    zoom->addAction(actions_[ID_ZOOM_OUT]);
    zoom->addSeparator();
    zoom->addAction(actions_[ID_ZOOM_ACTUAL]);
    zoom->addAction(actions_[ID_ZOOM_BEST_FIT]);
    zoom->addAction(actions_[ID_ZOOM_LOCK]);
    zoom->addSeparator();
    zoom->addMenu(createZoomToMenu({ID_ZOOM_10, ID_ZOOM_20, ID_ZOOM_40, ID_ZOOM_60, ID_ZOOM_140,
                                    ID_ZOOM_180, ID_ZOOM_260, ID_ZOOM_420},
                                   "Zoom &To"));

    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->addAction(actions_[ID_SLIDE_SET]);
    tools->addAction(actions_[ID_SLIDE_SHOW]);
    tools->addSeparator();
    tools->addAction(actions_[ID_ROTATE_FLIP]);
    tools->addAction(actions_[ID_RESIZE]);
    tools->addAction(actions_[ID_ADJUST_COLOR]);
    tools->addMenu(createZoomToMenu(kWallpaperIds, "&Wallpaper"));
    tools->addSeparator();
    tools->addAction(actions_[ID_FILE_ASSOCIATIONS]);

    menuBar()->addMenu(createZoomToMenu(kCaptureIds, "&Capture"));

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(actions_[ID_HELP]);
    help->addAction(actions_[ID_HOME]);
    help->addAction(actions_[ID_TIP]);
    help->addSeparator();
    help->addAction(actions_[ID_APP_ABOUT]);

    // The view's right-click menu reuses the same actions as the menu bar.
    contextMenu_ = new QMenu(this);
    contextMenu_->addAction(actions_[ID_IMAGE_PREVIOUS]);
    contextMenu_->addAction(actions_[ID_IMAGE_NEXT]);
    contextMenu_->addSeparator();
    contextMenu_->addAction(actions_[ID_ZOOM_ACTUAL]);
    contextMenu_->addAction(actions_[ID_ZOOM_BEST_FIT]);
    contextMenu_->addAction(actions_[ID_ZOOM_LOCK]);
    contextMenu_->addSeparator();
    contextMenu_->addAction(actions_[ID_SLIDE_SHOW]);
    contextMenu_->addAction(actions_[ID_FULL_SCREEN]);
    contextMenu_->addAction(actions_[ID_DISPLAY_EFFECT]);
    contextMenu_->addAction(actions_[ID_DISPLAY_GENERAL]);
    contextMenu_->addSeparator();
    contextMenu_->addAction(actions_[ID_COPY_TO]);
    contextMenu_->addAction(actions_[ID_MOVE_TO]);
    contextMenu_->addAction(actions_[ID_DELETE]);
    contextMenu_->addAction(actions_[ID_RENAME]);
    contextMenu_->addSeparator();
    contextMenu_->addAction(actions_[ID_FILE_PRINT]);
    view_->setContextMenu(contextMenu_);
    // States are refreshed just before each menu opens, so entries reflect the list and view at
    // that moment.
    for (QMenu* menu : {file, edit, view, zoom, tools, contextMenu_})
        connect(menu, &QMenu::aboutToShow, this, &CViewFrame::updateCommandStates);
}

void CViewFrame::createToolbar() {
    toolbar_ = addToolBar("Toolbar");
    toolbar_->setObjectName("ViewerToolbar");
    toolbar_->setMovable(false);
    // Returns the button Qt made for the action, so a menu and popup mode can be set on it.
    auto addButton = [this](int id) {
        QAction* action = actions_[id];
        action->setIcon(ToolbarIcon(id));
        toolbar_->addAction(action);
        return qobject_cast<QToolButton*>(toolbar_->widgetForAction(action));
    };
    auto addDropDown = [&](int id, QMenu* menu, QToolButton::ToolButtonPopupMode mode) {
        QToolButton* button = addButton(id);
        button->setMenu(menu);
        button->setPopupMode(mode);
    };
    addButton(ID_FILE_OPEN);
    // The Save As drop-down lists the formats; the button itself saves a JPG.
    auto* formats = new QMenu("Save As", this);
    // The JPG entry is a new action that triggers the shared JPG action, so both paths run the
    // single handler connected in connectCommands.
    for (const SaveFormat& format : SaveFormats()) {
        if (format.commandId == ID_SAVE_AS_JPG) {
            connect(formats->addAction(format.menuText), &QAction::triggered,
                    actions_[ID_SAVE_AS_JPG], &QAction::trigger);
        } else {
            formats->addAction(actions_[format.commandId]);
        }
    }
    // MenuButtonPopup: a click on the button runs its action, the arrow opens the menu.
    addDropDown(ID_SAVE_AS_JPG, formats, QToolButton::MenuButtonPopup);
    toolbar_->addSeparator();
    addButton(ID_IMAGE_PREVIOUS);
    addButton(ID_IMAGE_NEXT);
    addButton(ID_SLIDE_SHOW);
    toolbar_->addSeparator();
    addDropDown(ID_ZOOM_IN,
                createZoomToMenu({ID_ZOOM_140, ID_ZOOM_180, ID_ZOOM_260, ID_ZOOM_420}, "Zoom In"),
                QToolButton::MenuButtonPopup);
    addDropDown(ID_ZOOM_OUT,
                createZoomToMenu({ID_ZOOM_60, ID_ZOOM_40, ID_ZOOM_20, ID_ZOOM_10}, "Zoom Out"),
                QToolButton::MenuButtonPopup);
    zoomMenu_ = createZoomToMenu({ID_ZOOM_ACTUAL, ID_ZOOM_BEST_FIT, ID_ZOOM_LOCK}, "Zoom");
    // While this menu is open the lock entry shows the current percent, e.g. "Zoom lock(150%)" at
    // 150; the %c with '%' prints the percent sign.
    connect(zoomMenu_, &QMenu::aboutToShow, this, [this] {
        updateCommandStates();
        actions_[ID_ZOOM_LOCK]->setText(
            QString::asprintf("Zoom &lock(%d%c)", view_->zoom().percent(), '%'));
    });
    // Restores the usual text, so the Zoom menu and context menu show it.
    connect(zoomMenu_, &QMenu::aboutToHide, this,
            [this] { actions_[ID_ZOOM_LOCK]->setText("Zoom &Lock\tNumPad *"); });
    // InstantPopup: the whole button opens the menu.
    addDropDown(ID_ZOOM, zoomMenu_, QToolButton::InstantPopup);
    toolbar_->addSeparator();
    addDropDown(ID_WALLPAPER_CENTERED, createZoomToMenu(kWallpaperIds, "Wallpaper"),
                QToolButton::MenuButtonPopup);
    addDropDown(ID_CAPTURE, createZoomToMenu(kCaptureIds, "Capture"), QToolButton::InstantPopup);
    toolbar_->addSeparator();
    addButton(ID_COPY_TO);
    addButton(ID_MOVE_TO);
    addButton(ID_DELETE);
    toolbar_->addSeparator();
    addButton(ID_HELP);
    // Text under icons by default, with the menu check set to match.
    setToolbarText(true);
}

void CViewFrame::createStatusBar() {
    // The path pane takes what the others leave and elides in the middle,
    // so no pane is cut off at any window width.
    for (size_t pane = 0; pane < panes_.size(); ++pane) {
        // Pane 1 is the elided label and takes the stretch factor 1; all other panes keep their
        // natural width.
        panes_[pane] = pane == 1 ? new CElidedLabel(this) : new QLabel(this);
        panes_[pane]->setObjectName(QString("pane%1").arg(pane));
        statusBar()->addWidget(panes_[pane], pane == 1 ? 1 : 0);
    }
}

void CViewFrame::connectCommands() {
    // Generic helper: handlers taking a bool receive the action's checked state from
    // triggered(bool); Qt drops the argument for handlers taking none.
    auto on = [this](int id, auto handler) {
        connect(actions_[id], &QAction::triggered, this, handler);
    };
    on(ID_FILE_OPEN, [this] { showOpenDialog(); });
    on(ID_VIEWER_CLOSE, [this] { close(); });
    on(ID_APP_EXIT, [] { QApplication::closeAllWindows(); });
    on(ID_APP_ABOUT, [this] { ShowAbout(this); });
    on(ID_HELP, [this] { OpenHelp(this); });
    on(ID_HOME, [] { OpenHome(); });
    // The tip dialog returns the value to store back as "tip", starting from 1 when unset.
    on(ID_TIP, [this] {
        settings_.writeInt("Info", "tip",
                           ShowTipOfTheDay(this, settings_.readInt("Info", "tip", 1)));
    });
    on(ID_FILE_ASSOCIATIONS, [this] { RunFileAssociations(this); });
    on(ID_COPY_TO, [this] { view_->transferCurrent(TransferKind::Copy); });
    on(ID_MOVE_TO, [this] { view_->transferCurrent(TransferKind::Move); });
    on(ID_DELETE, [this] { view_->deleteCurrent(); });
    // The flag is kept so leaving full screen restores the toolbar as the user last set it.
    on(ID_VIEW_TOOLBAR, [this](bool on) {
        toolbarVisible_ = on;
        toolbar_->setVisible(on);
    });
    on(ID_TOOLBAR_TEXT, [this](bool on) { setToolbarText(on); });
    on(ID_VIEW_STATUS_BAR, [this](bool on) {
        statusBarVisible_ = on;
        statusBar()->setVisible(on);
    });
    on(ID_FILESTRIP_THUMB, [this] { toggleStrip(); });
    on(ID_FULL_SCREEN, [this] { toggleFullScreen(); });
    on(ID_SLIDE_SHOW, [this] { startStopSlideShow(); });
    on(ID_RENAME, [this] { RenameCommand({this, list_, document_}, ProgramFolder()); });
    on(ID_SLIDE_SET, [this] {
        // The slide show is only started or stopped when the settings dialog ends with OK.
        if (AskSlideSettings(ProgramFolder(), this) == pondel::kEndOk) startStopSlideShow();
    });
    on(ID_DISPLAY_GENERAL, [this] {
        view_->setDisplayMode(DISPLAY_GENERAL);
        updateCommandStates();
    });
    on(ID_DISPLAY_EFFECT, [this] {
        view_->setDisplayMode(DISPLAY_EFFECT);
        updateCommandStates();
    });
    // Signals from the view: slide-show changes, requests for full screen, the browser, opening a
    // path and timed status messages (4000 ms).
    connect(view_, &CImageView::slideShowStateChanged, this, &CViewFrame::updateCommandStates);
    connect(view_, &CImageView::fullScreenToggleRequested, this, &CViewFrame::toggleFullScreen);
    connect(view_, &CImageView::doubleClicked, this, &CViewFrame::backToBrowser);
    connect(view_, &CImageView::openRequested, this,
            [this](const std::string& path) { openFile(path); });
    connect(view_, &CImageView::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text, 4000); });
    for (const SaveFormat& format : SaveFormats())
        on(format.commandId, [this, id = format.commandId] { saveAs(id); });
    for (int id : kWallpaperIds)
        on(id, [this, id] { wallpaperCommand(id); });
    on(ID_ROTATE_FLIP, [this] { RotateFlipCommand({this, list_, document_}, ProgramFolder()); });
    on(ID_RESIZE, [this] { ResizeCommand({this, list_, document_}); });
    on(ID_FILE_PRINT, [this] {
        PrintCommand({this, view_, document_, settings_}, ProgramFolder());
    });
    on(ID_ADJUST_COLOR, [this] { view_->adjustColour(); });
    on(ID_CAPTURE_FULL_SCREEN, [this] { capture(CaptureMode::Screen); });
    on(ID_CAPTURE_SELECT, [this] { capture(CaptureMode::Select); });
    on(ID_CAPTURE_WINDOW, [this] { capture(CaptureMode::Object); });
    on(ID_CAPTURE_DEFINITE_AREA, [this] { capture(CaptureMode::DefiniteArea); });
    on(ID_CAPTURE_OPTIONS, [this] {
        CCaptureOptionsDlg dialog(settings_, this);
        dialog.exec();
    });
    on(ID_IMAGE_FIRST, [this] { view_->first(); });
    on(ID_IMAGE_PREVIOUS, [this] { view_->previous(); });
    on(ID_IMAGE_NEXT, [this] { view_->next(); });
    on(ID_IMAGE_LAST, [this] { view_->last(); });
    on(ID_ZOOM_IN, [this] { view_->zoomIn(); });
    on(ID_ZOOM_OUT, [this] { view_->zoomOut(); });
    on(ID_ZOOM_ACTUAL, [this] { view_->actualSize(); });
    on(ID_ZOOM_BEST_FIT, [this] { view_->bestFit(); });
    on(ID_ZOOM_LOCK, [this] { view_->zoomLock(); });
    for (int id : {ID_ZOOM_10, ID_ZOOM_20, ID_ZOOM_40, ID_ZOOM_60, ID_ZOOM_140, ID_ZOOM_180,
                   ID_ZOOM_260, ID_ZOOM_420}) {
        // FixedZoomPercent turns the command id into the percent passed to zoomTo.
        on(id, [this, id] { view_->zoomTo(FixedZoomPercent(id)); });
    }
    // Connected after the handlers above, so Qt calls these after the zoom has changed and the
    // checks show the new mode.
    for (QAction* action : {actions_[ID_ZOOM_ACTUAL], actions_[ID_ZOOM_BEST_FIT],
                            actions_[ID_ZOOM_LOCK], actions_[ID_ZOOM_IN], actions_[ID_ZOOM_OUT]})
        connect(action, &QAction::triggered, this, &CViewFrame::updateCommandStates);
}

void CViewFrame::startStopSlideShow() {
    // The settings are read after the sync, so values the dialog stored are seen.
    settings_.sync();  // the Slide Show Setting dialog may have written the values
    view_->toggleSlideShow(SlideShowSettings::read(settings_));
    updateCommandStates();
}

void CViewFrame::updateCommandStates() {
    // Navigation wraps around, so it is offered whenever there is an image.
    bool hasItem = list_.position() >= 1;
    for (int id : {ID_IMAGE_PREVIOUS, ID_IMAGE_NEXT, ID_IMAGE_FIRST, ID_IMAGE_LAST, ID_DELETE,
                   ID_COPY_TO, ID_MOVE_TO, ID_ROTATE_FLIP, ID_RENAME})
        actions_[id]->setEnabled(hasItem);
    // Save As and the wallpaper take the picture shown.
    const bool hasPicture = document_.record() != nullptr;
    for (const SaveFormat& format : SaveFormats())
        actions_[format.commandId]->setEnabled(hasPicture);
    for (int id : {ID_WALLPAPER_CENTERED, ID_WALLPAPER_TILED, ID_WALLPAPER_STRETCH})
        actions_[id]->setEnabled(hasPicture);
    // Same condition as hasPicture.
    for (int id : {ID_RESIZE, ID_ADJUST_COLOR, ID_FILE_PRINT})
        actions_[id]->setEnabled(document_.record() != nullptr);
    int mode = view_->zoom().mode();
    actions_[ID_ZOOM_ACTUAL]->setChecked(mode == ZOOM_ACTUAL);
    actions_[ID_ZOOM_BEST_FIT]->setChecked(mode == ZOOM_BEST_FIT);
    actions_[ID_ZOOM_LOCK]->setChecked(mode == ZOOM_LOCK);
    actions_[ID_VIEW_TOOLBAR]->setChecked(toolbarVisible_);
    actions_[ID_TOOLBAR_TEXT]->setChecked(toolbar_->toolButtonStyle() ==
                                          Qt::ToolButtonTextUnderIcon);
    actions_[ID_VIEW_STATUS_BAR]->setChecked(statusBarVisible_);
    actions_[ID_FILESTRIP_THUMB]->setChecked(dockShowing_ != 0);
    actions_[ID_FULL_SCREEN]->setChecked(view_->fullScreen());
    actions_[ID_SLIDE_SHOW]->setEnabled(list_.hasImages());
    actions_[ID_SLIDE_SHOW]->setChecked(view_->slideShowRunning());
    // Both display modes are offered only in full screen; their checks follow the view's mode.
    actions_[ID_DISPLAY_GENERAL]->setEnabled(view_->fullScreen());
    actions_[ID_DISPLAY_EFFECT]->setEnabled(view_->fullScreen());
    actions_[ID_DISPLAY_GENERAL]->setChecked(view_->displayMode() == DISPLAY_GENERAL);
    actions_[ID_DISPLAY_EFFECT]->setChecked(view_->displayMode() == DISPLAY_EFFECT);
}

void CViewFrame::setToolbarText(bool on) {
    toolbar_->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    actions_[ID_TOOLBAR_TEXT]->setChecked(on);
}

// The view's custom update message: status and command states are refreshed and the event is
// consumed.
bool CViewFrame::event(QEvent* event) {
    if (event->type() == EventType(WM_VIEW_UPDATED)) {
        refreshStatus();
        return true;
    }
    return QMainWindow::event(event);
}

void CViewFrame::refreshStatus() {
    // The texts come from the list, the shown item and the zoom percent, one per pane, in pane
    // order.
    std::array<QString, 6> texts = StatusPaneTexts(list_, view_->shown(), view_->zoom().percent());
    for (size_t pane = 0; pane < panes_.size(); ++pane) {
        // An elided label keeps the full text apart from what it draws, so it gets setFullText.
        if (auto* elided = dynamic_cast<CElidedLabel*>(panes_[pane])) {
            elided->setFullText(texts[pane]);
        } else {
            panes_[pane]->setText(texts[pane]);
        }
    }
    setWindowTitle(ViewerTitle(view_->shown().path));
    updateCommandStates();
}

// Out-of-range panes give an empty string; an elided pane gives its full, not its shortened, text.
QString CViewFrame::statusPaneText(int pane) const {
    if (pane < 0 || pane >= int(panes_.size())) return {};
    if (auto* elided = dynamic_cast<CElidedLabel*>(panes_[size_t(pane)])) return elided->fullText();
    return panes_[size_t(pane)]->text();
}

void CViewFrame::openFile(const QString& path) {
    openFile(PathBytes(path));
}

void CViewFrame::openFile(const std::string& path) {
    // A failed stat leaves exists false, which is treated as missing in the notice below.
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        // A folder: its first image.
        list_.buildFromFile(path + "/");
        if (list_.count() >= 1) {
            list_.select(1);
        } else {
            view_->showItem(std::string(), 0);
            view_->setNotice(QString("There are no images in %1.").arg(DisplayPath(path)));
        }
        return;
    }
    // position() >= 1 afterwards means the file itself is in the list and becomes current.
    list_.buildFromFile(path);
    if (list_.position() >= 1) {
        list_.select(list_.position());
        return;
    }
    // Not an image, or not there: the images of its folder, and why.
    if (list_.count() >= 1) {
        list_.select(1);
    } else {
        view_->showItem(std::string(), 0);
    }
    const QString name = QFileInfo(DisplayPath(path)).fileName();
    view_->setNotice(exists ? QString("%1 is not an image file.").arg(name)
                            : QString("%1 does not exist.").arg(name));
}

void CViewFrame::showOpenDialog() {
    QFileDialog dialog(this, "Open");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QtNameFilters(kOpenFilter));
    QString current = view_->shown().path;
    // The dialog opens in the folder of the picture shown, if any.
    if (!current.isEmpty()) dialog.setDirectory(QFileInfo(current).absolutePath());
    // A cancelled dialog or no selection does nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    openFile(dialog.selectedFiles().first());
}

void CViewFrame::saveAs(int id) {
    const SaveFormat* format = SaveFormatOf(id);
    // An id with no save format is ignored.
    if (format == nullptr) return;
    // The current display width and height go with the document to the save.
    RunSaveAs(document_, view_->zoom().displayWidth(), view_->zoom().displayHeight(), *format,
              saveAsHooks_, this);
}

// Lets another DesktopWallpaper replace the one wallpaperCommand would otherwise create on first
// use.
void CViewFrame::setDesktopWallpaper(std::unique_ptr<DesktopWallpaper> wallpaper) {
    wallpaper_ = std::move(wallpaper);
}

void CViewFrame::wallpaperCommand(int id) {
    if (!wallpaper_) {
        wallpaper_ = std::make_unique<DesktopWallpaper>(settings_, SystemDesktopBackend(settings_),
                                                        StandardWallpaperFiles());
    }
    RunWallpaperCommand(id, *wallpaper_, document_, view_->zoom().displayWidth(),
                        view_->zoom().displayHeight(),
                        [this](const QString& text) { saveAsHooks_.notify(this, text); });
}

// The capture gets callbacks to open the captured file in this viewer and to show notices through
// saveAsHooks_.
void CViewFrame::capture(CaptureMode mode) {
    const CaptureTarget target{
        this, settings_, [this](const std::string& path) { openFile(path); },
        [this](QWidget* parent, const QString& text) { saveAsHooks_.notify(parent, text); },
        AskCaptureSize};
    RunCapture(target, mode, ProgramFolder());
}

void CViewFrame::toggleFullScreen() {
    bool entering = !view_->fullScreen();
    if (entering) {
        // The normal geometry is saved before anything changes; leaving full screen and
        // saveSettings both use it.
        savedGeometry_ = geometry();
        menuBar()->hide();
        toolbar_->hide();
        statusBar()->hide();
        if (stripBar_) stripBar_->hide();
        view_->setFullScreen(true);
        // Without a window manager showFullScreen() changes nothing: the
        // frame itself is moved and sized so that the view covers the screen.
        if (QScreen* screen = this->screen()) setGeometry(screen->geometry());
        showFullScreen();
    } else {
        // showNormal comes before setGeometry, so the restored frame takes the saved rectangle and
        // not the full-screen one.
        view_->setFullScreen(false);
        showNormal();
        menuBar()->show();
        toolbar_->setVisible(toolbarVisible_);
        statusBar()->setVisible(statusBarVisible_);
        // The strip comes back only if it was showing when full screen began.
        if (stripBar_) stripBar_->setVisible(dockShowing_ != 0);
        setGeometry(savedGeometry_);
    }
    updateCommandStates();
}

bool CViewFrame::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl with more than 30 units zooms at the event position, already in view coordinates; every
    // other wheel event goes to wheelEvent. The event is always consumed, so the view never
    // scrolls.
    if (watched == view_ && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        int delta = wheel->angleDelta().y();
        if ((wheel->modifiers() & Qt::ControlModifier) && (delta > 30 || delta < -30)) {
            view_->zoomAtPoint(delta > 0, wheel->position().toPoint());
            return true;
        }
        wheelEvent(wheel);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Positions here are in frame coordinates, hence mapFrom before zooming. One standard notch is 120
// units; a delta of 15 does nothing, 120 upward goes to the previous image, -120 to the next, each
// only when the list allows it.
void CViewFrame::wheelEvent(QWheelEvent* event) {
    int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl+wheel zooms around the point under the mouse.
        if (delta > 30 || delta < -30)
            view_->zoomAtPoint(delta > 0, view_->mapFrom(this, event->position().toPoint()));
        event->accept();
        return;
    }
    if (delta > 30 && list_.previousPossible()) {
        view_->previous();
    } else if (delta < -30 && list_.nextPossible()) {
        view_->next();
    }
    event->accept();
}

void CViewFrame::closeEvent(QCloseEvent* event) {
    // While the list is busy the close is refused; idleFor stops the thumbnails, and
    // stripPassFinished later replays the close.
    if (!idleFor(IdleQuery::Close)) {
        event->ignore();
        return;
    }
    // Settings are written first; closing is emitted after the base handling, with the current
    // path.
    saveSettings();
    QMainWindow::closeEvent(event);
    emit closing(list_.currentPath());
}

void CViewFrame::backToBrowser() {
    // While the filestrip still makes thumbnails the list keeps the double
    // click and hands it back when the worker stops.
    if (!idleFor(IdleQuery::DoubleClick)) return;
    // Same wait as closing: a refused double click is replayed from stripPassFinished.
    emit browserRequested(list_.detachCurrentPath());
}

// True when the list is idle for this query; otherwise thumbnail making is stopped and false
// returned.
bool CViewFrame::idleFor(IdleQuery query) {
    if (list_.isIdle(query)) return true;
    if (strip_ != nullptr) strip_->stopThumbnails();
    return false;
}

void CViewFrame::stripPassFinished() {
    // Run as a message of its own: the close or the way back must not
    // happen inside the worker's delivery or inside the refused close.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The action the list held while busy is taken and run once.
            switch (list_.takePendingAction()) {
                case IdleAction::DoubleClick:
                    backToBrowser();
                    break;
                case IdleAction::Close:
                    close();
                    break;
                case IdleAction::None:
                    break;
            }
        },
        Qt::QueuedConnection);
}

void CViewFrame::createStripBar() {
    stripBar_ = new CDockBar(QStringLiteral("ImgDockBar"), this);
    stripBar_->setObjectName(QStringLiteral("ImgDockBar"));
    // The strip reads list_ and *thumbs_ and lives inside the dock bar.
    strip_ = new CFileStripWnd(list_, *thumbs_, stripBar_);
    stripBar_->setWidget(strip_);
    addDockWidget(Qt::BottomDockWidgetArea, stripBar_);
    stripBar_->show();
    // The dock's orientation is passed to the strip as horizontal or vertical.
    connect(stripBar_, &CDockBar::orientationChanged, strip_, [this](Qt::Orientation orientation) {
        strip_->setOrientation(orientation == Qt::Horizontal ? StripOrientation::Horizontal
                                                             : StripOrientation::Vertical);
    });
    // Closing the dock by hand clears the flag, so the menu check follows it.
    connect(stripBar_, &CDockBar::closedByUser, this, [this] {
        dockShowing_ = 0;
        updateCommandStates();
    });
    connect(strip_, &CFileStripWnd::thumbnailPassFinished, this, &CViewFrame::stripPassFinished);
    // Thumbnails start when the strip is made; thumbnailPassFinished above reports the end of a
    // pass.
    strip_->startThumbnails();
}

void CViewFrame::toggleStrip() {
    // Three cases: shown, so hide; hidden but made, so show and repaint; never made, so create it.
    if (dockShowing_ != 0 && stripBar_ != nullptr) {
        stripBar_->hide();
        dockShowing_ = 0;
    } else if (stripBar_ != nullptr) {
        stripBar_->show();
        strip_->viewport()->update();
        dockShowing_ = 1;
    } else {
        createStripBar();
        dockShowing_ = 1;
    }
    updateCommandStates();
}

// Builds the list from rows handed over, then shows the opened row, or an empty view when no row
// is current.
void CViewFrame::openList(const std::vector<ImageListRow>& rows, int openedRow) {
    list_.buildFromList(rows, openedRow);
    if (list_.position() >= 1) {
        list_.select(list_.position());
    } else {
        view_->showItem(std::string(), 0);
    }
}

void CViewFrame::saveSettings() {
    ViewFrameSettings values;
    values.showMode = view_->zoom().mode();
    values.dockShowing = dockShowing_;
    // In full screen the saved normal geometry is written, not the screen-sized frame.
    QRect frame = view_->fullScreen() ? savedGeometry_ : geometry();
    values.left = frame.left();
    values.top = frame.top();
    // Right and bottom are left plus width and top plus height: left 100, width 800 gives 900,
    // where QRect::right() would give 899.
    values.right = frame.left() + frame.width();
    values.bottom = frame.top() + frame.height();
    values.write(settings_);
    settings_.sync();
}

}  // namespace pelora
