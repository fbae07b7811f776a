#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>

class QWidget;

namespace ui {

// What a window asks of the window manager on X11 (the Motif hints that window managers read):
// which functions it offers (move, resize, minimize, maximize, close) and what its frame shows.
struct MotifHints {
    static constexpr std::uint32_t kFunctions = 1;
    static constexpr std::uint32_t kDecorations = 2;
    static constexpr std::uint32_t kFunctionResize = 2;
    static constexpr std::uint32_t kFunctionMove = 4;
    static constexpr std::uint32_t kFunctionMinimize = 8;
    static constexpr std::uint32_t kFunctionMaximize = 16;
    static constexpr std::uint32_t kFunctionClose = 32;
    static constexpr std::uint32_t kDecorationBorder = 2;
    static constexpr std::uint32_t kDecorationTitle = 8;

    std::uint32_t flags = 0;
    std::uint32_t functions = 0;
    std::uint32_t decorations = 0;
    std::int32_t inputMode = 0;
    std::uint32_t status = 0;
};

// The hints for a dialog with a title bar and no close box: it may be moved, nothing else, so
// the window manager adds neither a close box nor minimize or maximize buttons.
MotifHints hintsWithoutCloseBox();

// Whether the window's flags leave out the close box (a customized title bar without it).
bool hasNoCloseBox(Qt::WindowFlags flags);

// On X11, Qt offers every function of the window manager to a window whose flags name none of
// them, so a dialog without a close box still gets one from the window manager. For such a
// window this writes the hints its flags mean; call it once the native window exists, before it
// is mapped. Elsewhere, and for windows with a close box, it does nothing.
void applyWindowManagerHints(QWidget& window);

} // namespace ui
