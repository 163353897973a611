// The viewer's commands: their identifiers (fixed numbers, so that a menu
// entry, a key and a toolbar button name a command the same way), menu texts
// and keys. The frame turns them into QActions and builds its menus, toolbar
// and the view's context menu of them.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <map>

class QObject;

namespace pelora {

enum CommandId : int {
    ID_FULL_SCREEN = 4465,
    ID_DISPLAY_GENERAL = 4470,
    ID_DISPLAY_EFFECT = 4471,
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT = 57607,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_VIEW_TOOLBAR = 59392,
    ID_IMAGE_FIRST = 32775,
    ID_IMAGE_PREVIOUS = 32776,
    ID_IMAGE_NEXT = 32777,
    ID_IMAGE_LAST = 32778,
    ID_SLIDE_SHOW = 32779,
    ID_COPY_TO = 32788,
    ID_MOVE_TO = 32789,
    ID_DELETE = 32790,
    ID_VIEW_STATUS_BAR = 32791,
    ID_ROTATE_FLIP = 32792,
    ID_RESIZE = 32793,
    ID_ZOOM = 32840,
    ID_ZOOM_IN = 32841,
    ID_ZOOM_140 = 32842,
    ID_ZOOM_180 = 32843,
    ID_ZOOM_260 = 32844,
    ID_ZOOM_420 = 32845,
    ID_ZOOM_OUT = 32846,
    ID_ZOOM_60 = 32847,
    ID_ZOOM_40 = 32848,
    ID_ZOOM_20 = 32849,
    ID_ZOOM_10 = 32850,
    ID_ZOOM_ACTUAL = 32851,
    ID_ZOOM_BEST_FIT = 32852,
    ID_ZOOM_LOCK = 32853,
    ID_ADJUST_COLOR = 32856,
    ID_TOOLBAR_TEXT = 32857,
    ID_FILESTRIP_THUMB = 32867,
    ID_VIEWER_CLOSE = 32868,
    // Save As, one command per format (the first is JPG, Ctrl+S).
    ID_SAVE_AS_JPG = 32826,
    ID_SAVE_AS_PNG = 32827,
    ID_SAVE_AS_RAS = 32828,
    ID_SAVE_AS_RLA = 32829,
    ID_SAVE_AS_RLE = 32830,
    ID_SAVE_AS_SGI = 32831,
    ID_SAVE_AS_TGA = 32832,
    ID_SAVE_AS_TIFF = 32833,
    ID_SAVE_AS_XBM = 32834,
    ID_SAVE_AS_PIX = 32835,
    ID_SAVE_AS_PCX = 32836,
    ID_SAVE_AS_BMP = 32837,
    ID_WALLPAPER_CENTERED = 32811,
    ID_WALLPAPER_TILED = 32812,
    ID_WALLPAPER_STRETCH = 32813,
    ID_WALLPAPER_RESTORE = 32814,
    ID_WALLPAPER_CLEAR = 32815,
    // Capture: the toolbar button (its drop-down is the Capture menu) and the menu.
    ID_CAPTURE = 32819,
    ID_CAPTURE_FULL_SCREEN = 32820,
    ID_CAPTURE_WINDOW = 32821,
    ID_CAPTURE_SELECT = 32822,
    ID_CAPTURE_DEFINITE_AREA = 32823,
    ID_CAPTURE_OPTIONS = 32824,
    // Through the dialog library.
    ID_RENAME = 32795,
    ID_SLIDE_SET = 32870,
};

struct CommandText {
    CommandId id;
    const char* text;         // menu text with its '&' and key hint
    const char* toolbarText;  // label under a toolbar button, or null
    QList<QKeySequence> keys;
    bool checkable = false;
};

// Every viewer command that exists, in no particular order.
[[nodiscard]] const std::vector<CommandText>& ViewerCommandTexts();

// The fixed percentages of the Zoom To commands.
[[nodiscard]] int FixedZoomPercent(int id);

// QActions for the commands, owned by `owner`, keyed by command id.
class CommandActions {
  public:
    explicit CommandActions(QObject* owner);
    [[nodiscard]] QAction* operator[](int id) const;
    [[nodiscard]] const std::map<int, QAction*>& all() const { return actions_; }

  private:
    std::map<int, QAction*> actions_;
};

}  // namespace pelora
