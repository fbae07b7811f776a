// The checks of a password change in their order.

#include "auth/password_change_dialog.h"
#include "auth/password_digest.h"

#include <gtest/gtest.h>

namespace {

using tavorin::PasswordChangeCheck;

// Calls the rules behind the password dialog directly, with no window and no database: the stored
// digest is passed in as text. checkPasswordChange returns the first check that fails, in the
// order old password, missing new password, differing repetition. passwordChangeMessage then turns
// that value into the text for the user.
TEST(PasswordChange, ChecksInTheirOrder) {
    const QString stored = tavorin::PasswordDigest(QStringLiteral("abc"));
    struct Case {
        const char* oldPassword;
        const char* newPassword;
        const char* repetition;
        PasswordChangeCheck expected;
    };
    // Rows with two faults fix the order. In "abc", "", "neu" the repetition differs as well, yet
    // the missing new password is reported.
    const Case cases[] = {
        {"", "", "", PasswordChangeCheck::WrongOldPassword},
        {"ABC", "neu", "neu", PasswordChangeCheck::WrongOldPassword},
        // A wrong old password is reported before anything wrong with the new fields.
        {"xyz", "", "x", PasswordChangeCheck::WrongOldPassword},
        {"abc", "", "", PasswordChangeCheck::NoNewPassword},
        {"abc", "", "neu", PasswordChangeCheck::NoNewPassword},
        {"abc", "Neu", "neu", PasswordChangeCheck::RepetitionDiffers},
        {"abc", "neu", "", PasswordChangeCheck::RepetitionDiffers},
        {"abc", "neu", "neu", PasswordChangeCheck::Accepted},
        {"abc", "abc", "abc", PasswordChangeCheck::Accepted},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ carries on after a failure, so the remaining rows still run, and the streamed
        // passwords name the row that failed.
        EXPECT_EQ(tavorin::checkPasswordChange(QString::fromUtf8(c.oldPassword),
                                               QString::fromUtf8(c.newPassword),
                                               QString::fromUtf8(c.repetition), stored),
                  c.expected)
            << c.oldPassword << " / " << c.newPassword << " / " << c.repetition;
    }
}

// With nothing stored, an empty old password is refused too, although both are empty.
TEST(PasswordChange, AnEmptyOrLowerCaseStoredValueNeverMatches) {
    EXPECT_EQ(tavorin::checkPasswordChange(QString(), QStringLiteral("n"), QStringLiteral("n"),
                                           QString()),
              PasswordChangeCheck::WrongOldPassword);
    // Only the case of the stored digest is changed here, and that is enough for the right
    // password to be refused.
    EXPECT_EQ(tavorin::checkPasswordChange(
                  QStringLiteral("abc"), QStringLiteral("n"), QStringLiteral("n"),
                  tavorin::PasswordDigest(QStringLiteral("abc")).toLower()),
              PasswordChangeCheck::WrongOldPassword);
}

TEST(PasswordChange, Messages) {
    EXPECT_EQ(tavorin::passwordChangeMessage(PasswordChangeCheck::WrongOldPassword),
              QStringLiteral("Das aktuelle Passwort ist falsch!"));
    EXPECT_EQ(tavorin::passwordChangeMessage(PasswordChangeCheck::NoNewPassword),
              QStringLiteral("Es wurde kein neues Passwort eingegeben!"));
    EXPECT_EQ(tavorin::passwordChangeMessage(PasswordChangeCheck::RepetitionDiffers),
              QStringLiteral("Die Wiederholung stimmt nicht mit dem neuen Passwort überein!"));
    // An accepted change has nothing to tell, so its text is empty.
    EXPECT_TRUE(tavorin::passwordChangeMessage(PasswordChangeCheck::Accepted).isEmpty());
}

} // namespace
