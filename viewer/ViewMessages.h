// Messages between the program's windows and threads: custom QEvent types
// whose numbers are fixed message values, counted from WM_USER.
#pragma once

#include <QEvent>

namespace pelora {

inline constexpr int WM_USER = 1024;

enum ViewMessage : int {
    WM_APP_SHOW_VIEWER = WM_USER + 1,
    WM_APP_SHOW_BROWSER = WM_USER + 5,
    WM_BROWSER_GOTO_FOLDER = WM_USER + 12,
    WM_BROWSER_SELECT_FILE = WM_USER + 13,
    WM_VIEW_LOAD = WM_USER + 20,
    WM_VIEW_DECODED = WM_USER + 21,  // decode thread -> view: a finished picture
    WM_VIEW_UPDATED = WM_USER + 30,
    WM_VIEW_LIST_READY = WM_USER + 50,
    WM_VIEW_ADJUST_PREVIEW = WM_USER + 70,
};

[[nodiscard]] constexpr QEvent::Type EventType(ViewMessage message) {
    return static_cast<QEvent::Type>(message);
}

// A message without a payload (WM_VIEW_UPDATED, WM_VIEW_LIST_READY, ...).
class ViewEvent : public QEvent {
  public:
    explicit ViewEvent(ViewMessage message) : QEvent(EventType(message)) {}
};

}  // namespace pelora
