// The About dialog: its texts, its own look, the links opened exactly as shown, and the focus
// on "S&chließen" at every showing.

#include "app/about_dialog.h"
#include "settings_test_support.h"
#include "tavorin_version.h"
#include "tests/support/fake_shell.h"
#include "tests/support/qt_test_main.h"
#include "ui/app_styler.h"
#include "ui/glow_button.h"

#include <QLineEdit>
#include <QTest>

using tavorin::AboutDialog;

// Each slot that shows the dialog builds its own AboutDialog on a FakeShell, so no slot depends on
// another. Controls are reached by object name or through the dialog's own members, and their
// texts are compared with the maker's details handed to the constructor. A click on a link ends in
// the shell's openedUrls, where the test reads what would have been opened. The look is checked
// through the AppStyler, which is told to change style while the dialog exists.
class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsNameVersionAndTheMakersDetails() {
        platform::FakeShell shell;
        // Made-up details keep the expected texts independent of what the build sets.
        const tavorin::MakerDetails maker{QStringLiteral("www.example.org"),
                                          QStringLiteral("post@example.org"),
                                          QStringLiteral("© Beispiel GmbH")};
        AboutDialog dialog(shell, maker);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(dialog.width(), 410);
        // The version text is joined from two literals at compile time, so TAVORIN_VERSION has to
        // be a string literal.
        const std::pair<const char*, QString> texts[] = {
            {"Label6", QStringLiteral("Tavorin")},
            {"Label1", QStringLiteral("Version " TAVORIN_VERSION)},
            {"lblNotice", maker.notice},
            {"Label2", maker.webAddress},
            {"Label3", maker.mailAddress}};
        // The names are object names, so a control renamed in the dialog has to be renamed here
        // too.
        for (const auto& [name, text] : texts)
            QCOMPARE(dialog.findChild<QLabel*>(QString::fromLatin1(name))->text(), text);
        QCOMPARE(dialog.findChild<ui::GlowButton*>(QStringLiteral("AdvGlowButton2"))->text(),
                 QStringLiteral("S&chließen"));
        QCOMPARE(dialog.titleLabel->font().pointSize(), 16);
        QVERIFY(dialog.titleLabel->font().bold());
        QCOMPARE(dialog.webLink->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(dialog.mailLink->font().underline());
        QCOMPARE(dialog.programImage->pixmap().size(), QSize(105, 89));
        QVERIFY(ui::AppStyler::keepsOwnLook(&dialog));
    }

    // The values depend on the build, so only their presence and the @ of the mail address are
    // checked.
    void theBuildSetsTheMakersDetails() {
        const tavorin::MakerDetails maker = tavorin::buildMakerDetails();
        QVERIFY(!maker.webAddress.isEmpty());
        QVERIFY(maker.mailAddress.contains(u'@'));
        QVERIFY(!maker.notice.isEmpty());
    }

    void theLinksOpenExactlyTheirText() {
        platform::FakeShell shell;
        // The capitals in the mail address would reveal any lower-casing on the way to the shell.
        AboutDialog dialog(shell, {QStringLiteral("www.example.org"),
                                   QStringLiteral("Post.Stelle@example.org"), QString()});
        dialog.show();
        QTest::mouseClick(dialog.webLink, Qt::LeftButton);
        QTest::mouseClick(dialog.mailLink, Qt::LeftButton);
        // Only the left button opens a link: after three clicks the list below still holds two
        // entries.
        QTest::mouseClick(dialog.mailLink, Qt::RightButton);
        QCOMPARE(shell.openedUrls, (QStringList{QStringLiteral("www.example.org"),
                                                QStringLiteral("Mailto:Post.Stelle@example.org")}));
        QVERIFY(dialog.isVisible());
    }

    void schliessenGetsTheFocusAtEveryShowingAndEndsWithOk() {
        platform::FakeShell shell;
        AboutDialog dialog(shell);
        // A focus set only once, when the dialog is built, would pass the first round and fail the
        // second.
        for (int showing = 0; showing < 2; ++showing) {
            dialog.show();
            QCOMPARE(dialog.focusWidget(), dialog.closeButton);
            // Something else takes the focus before the dialog is closed.
            auto* other = new QLineEdit(&dialog);
            // Without this the close button would still hold the focus from the first round, and
            // the second would prove nothing.
            other->setFocus();
            dialog.closeButton->click();
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // Qt takes a deleted child out of its parent, so the dialog does not delete it a
            // second time.
            delete other;
        }
    }

    void keepsItsLookWhateverStyleIsApplied() {
        platform::FakeShell shell;
        ui::AppStyler styler;
        AboutDialog dialog(shell);
        const QColor before = dialog.palette().color(QPalette::Window);
        styler.apply(15);
        QCOMPARE(dialog.palette().color(QPalette::Window), before);
        styler.apply(0);
        QCOMPARE(dialog.palette().color(QPalette::Window), before);
    }

    // Compares nothing; it saves one picture for each style, with the style applied before the
    // dialog is built.
    void pictures() {
        platform::FakeShell shell;
        ui::AppStyler styler;
        for (int style : {15, 4}) {
            styler.apply(style);
            AboutDialog dialog(shell);
            dialog.show();
            settingstest::savePicture(dialog, QStringLiteral("about-style%1").arg(style));
        }
    }
};

TAVORIN_QTEST_MAIN(AboutDialogTest)

#include "about_dialog_test.moc"
