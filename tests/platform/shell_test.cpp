/*
 * Checks which links and files the desktop shell opens, without opening any. Handlers registered
 * with QDesktopServices divert the URLs to a recorder, and the tests compare what arrived there.
 * The text rules for links, mail addresses and the help file are tested directly, and the fake
 * shell used by other tests is checked last.
 */
#include "platform/shell.h"
#include "tests/support/fake_shell.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

namespace {

// Takes what QDesktopServices would hand to the browser, mail program or file viewer, so that
// nothing is opened on the machine running the tests.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, given as a string in SetUp. Renaming it would
    // compile and fail only at run time.
    void open(const QUrl& url) { opened.append(url); }
};

class DesktopShellTest : public testing::Test {
protected:
    void SetUp() override {
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    // The handlers hold for the whole process, while the recorder lives only as long as one test,
    // so they must be unset before it goes.
    void TearDown() override {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    const QStringList schemes = {"http", "https", "mailto", "file", "ftp", "javascript", "c"};
    UrlRecorder recorder;
    platform::DesktopShell shell;
};

TEST(LinkUrlTest, OnlyWebAndMailAddresses) {
    struct Case {
        QString text;
        QString expected; // empty: refused
    };
    const Case cases[] = {
        {"https://www.orlandis.de", "https://www.orlandis.de"},
        {"http://www.orlandis.de/kontakt", "http://www.orlandis.de/kontakt"},
        {"www.orlandis.de", "http://www.orlandis.de"},
        {"Mailto:info@orlandis.de", "mailto:info@orlandis.de"},
        {"mailto:info@orlandis.de?subject=Hallo", "mailto:info@orlandis.de?subject=Hallo"},
        {"", ""},
        {"file:///etc/passwd", ""},
        {"/usr/bin/xterm", ""},
        {"C:\\Windows\\System32\\cmd.exe", ""},
        {"javascript:alert(1)", ""},
        {"ftp://ftp.orlandis.de", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto url = platform::linkUrl(c.text);
        // The message is built only if the check fails, which means the URL is there to be read.
        if (c.expected.isEmpty())
            EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
        else
            EXPECT_EQ(url.value_or(QUrl()).toString(), c.expected);
    }
}

TEST(LinkUrlTest, MailLinkAndHelpFile) {
    EXPECT_EQ(platform::mailLinkText("info@orlandis.de"), "Mailto:info@orlandis.de");
    // The file name is simply appended, so the folder must end with its separator.
    EXPECT_EQ(platform::helpFilePath("/opt/tavorin/"), "/opt/tavorin/tavdata.chm");
    EXPECT_EQ(platform::helpFilePath("C:\\Programme\\Tavorin\\"),
              "C:\\Programme\\Tavorin\\tavdata.chm");
}

TEST_F(DesktopShellTest, OpensLinksAndRefusesTheRest) {
    shell.openUrl("https://www.orlandis.de");
    shell.openUrl(platform::mailLinkText("info@orlandis.de"));
    shell.openUrl("file:///etc/passwd");
    shell.openUrl("javascript:alert(1)");
    EXPECT_EQ(recorder.opened,
              (QList<QUrl>{QUrl("https://www.orlandis.de"), QUrl("mailto:info@orlandis.de")}));
}

TEST_F(DesktopShellTest, OpensAnExistingFileOnly) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString help = platform::helpFilePath(folder.path() + u'/');

    // The file does not exist yet, so nothing may be recorded; once created, even an empty one is
    // opened.
    shell.openFile(help);
    EXPECT_TRUE(recorder.opened.isEmpty());

    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    shell.openFile(help);
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(help)});
}

// The fake keeps the text as given, with the capital M. Links and files go into separate lists, so
// the order is kept only within each.
TEST(FakeShellTest, RecordsInOrder) {
    platform::FakeShell shell;
    shell.openUrl("Mailto:a@b.de");
    shell.openFile("/opt/tavorin/tavdata.chm");
    shell.openUrl("https://b.de");
    EXPECT_EQ(shell.openedUrls, (QStringList{"Mailto:a@b.de", "https://b.de"}));
    EXPECT_EQ(shell.openedFiles, QStringList{"/opt/tavorin/tavdata.chm"});
}

} // namespace

#include "shell_test.moc"
