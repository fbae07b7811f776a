#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <optional>

// Where the main window comes back: plain rules on the stored values, the screens and the frame
// the window manager draws. The stored values are the outer rectangle, frame included, so that
// they mean the same with and without a window manager, and on every platform.
namespace tavorin::placement {

inline constexpr int kFallbackLeft = 10;
inline constexpr int kFallbackTop = 10;

// What the start-up restores: the frame's corner and, where stored, its outer width and height.
struct RestoredPlace {
    QPoint corner;
    std::optional<int> width;
    std::optional<int> height;
    bool operator==(const RestoredPlace&) const = default;
};

// A corner on no screen (a monitor that was unplugged, a value from a larger desktop) would leave
// the window out of reach: it goes back to the default corner.
inline RestoredPlace restoredPlace(int left, int top, std::optional<int> width,
                                   std::optional<int> height, const QList<QRect>& screens) {
    QPoint corner(left, top);
    bool onScreen = false;
    for (const QRect& screen : screens)
        onScreen = onScreen || screen.contains(corner);
    if (!onScreen)
        corner = QPoint(kFallbackLeft, kFallbackTop);
    return {corner, width, height};
}

// The client rectangle that puts the frame's corner on the restored one and gives the frame the
// stored outer size; a size not stored keeps the client's current one. Never smaller than nothing.
inline QRect clientRectFor(const RestoredPlace& place, QSize currentClient,
                           const QMargins& margins) {
    const int width =
        place.width ? *place.width - margins.left() - margins.right() : currentClient.width();
    const int height =
        place.height ? *place.height - margins.top() - margins.bottom() : currentClient.height();
    return {place.corner + QPoint(margins.left(), margins.top()),
            QSize(std::max(0, width), std::max(0, height))};
}

// The outer rectangle of a client with its frame.
inline QRect outerRect(const QRect& client, const QMargins& margins) {
    return client.marginsAdded(margins);
}

} // namespace tavorin::placement
