/*
 * Finds the window under a desktop point by asking the X server over Qt's own xcb connection.
 * WindowAt lists the children of the first screen's root and walks them from the top down. It
 * skips the given window, unmapped windows and input-only windows. It returns the first outer
 * rectangle, border included, that holds the point.
 */
#include "WindowPick.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace capture {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    // Null when there is no application or Qt does not run on the X11 platform, so every query
    // then answers nothing.
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

bool X11Session() {
    return Connection() != nullptr;
}

std::optional<QRect> WindowAt(QPoint point, uint32_t skipped) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Only the first screen's root is searched.
    if (screens.rem == 0 || screens.data == nullptr) return std::nullopt;
    const xcb_window_t root = screens.data->root;

    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The children come bottom first: the highest holding the point wins.
    for (int i = count - 1; i >= 0; --i) {
        const xcb_window_t child = children[i];
        if (child == skipped) continue;
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, child), nullptr));
        // Each candidate costs two round trips to the server, for its attributes and its geometry.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child), nullptr));
        if (!geometry) continue;
        const int border = geometry->border_width;
        // The border lies on both sides: a window 800 wide with a border of 2 is 804 wide.
        const QRect outer(geometry->x, geometry->y, geometry->width + 2 * border,
                          geometry->height + 2 * border);
        if (outer.contains(point)) return outer;
    }
    return std::nullopt;
}

}  // namespace capture
