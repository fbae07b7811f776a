/*
 * Checks the password digest and the MD5 code beneath it. One table of texts and expected digests
 * drives both PasswordDigest and storedPasswordDigest, which must agree because a digest made by
 * one has to match a digest made by the other. The md5 function is tested on its own against
 * published values and against Qt's implementation. Password digests are compared in upper case,
 * plain MD5 results in lower case.
 */
#include "auth/password_digest.h"

#include "auth/md5.h"
#include "auth/stored_digest.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace {

// The text is UTF-16 because the number of code units decides how many bytes are hashed. The last
// case has five units, so the bytes are 78 00 3D D8 00 and the cut falls inside the second half of
// the surrogate pair.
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

namespace {

// Writes the high half of each byte first and keeps leading zeros, so 0x0A becomes "0a" and the
// result has 32 characters. Lower case matches both the published digests and QByteArray::toHex.
std::string hex(const std::array<std::uint8_t, 16>& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
    }
    return text;
}

// The test suite of RFC 1321.
TEST(Md5, MatchesThePublishedDigests) {
    // The two adjacent literals of the last case join into 80 digits, which is more than one
    // 64-byte block.
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(hex(tavorin::md5(text)), digest) << text;
}

// Every length around the padding's edges (55, 56, 63, 64 bytes and their multiples).
TEST(Md5, AgreesWithQtForEveryLengthUpTo200Bytes) {
    std::string bytes;
    for (int length = 0; length <= 200; ++length) {
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                     QCryptographicHash::Md5)
                .toHex();
        EXPECT_EQ(hex(tavorin::md5(bytes)), expected.toStdString()) << length;
        // Appended after the comparison, so that bytes holds exactly length bytes at the top of
        // each round. The byte for length 145 is 145 * 37 + 11 = 5376, a multiple of 256 and thus
        // zero: longer inputs show that md5 goes by the size and does not stop at a null byte.
        bytes.push_back(static_cast<char>(length * 37 + 11));
    }
}

TEST(PasswordDigest, TheToolsFormEqualsTheProgramsForm) {
    for (const DigestCase& c : digestCases)
        EXPECT_EQ(QString::fromStdU16String(tavorin::storedPasswordDigest(c.text)),
                  tavorin::PasswordDigest(QString::fromUtf16(c.text)));
}

} // namespace
