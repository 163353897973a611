/*
 * Sets the X root window's background to a composed picture. The function connects to the default
 * display and checks that the root visual stores pixels as Format_RGB32 words. It uploads the
 * picture to a new pixmap in strips that fit one request, frees the previous setter's pixmap, and
 * points the background and both root-pixmap properties at the new one. RETAIN_PERMANENT keeps the
 * new pixmap alive after disconnect. With no compose function, the background and both properties
 * are removed instead.
 */
#include "platform/X11RootBackground.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace pelora {
namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb replies are allocated with malloc, so they are released with std::free.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// With only_if_exists 0 the server creates the atom when it is unknown; a failed request gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_pixmap_t PixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
    if (atom == XCB_ATOM_NONE) return XCB_NONE;
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1),
                               nullptr),
        &std::free);
    // Only a 32-bit property holding exactly one value counts as a pixmap id; a missing or
    // differently shaped property gives XCB_NONE.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_NONE;
    xcb_pixmap_t pixmap = XCB_NONE;
    std::memcpy(&pixmap, xcb_get_property_value(reply.get()), 4);
    return pixmap;
}

// Whether depth-24 pixels are 32-bit words 0x00RRGGBB in this machine's byte
// order, the layout of QImage::Format_RGB32.
bool MatchesRgb32(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (screen->root_depth != 24) return false;
    const bool littleEndian = [] {
        const uint16_t probe = 1;
        uint8_t first = 0;
        std::memcpy(&first, &probe, 1);
        return first == 1;
    }();
    // The server's byte order must equal this machine's, so QImage scanlines can be sent without
    // swapping bytes.
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) return false;
    bool bits32 = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == 24)
            bits32 = formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    }
    if (!bits32) return false;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            // Only the root visual's masks decide; a root visual not listed under any allowed
            // depth gives false.
            if (visuals.data->visual_id == screen->root_visual)
                return visuals.data->red_mask == 0xFF0000 && visuals.data->green_mask == 0xFF00 &&
                       visuals.data->blue_mask == 0xFF;
        }
    }
    return false;
}

}  // namespace

bool SetX11RootBackground(const std::function<QImage(QSize)>& compose) {
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* c = connection.get();
    if (c == nullptr || xcb_connection_has_error(c)) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    // screenNumber comes from the display name (":0.1" gives 1) and selects which root is used.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) return false;
    const xcb_screen_t* screen = screens.data;
    const xcb_window_t root = screen->root;

    xcb_pixmap_t pixmap = XCB_NONE;
    if (compose) {
        // Checked before compose runs, so no picture is made for a screen that cannot take it.
        if (!MatchesRgb32(setup, screen)) return false;
        const QImage picture = compose(QSize(screen->width_in_pixels, screen->height_in_pixels))
                                   .convertToFormat(QImage::Format_RGB32);
        if (picture.isNull()) return false;
        pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, pixmap, root, uint16_t(picture.width()),
                          uint16_t(picture.height()));
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, pixmap, 0, nullptr);
        // Strips of rows that fit in one request.
        const size_t rowBytes = size_t(picture.width()) * 4;
        // The limit is in 4-byte units, and 64 bytes are held back for the request header. A limit
        // of 65535 units is 262140 bytes, less 64 gives 262076, so 1920-pixel rows (7680 bytes
        // each) go 34 to a strip.
        const size_t maximum = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        // At least one row per strip, even when a single row exceeds the limit.
        const int rowsPerStrip = std::max(1, int(maximum / rowBytes));
        for (int y = 0; y < picture.height(); y += rowsPerStrip) {
            const int rows = std::min(rowsPerStrip, picture.height() - y);
            std::string strip;
            strip.reserve(rowBytes * size_t(rows));
            for (int row = y; row < y + rows; ++row)
                strip.append(reinterpret_cast<const char*>(picture.constScanLine(row)), rowBytes);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(picture.width()),
                          uint16_t(rows), 0, int16_t(y), 0, screen->root_depth,
                          uint32_t(strip.size()), reinterpret_cast<const uint8_t*>(strip.data()));
        }
        xcb_free_gc(c, gc);
    }

    // The pixmap of the background set before (by us or another setter)
    // belongs to a client kept for it: free it.
    const xcb_atom_t rootAtom = Atom(c, "_XROOTPMAP_ID");
    const xcb_atom_t esetrootAtom = Atom(c, "ESETROOT_PMAP_ID");
    const xcb_pixmap_t old = PixmapProperty(c, root, rootAtom);
    // The old pixmap is freed only when both properties name it, the sign of a setter that
    // retained it. Killing by a resource id ends the client that owns it, together with all of
    // that client's resources.
    if (old != XCB_NONE && old == PixmapProperty(c, root, esetrootAtom)) xcb_kill_client(c, old);

    const uint32_t background = pixmap != XCB_NONE ? pixmap : uint32_t(XCB_BACK_PIXMAP_NONE);
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &background);
    for (xcb_atom_t atom : {rootAtom, esetrootAtom}) {
        if (atom == XCB_ATOM_NONE) continue;
        if (pixmap != XCB_NONE) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom, XCB_ATOM_PIXMAP, 32, 1,
                                &pixmap);
        } else {
            xcb_delete_property(c, root, atom);
        }
    }
    // Zero width and height clear the whole root window, repainting it with the new background.
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    // The pixmap stays when this connection closes.
    if (pixmap != XCB_NONE) xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // The reply to this round trip comes only after the server has handled every earlier request,
    // so the result reflects them before the connection closes.
    ReplyPtr<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return sync != nullptr && !xcb_connection_has_error(c);
}

}  // namespace pelora
