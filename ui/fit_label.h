#pragma once

class QLabel;

namespace ui {

// Narrows a label's font until its text fits before the next control, so that a fall-back font
// wider than the designed Tahoma does not run under it.
void fitLabel(QLabel* label, int maxWidth);

} // namespace ui
