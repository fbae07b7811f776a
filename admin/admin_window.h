#pragma once

#include <QSize>

class QDialog;
class QLabel;
class QWidget;

namespace tavorin::admin {

// The administration windows are fixed tool windows of a designed client size, in the program's
// dialog font; the status type editor has no close box.
void makeFixedToolWindow(QDialog* dialog, QSize clientSize, bool closeButton = true);

// Widens a control whose text needs more room than its designed width in the font in force (the
// design assumes Tahoma; a wider fall-back would cut the text off), staying inside its window.
void widenToText(QWidget* control);

// A caption label at (x, y) with `room` pixels up to the control beside it.
QLabel* captionLabel(QWidget* parent, const QString& text, int x, int y, int room);
// Shrinks, a little, the font of each caption label whose text would run into the control beside
// it in a font wider than the design's. Called once the window has its font.
void fitCaptionLabels(QWidget* window);

// Puts the window in the middle of the screen it is on (the primary one before its first showing).
void centreOnScreen(QWidget* window);

} // namespace tavorin::admin
