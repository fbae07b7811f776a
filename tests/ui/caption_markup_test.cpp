/*
 * Checks how a caption with bold and line break tags is split into lines of runs, how it turns
 * into plain text, and how a hint survives Qt's rich text engine. Slots ending in _data fill a
 * table, and Qt Test then runs the slot of the same name once per row. Parsed captions pass
 * through describe(), so that a nested result is compared as one string.
 */
#include "tests/support/qt_test_main.h"
#include "ui/caption_markup.h"

#include <QTest>
#include <QTextDocument>

namespace {

// "*bold*" runs, lines joined by " | ", so that a failing case prints readably.
QString describe(const QList<ui::CaptionLine>& lines) {
    QStringList shown;
    for (const ui::CaptionLine& line : lines) {
        QString text;
        for (const ui::CaptionRun& run : line.runs) {
            // Two bold runs that were not merged show up here: "a" and "b" print as *a**b* when
            // apart, but as *ab* when joined.
            text += run.bold ? u'*' + run.text + u'*' : run.text;
        }
        shown.append(text);
    }
    return shown.join(QStringLiteral(" | "));
}

} // namespace

class CaptionMarkupTest : public QObject {
    Q_OBJECT

private slots:
    void parsesOnlyTheThreeTags_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("lineCount");

        QTest::newRow("board caption") << "<b>Mustermann, Max</b><br>Anwesend"
                                       << "*Mustermann, Max* | Anwesend" << 2;
        QTest::newRow("capitals") << "<B>Mustermann</B><BR>Anwesend"
                                  << "*Mustermann* | Anwesend" << 2;
        QTest::newRow("mixed case") << "<b>x</B><bR>y"
                                    << "*x* | y" << 2;
        QTest::newRow("other tag literal") << "<b>Tom <i>Ace</i></b>"
                                           << "*Tom <i>Ace</i>*" << 1;
        QTest::newRow("entity literal") << "<b>Smith &amp; Co</b>"
                                        << "*Smith &amp; Co*" << 1;
        QTest::newRow("lone signs literal") << "a < b & c"
                                            << "a < b & c" << 1;
        QTest::newRow("xhtml break literal") << "a<br/>b"
                                             << "a<br/>b" << 1;
        QTest::newRow("tag cut off") << "x<b"
                                     << "x<b" << 1;
        // Only the inner three characters form a tag. The sign before it stays plain text, and the
        // one after it becomes the bold run.
        QTest::newRow("angle around tag") << "<<b>>"
                                          << "<*>*" << 1;
        // A closing tag with nothing open vanishes without trace, and bold that is never closed
        // lasts to the end of the caption.
        QTest::newRow("close without open") << "</b>plain<b>bold"
                                            << "plain*bold*" << 1;
        // The bold state outlives a line break, so each line gets a bold run of its own.
        QTest::newRow("bold across break") << "<b>one<br>two"
                                           << "*one* | *two*" << 2;
        // Bold is a switch, not a depth: the second opening tag changes nothing and the first
        // closing tag ends it, which leaves y plain.
        QTest::newRow("no nesting") << "<b><b>x</b>y</b>"
                                    << "*x*y" << 1;
        QTest::newRow("runs merge") << "<b>a</b><b>b</b>c"
                                    << "*ab*c" << 1;
        // One break makes two lines even when both are empty, so only the separator is printed.
        QTest::newRow("empty lines kept") << "<br>"
                                          << " | " << 2;
        QTest::newRow("only tags") << "<b></b>"
                                   << "" << 1;
        QTest::newRow("empty caption") << ""
                                       << "" << 0;
    }

    void parsesOnlyTheThreeTags() {
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        QFETCH(int, lineCount);
        const QList<ui::CaptionLine> lines = ui::parseCaptionMarkup(caption);
        QCOMPARE(describe(lines), expected);
        // The text alone cannot tell no lines from one empty line, as describe() gives an empty
        // string for both. The count can: "only tags" expects 1 and "empty caption" expects 0.
        QCOMPARE(lines.size(), lineCount);
    }

    void plainTextDropsOnlyTheMarkup() {
        QCOMPARE(ui::captionPlainText(u"<b>M&amp;M, <i>Max</i></b><br>Anwesend"),
                 QStringLiteral("M&amp;M, <i>Max</i>\nAnwesend"));
    }

    void toolTipShowsTextAsGiven_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");
        QTest::newRow("board hint") << "Urlaub\r\nseit: 12.03.2024"
                                    << "Urlaub\nseit: 12.03.2024";
        QTest::newRow("mark-up in a name") << "<b>Urlaub</b> & <i>mehr</i>\r\nseit: 10:00:00"
                                           << "<b>Urlaub</b> & <i>mehr</i>\nseit: 10:00:00";
        QTest::newRow("blanks kept") << "a  b"
                                     << "a  b";
    }

    void toolTipShowsTextAsGiven() {
        QFETCH(QString, hint);
        QFETCH(QString, shown);
        // Qt renders tooltips that look like HTML with its rich text engine, as here.
        QTextDocument document;
        // Text that was not escaped would be read as tags here and be missing from the plain text.
        document.setHtml(ui::literalToolTip(hint));
        QString plain = document.toPlainText();
        // Line separators and hard blanks count as ordinary ones, so the test does not depend on
        // which of them keeps the layout.
        plain.replace(QChar::LineSeparator, u'\n');
        plain.replace(QChar::Nbsp, u' ');
        QCOMPARE(plain, shown);
    }
};

TAVORIN_QTEST_MAIN(CaptionMarkupTest)

#include "caption_markup_test.moc"
