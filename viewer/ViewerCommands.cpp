/*
 * Holds the viewer's command table and turns it into actions. ViewerCommandTexts builds the list
 * of ids, menu texts, toolbar labels, key sequences and checkable flags once and hands out that
 * same list on every call. CommandActions walks the list and makes one QAction per entry, parented
 * to the owner and looked up by id. FixedZoomPercent maps the Zoom To ids to their percentages. A
 * frame builds the CommandActions first and then places the actions, found by id, in its menus and
 * toolbar.
 */
#include "viewer/ViewerCommands.h"

#include "viewer/MainFrameCommands.h"

#include <QObject>

namespace pelora {

// The function-local static is built on the first call and lives until program exit, so the
// returned reference stays valid. C++ makes that first initialisation happen once even with
// concurrent callers.
const std::vector<CommandText>& ViewerCommandTexts() {
    using K = QKeySequence;
    // Each entry is {id, menu text, toolbar label or null, keys, checkable}. The hint after the
    // tab names only one key, while keys may hold more: Previous also fires on Backspace and Next
    // on Space. The help entries cast their ids to CommandId because they come from the main
    // frame's command header, not this enum.
    static const std::vector<CommandText> texts = {
        {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open", {K(Qt::CTRL | Qt::Key_O)}},
        {ID_VIEWER_CLOSE, "&Close\tAlt+F4", nullptr, {K(Qt::ALT | Qt::Key_F4)}},
        {ID_APP_EXIT, "E&xit\tAlt+X", nullptr, {K(Qt::ALT | Qt::Key_X)}},
        {ID_COPY_TO, "&Copy to...\tAlt+C", "Copy to", {K(Qt::ALT | Qt::Key_C)}},
        {ID_MOVE_TO, "&Move to...\tAlt+M", "Move to", {K(Qt::ALT | Qt::Key_M)}},
        {ID_DELETE, "&Delete\tDel", "Delete", {K(Qt::Key_Delete)}},
        {ID_RENAME, "Re&name\tF2", nullptr, {K(Qt::Key_F2)}},
        {ID_SLIDE_SET, "S&lide Set...", nullptr, {}},
        {ID_VIEW_TOOLBAR,
         "&Toolbar\tCtrl+Shift+T",
         nullptr,
         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
         true},
        {ID_TOOLBAR_TEXT, "Toolbar Te&xt\tX", nullptr, {K(Qt::Key_X)}, true},
        {ID_VIEW_STATUS_BAR,
         "&Status Bar\tCtrl+Shift+S",
         nullptr,
         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         true},
        {ID_FILESTRIP_THUMB, "F&ilestrip Thumb\tU", nullptr, {K(Qt::Key_U)}, true},
        {ID_FULL_SCREEN, "&Full Screen\tF", nullptr, {K(Qt::Key_F)}, true},
        {ID_DISPLAY_EFFECT, "&Effect Display Mode", nullptr, {}, true},
        {ID_DISPLAY_GENERAL, "&General Display Mode", nullptr, {}, true},
        {ID_SLIDE_SHOW, "Start/Sto&p\tPause", "Slide Show", {K(Qt::Key_Pause)}, true},
        {ID_IMAGE_PREVIOUS,
         "&Previous\tPage Up",
         "Previous",
         {K(Qt::Key_PageUp), K(Qt::Key_Backspace)}},
        {ID_IMAGE_NEXT, "&Next\tPage Down", "Next", {K(Qt::Key_PageDown), K(Qt::Key_Space)}},
        {ID_IMAGE_FIRST, "&First\tHome", nullptr, {K(Qt::Key_Home)}},
        {ID_IMAGE_LAST, "&Last\tEnd", nullptr, {K(Qt::Key_End)}},
        {ID_ZOOM, "&Zoom", "Zoom", {}},
        {ID_ZOOM_IN,
         "Zoom &In\tNumPad +",
         "Zoom In",
         {K(Qt::Key_Plus), K(Qt::KeypadModifier | Qt::Key_Plus), K(Qt::Key_Equal),
          K(Qt::CTRL | Qt::Key_Equal), K(Qt::CTRL | Qt::Key_Plus),
          K(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)}},
        {ID_ZOOM_OUT,
         "Zoom &Out\tNumPad -",
         "Zoom Out",
         {K(Qt::Key_Minus), K(Qt::KeypadModifier | Qt::Key_Minus), K(Qt::CTRL | Qt::Key_Minus)}},
        {ID_ZOOM_ACTUAL,
         "Zoom To &Actual Size\tCtrl+NumPad /",
         nullptr,
         // X11 delivers Ctrl + the keypad's divide key without the keypad
         // flag, so plain Ctrl+/ is the one that fires there.
         {K(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash)),
          K(Qt::CTRL | Qt::Key_Slash), K(Qt::CTRL | Qt::Key_1)},
         true},
        {ID_ZOOM_BEST_FIT,
         "Zoom To &Best Fit Size\tNumPad /",
         nullptr,
         {K(Qt::Key_Slash), K(Qt::KeypadModifier | Qt::Key_Slash), K(Qt::CTRL | Qt::Key_0)},
         true},
        {ID_ZOOM_LOCK,
         "Zoom &Lock\tNumPad *",
         nullptr,
         {K(Qt::Key_Asterisk), K(Qt::KeypadModifier | Qt::Key_Asterisk)},
         true},
        {ID_ZOOM_10, "10%", nullptr, {}},
        {ID_ZOOM_20, "20%", nullptr, {}},
        {ID_ZOOM_40, "40%", nullptr, {}},
        {ID_ZOOM_60, "60%", nullptr, {}},
        {ID_ZOOM_140, "140%", nullptr, {}},
        {ID_ZOOM_180, "180%", nullptr, {}},
        {ID_ZOOM_260, "260%", nullptr, {}},
        {ID_ZOOM_420, "420%", nullptr, {}},
        {ID_APP_ABOUT, "&About Pelora...", nullptr, {}},
        // Shared with the browser frame.
        {CommandId(ID_HELP), "&Help\tF1", "Help", {K(Qt::Key_F1)}},
        {CommandId(ID_HOME), "Pelora &Home", nullptr, {}},
        {CommandId(ID_TIP), "&Tip of the Day", nullptr, {}},
        {CommandId(ID_FILE_ASSOCIATIONS), "File &Associations...", nullptr, {}},
        {ID_SAVE_AS_JPG, "Save &As...\tCtrl+S", "Save As", {K(Qt::CTRL | Qt::Key_S)}},
        {ID_SAVE_AS_PNG, "PNG FORMAT", nullptr, {}},
        {ID_SAVE_AS_RAS, "RAS FORMAT", nullptr, {}},
        {ID_SAVE_AS_RLA, "RLA FORMAT", nullptr, {}},
        {ID_SAVE_AS_RLE, "RLE FORMAT", nullptr, {}},
        {ID_SAVE_AS_SGI, "SGI FORMAT", nullptr, {}},
        {ID_SAVE_AS_TGA, "TGA FORMAT", nullptr, {}},
        {ID_SAVE_AS_TIFF, "TIFF FORMAT", nullptr, {}},
        {ID_SAVE_AS_XBM, "XBM FORMAT", nullptr, {}},
        {ID_SAVE_AS_PIX, "PIX FORMAT", nullptr, {}},
        {ID_SAVE_AS_PCX, "PCX FORMAT", nullptr, {}},
        {ID_SAVE_AS_BMP, "BMP FORMAT", nullptr, {}},
        {ID_FILE_PRINT, "&Print...\tCtrl+P", nullptr, {K(Qt::CTRL | Qt::Key_P)}},
        {ID_WALLPAPER_CENTERED, "&Centered", "Wallpaper", {}},
        {ID_WALLPAPER_TILED, "&Tiled", nullptr, {}},
        {ID_WALLPAPER_STRETCH, "&Stretch", nullptr, {}},
        {ID_WALLPAPER_RESTORE, "&Restore", nullptr, {}},
        {ID_WALLPAPER_CLEAR, "C&lear", nullptr, {}},
        {ID_ROTATE_FLIP, "&Rotate/Flip...\tCtrl+T", nullptr, {K(Qt::CTRL | Qt::Key_T)}},
        {ID_RESIZE, "Re&size...\tCtrl+R", nullptr, {K(Qt::CTRL | Qt::Key_R)}},
        {ID_ADJUST_COLOR, "&Adjust Color...\tCtrl+A", nullptr, {K(Qt::CTRL | Qt::Key_A)}},
        {ID_CAPTURE, "&Capture", "Capture", {}},
        {ID_CAPTURE_FULL_SCREEN, "&Full Screen\tCtrl+F", nullptr, {K(Qt::CTRL | Qt::Key_F)}},
        {ID_CAPTURE_SELECT, "&Select Area\tCtrl+L", nullptr, {K(Qt::CTRL | Qt::Key_L)}},
        {ID_CAPTURE_WINDOW, "&Window Object\tCtrl+W", nullptr, {K(Qt::CTRL | Qt::Key_W)}},
        {ID_CAPTURE_DEFINITE_AREA, "&Definite Area\tCtrl+D", nullptr, {K(Qt::CTRL | Qt::Key_D)}},
        {ID_CAPTURE_OPTIONS, "Capture &Options...", nullptr, {}},
    };
    return texts;
}

// Returns 0 for every id that is not one of the eight fixed Zoom To commands, including Zoom In,
// Zoom Out, Actual Size, Best Fit and Lock. A caller can test for 0 to tell a fixed zoom from the
// rest.
int FixedZoomPercent(int id) {
    switch (id) {
        case ID_ZOOM_140:
            return 140;
        case ID_ZOOM_180:
            return 180;
        case ID_ZOOM_260:
            return 260;
        case ID_ZOOM_420:
            return 420;
        case ID_ZOOM_60:
            return 60;
        case ID_ZOOM_40:
            return 40;
        case ID_ZOOM_20:
            return 20;
        case ID_ZOOM_10:
            return 10;
        default:
            return 0;
    }
}

// Each action is a child of owner, so Qt deletes it with the owner; the map only borrows the
// pointers.
CommandActions::CommandActions(QObject* owner) {
    for (const CommandText& command : ViewerCommandTexts()) {
        QString text = QString::fromUtf8(command.text);
        // The key hint after the tab stands in the menu as the resource wrote it.
        auto* action = new QAction(text, owner);
        // The id rides along as the action's data, so a handler given the action can read the
        // command id back with data().toInt().
        action->setData(int(command.id));
        action->setShortcuts(command.keys);
        // WindowShortcut limits the keys to the window that holds the owner, so this viewer's keys
        // do not fire while another top-level window is active.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setCheckable(command.checkable);
        // The button label is the toolbar text when given. Otherwise it is the menu text cut at
        // the tab with every '&' removed: "Re&name\tF2" becomes "Rename" and "&First\tHome"
        // becomes "First".
        action->setIconText(command.toolbarText != nullptr ? QString::fromUtf8(command.toolbarText)
                                                           : text.section('\t', 0, 0).remove('&'));
        actions_[command.id] = action;
    }
}

// Unlike std::map's own operator[], this lookup never inserts. An id with no entry yields nullptr,
// so callers must check before use.
QAction* CommandActions::operator[](int id) const {
    auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

}  // namespace pelora
