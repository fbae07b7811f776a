#include "auth/password_hash.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace tavorin;

struct Pbkdf2Case {
    QByteArray password;
    QByteArray salt;
    int iterations;
    const char* derived; // hexadecimal; its length gives the length asked for
};

// RFC 7914, section 11, and the PBKDF2-HMAC-SHA256 vectors published alongside RFC 6070's
// SHA-1 ones (salt and password with embedded zero bytes, output longer than one block).
const Pbkdf2Case pbkdf2Cases[] = {
    {"passwd", "salt", 1,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    {"Password", "NaCl", 80000,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
    {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
    {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096,
     "89b69d0516f829893c696226650a8687"},
};

TEST(Pbkdf2HmacSha256, MatchesThePublishedVectors) {
    for (const Pbkdf2Case& c : pbkdf2Cases) {
        const QByteArray expected = QByteArray(c.derived);
        const QByteArray derived = pbkdf2HmacSha256(c.password, c.salt, c.iterations,
                                                    static_cast<int>(expected.size() / 2));
        EXPECT_EQ(derived.toHex(), expected) << c.password.toStdString() << " " << c.iterations;
    }
}

TEST(PasswordHash, NamesItsRoundsAndUsesAFreshSaltEachTime) {
    ScopedPasswordIterationsForTesting fast(50);
    std::set<QString> salts, values;
    for (int i = 0; i < 4; ++i) {
        const PasswordHash hash = hashPassword(QStringLiteral("geheim"));
        EXPECT_EQ(hash.method, QStringLiteral("PBKDF2-SHA256:50"));
        EXPECT_EQ(hash.salt.size(), 32);
        EXPECT_EQ(hash.value.size(), 64);
        EXPECT_EQ(hash.salt, hash.salt.toUpper());
        salts.insert(hash.salt);
        values.insert(hash.value);
        EXPECT_TRUE(passwordMatches(QStringLiteral("geheim"), hash));
    }
    EXPECT_EQ(salts.size(), 4u);
    EXPECT_EQ(values.size(), 4u);
    // The stored form fits the columns Verfahren (20), Salz (64) and Wert (128), and the count a
    // program makes new hashes with by default has at least 600 000 rounds.
    EXPECT_EQ(passwordMethod(kPasswordIterations), QStringLiteral("PBKDF2-SHA256:600000"));
    EXPECT_LE(passwordMethod(kPasswordIterations).size(), 20);
    EXPECT_GE(kPasswordIterations, 600000);
}

TEST(PasswordHash, TheSeamIsUndoneAtTheEndOfItsScope) {
    const int before = passwordIterations();
    {
        ScopedPasswordIterationsForTesting fast(7);
        EXPECT_EQ(passwordIterations(), 7);
    }
    EXPECT_EQ(passwordIterations(), before);
}

TEST(PasswordHash, OnlyTheSamePasswordMatches) {
    // The password "abd" has the same old digest as "abc"; the new hash tells them apart.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    const PasswordHash stored = hashPassword(QStringLiteral("abc"), salt, 20);
    EXPECT_EQ(stored.salt, QStringLiteral("00112233445566778899AABBCCDDEEFF"));
    EXPECT_EQ(stored.value,
              QString::fromLatin1(pbkdf2HmacSha256("abc", salt, 20, 32).toHex().toUpper()));
    EXPECT_TRUE(passwordMatches(QStringLiteral("abc"), stored));
    for (const char16_t* wrong : {u"abd", u"ABC", u"abc ", u"", u"ab"})
        EXPECT_FALSE(passwordMatches(QString::fromUtf16(wrong), stored))
            << QString::fromUtf16(wrong).toStdString();
    // Letter case of the stored hexadecimal text does not matter; what the program cannot read
    // never matches.
    PasswordHash lower = stored;
    lower.salt = lower.salt.toLower();
    lower.value = lower.value.toLower();
    EXPECT_TRUE(passwordMatches(QStringLiteral("abc"), lower));
    const struct {
        QString method, salt, value;
    } unreadable[] = {
        {QStringLiteral("PBKDF2-SHA1:20"), stored.salt, stored.value},
        {QStringLiteral("PBKDF2-SHA256:"), stored.salt, stored.value},
        {QStringLiteral("PBKDF2-SHA256:0"), stored.salt, stored.value},
        {QStringLiteral("PBKDF2-SHA256:-20"), stored.salt, stored.value},
        {QStringLiteral("PBKDF2-SHA256:20x"), stored.salt, stored.value},
        {QStringLiteral("PBKDF2-SHA256:999999999"), stored.salt, stored.value},
        {QStringLiteral("PBKDF2-SHA256:21"), stored.salt, stored.value},
        {stored.method, stored.salt.left(30), stored.value},
        {stored.method, QString(stored.salt).replace(0, 1, u'G'), stored.value},
        {stored.method, stored.salt, stored.value.left(62)},
        {stored.method, stored.salt, QString()},
        {QString(), QString(), QString()},
    };
    for (const auto& u : unreadable)
        EXPECT_FALSE(passwordMatches(QStringLiteral("abc"), {u.method, u.salt, u.value}))
            << u.method.toStdString() << " " << u.salt.toStdString();
}

TEST(PasswordHash, ReadsTheRoundsOfAMethod) {
    EXPECT_EQ(iterationsOf(QStringLiteral("PBKDF2-SHA256:600000")), 600000);
    EXPECT_EQ(iterationsOf(QStringLiteral("PBKDF2-SHA256:1")), 1);
    EXPECT_EQ(iterationsOf(QStringLiteral("pbkdf2-sha256:600000")), std::nullopt);
    EXPECT_EQ(iterationsOf(QStringLiteral("PBKDF2-SHA256: 600000")), std::nullopt);
    EXPECT_EQ(iterationsOf(QStringLiteral("PBKDF2-SHA256:+600000")), std::nullopt);
}

} // namespace
