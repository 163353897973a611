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
    ID_TOOLBAR_TEXT = 32857,
    ID_VIEWER_CLOSE = 32868,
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
