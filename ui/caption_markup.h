#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace ui {

// A stretch of caption text drawn in one weight.
struct CaptionRun {
    QString text;
    bool bold = false;

    friend bool operator==(const CaptionRun&, const CaptionRun&) = default;
};

// One line of a caption; an empty line still takes the height of a line.
struct CaptionLine {
    QList<CaptionRun> runs;

    friend bool operator==(const CaptionLine&, const CaptionLine&) = default;
};

// Splits a panel caption into lines of runs. Only "<b>", "</b>" and "<br>" are mark-up, in any
// letter case; everything else, "<", "&" and other tags included, is text as typed, because
// captions are built from names that users type and must never change how a caption reads.
// "<b>" switches bold on and "</b>" off (they do not nest); a "</b>" without "<b>" does nothing
// and a "<b>" without "</b>" lasts to the end, across line breaks. Adjacent runs of the same
// weight are merged and empty runs dropped. An empty caption has no lines.
QList<CaptionLine> parseCaptionMarkup(QStringView caption);

// The caption's text without mark-up, lines joined by "\n" (for accessibility and tests).
QString captionPlainText(QStringView caption);

// A tooltip that shows text exactly as given: Qt would read a text that looks like HTML (a status
// name "<i>Urlaub</i>") as rich text, so the text is escaped and its line breaks ("\r\n" or "\n")
// become explicit ones.
QString literalToolTip(QStringView text);

} // namespace ui
