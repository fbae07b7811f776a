#include "auth/password_digest.h"

#include <gtest/gtest.h>

namespace {

struct DigestCase {
    const char16_t* text;
    const char* digest;
};

// Expected digests are MD5 over the first N bytes of the UTF-16LE form, N code units.
const DigestCase digestCases[] = {
    {u"", "D41D8CD98F00B204E9800998ECF8427E"},    // nothing hashed
    {u"abc", "70350F6027BCE3713F6B76473084309B"}, // 61 00 62; the value in the reference database
    {u"ABC", "4C75DBC403C8732C7B620F27A0C9548E"},
    {u"Abc", "7D716BD000E7232FC0100193A09393F8"},
    {u"äöüß", "B25A76A9449FB90C3566F4D372B4DA83"},       // E4 00 F6 00
    {u"Müller", "E8CD008BBBED50819ED1D0888AABD89E"},     // 4D 00 FC 00 6C 00
    {u"\U0001F600", "C6AECE66BA311344132658216942344D"}, // two code units: 3D D8
    {u"x\U0001F600yz", "07E53D9BA007CB6FCD9E5E78304F771B"},
};

TEST(PasswordDigest, HashesTheFirstNBytesOfTheUtf16LeForm) {
    for (const DigestCase& c : digestCases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(tavorin::PasswordDigest(text), QLatin1String(c.digest)) << text.toStdString();
    }
}

TEST(PasswordDigest, IsAlways32UpperCaseHexDigits) {
    for (const DigestCase& c : digestCases) {
        const QString digest = tavorin::PasswordDigest(QString::fromUtf16(c.text));
        ASSERT_EQ(digest.size(), 32);
        for (const QChar ch : digest)
            EXPECT_TRUE((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F'))
                << int{ch.unicode()};
    }
}

} // namespace
