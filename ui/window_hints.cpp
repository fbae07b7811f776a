/*
 * Asks an X11 window manager to offer no close box for windows whose Qt flags leave it out.
 * applyWindowManagerHints filters with hasNoCloseBox, looks up the property's atom and writes the
 * struct from hintsWithoutCloseBox; if the connection or the atom is missing, it returns without a
 * change.
 */
#include "ui/window_hints.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef TAVORIN_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <cstring>

namespace ui {

MotifHints hintsWithoutCloseBox() {
    MotifHints hints;
    hints.flags = MotifHints::kFunctions | MotifHints::kDecorations;
    hints.functions = MotifHints::kFunctionMove;
    hints.decorations = MotifHints::kDecorationBorder | MotifHints::kDecorationTitle;
    return hints;
}

bool hasNoCloseBox(Qt::WindowFlags flags) {
    return flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint) &&
           !flags.testFlag(Qt::WindowCloseButtonHint) && !flags.testFlag(Qt::FramelessWindowHint);
}

#ifdef TAVORIN_HAVE_XCB
namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    // xcb allocates the reply with malloc and leaves it to the caller to free.
    std::free(reply);
    return atom;
}

} // namespace

void applyWindowManagerHints(QWidget& window) {
    if (!window.isWindow() || !hasNoCloseBox(window.windowFlags()))
        return;
    // Null when Qt runs on another platform, such as Wayland, even if xcb was compiled in.
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* const connection = x11->connection();
    const xcb_atom_t atom = internAtom(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE)
        return;
    const MotifHints hints = hintsWithoutCloseBox();
    // Format 32 and count 5 describe MotifHints as five 32-bit items, 20 bytes in all; a field
    // added there must be counted here.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), atom, atom, 32, 5, &hints);
    xcb_flush(connection);
}
#else
void applyWindowManagerHints(QWidget&) {}
#endif

} // namespace ui
