/*
 * Checks password hashing from the bottom up: SHA-256, HMAC and PBKDF2 against fixed known
 * answers, then the password records built from a method, a salt and a value. The later tests lean
 * on the earlier ones, since the expected value of a record is recomputed with pbkdf2HmacSha256.
 * Small helpers turn raw bytes and UTF-16 text into narrow strings that can be compared and
 * printed. The one piece of state the tests change is the round count for new hashes, which a
 * scoped object lowers and puts back, so no test depends on another having run.
 */
#include "auth/password_hash.h"
#include "auth/sha256.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace {

using namespace tavorin;
using namespace std::string_literals;

// Writes the high half of a byte first, in lowercase. The casts matter where char is signed:
// '\xaa' would be -86 and shift to a negative index, while as unsigned 170 it gives 10 and 10,
// "aa".
std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
        text.push_back(kDigits[static_cast<unsigned char>(c) & 0x0F]);
    }
    return text;
}

std::string hex(const Sha256Digest& digest) {
    return hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// Cuts each UTF-16 unit down to one char, so it is right only for ASCII such as method names and
// hexadecimal digits.
std::string narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

TEST(Sha256, MatchesThePublishedVectors) {
    // FIPS 180-4 examples, and lengths around the padding's block boundary.
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // A failure prints the message's length, because one of the messages is a million characters
    // long.
    for (const auto& c : cases)
        EXPECT_EQ(hex(sha256(c.message)), c.digest) << c.message.size();
    // 55 bytes fit one padded block, 56 need two: both agree with the bytewise definition.
    EXPECT_EQ(hex(sha256(std::string(55, 'a'))),
              "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    // Padding adds one marker byte and an 8-byte length: 55 + 9 = 64 fills a block exactly, 56 + 9
    // = 65 spills into a second.
    EXPECT_EQ(hex(sha256(std::string(56, 'a'))),
              "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
}

TEST(HmacSha256, MatchesRfc4231) {
    const struct {
        std::string key, message;
        const char* mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than a block is hashed first.
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(hmacSha256(c.key, c.message)), c.mac) << c.message;
}

struct Pbkdf2Case {
    // A std::string keeps its own length, so "pass\0word"s stays 9 bytes; as a plain C string it
    // would end after 4.
    std::string password;
    std::string salt;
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
    {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
    {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
    {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    {"pass\0word"s, "sa\0lt"s, 4096, "89b69d0516f829893c696226650a8687"},
};

TEST(Pbkdf2HmacSha256, MatchesThePublishedVectors) {
    for (const Pbkdf2Case& c : pbkdf2Cases) {
        // Two digits stand for one byte, so 80 digits ask for 40 bytes: one full 32-byte block and
        // 8 bytes of the next.
        const std::string expected = c.derived;
        const std::string derived =
            pbkdf2HmacSha256(c.password, c.salt, c.iterations, expected.size() / 2);
        EXPECT_EQ(hex(derived), expected) << c.password << " " << c.iterations;
    }
    // Zero rounds give an empty result, not 32 bytes of something that looks like a key.
    EXPECT_EQ(pbkdf2HmacSha256("password", "salt", 0, 32), "");
}

TEST(PasswordHash, NamesItsRoundsAndUsesAFreshSaltEachTime) {
    // Each pass derives twice, once to hash and once to match, so a low count keeps the eight
    // derivations quick.
    ScopedPasswordIterationsForTesting fast(50);
    std::set<std::u16string> salts, values;
    for (int i = 0; i < 4; ++i) {
        const auto hash = hashPassword(u"geheim");
        // Must stop the test on failure, since the lines below dereference the result.
        ASSERT_TRUE(hash) << hash.status().message();
        EXPECT_EQ(hash->method, u"PBKDF2-SHA256:50");
        // 16 salt bytes and 32 derived bytes, each written as two digits.
        EXPECT_EQ(hash->salt.size(), 32u);
        EXPECT_EQ(hash->value.size(), 64u);
        EXPECT_EQ(hash->salt.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
        salts.insert(hash->salt);
        values.insert(hash->value);
        EXPECT_TRUE(passwordMatches(u"geheim", *hash));
    }
    // A set drops duplicates, so four entries mean no repeats; with one password throughout, only
    // the salts can make the values differ.
    EXPECT_EQ(salts.size(), 4u);
    EXPECT_EQ(values.size(), 4u);
    // The stored form fits the columns Verfahren (20), Salz (64) and Wert (128), and the count a
    // program makes new hashes with by default has at least 600 000 rounds.
    EXPECT_EQ(passwordMethod(kPasswordIterations), u"PBKDF2-SHA256:600000");
    // The prefix takes 14 characters and 600000 takes 6, which fills the 20 exactly; a seven-digit
    // count would no longer fit.
    EXPECT_LE(passwordMethod(kPasswordIterations).size(), 20u);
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
    const std::string salt = "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF"s;
    // With salt and rounds given, the result is repeatable and can be compared with fixed values.
    const PasswordHash stored = hashPassword(u"abc", salt, 20);
    EXPECT_EQ(stored.salt, u"00112233445566778899AABBCCDDEEFF");
    // Recomputes the value straight from the primitive; hex writes lowercase and the stored form
    // is uppercase, hence the conversion before comparing.
    std::string value = hex(pbkdf2HmacSha256("abc", salt, 20, 32));
    for (char& c : value)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(narrow(stored.value), value);
    EXPECT_TRUE(passwordMatches(u"abc", stored));
    for (const char16_t* wrong : {u"abd", u"ABC", u"abc ", u"", u"ab"})
        EXPECT_FALSE(passwordMatches(wrong, stored)) << narrow(wrong);
    // The password is hashed as its UTF-8 bytes, in the tool as in every copy of the program.
    const PasswordHash umlaut = hashPassword(u"Kn\u00f6del", salt, 20);
    // A literal pins the encoding: the ö becomes two bytes in UTF-8, so the six-letter password is
    // hashed as seven bytes.
    EXPECT_EQ(narrow(umlaut.value),
              "A2E87ADB55EF364FB963D862301B27B1715ADEC3467CA870AE094A2F9F4C990F");
    EXPECT_TRUE(passwordMatches(u"Kn\u00f6del", umlaut));
    EXPECT_FALSE(passwordMatches(u"Knodel", umlaut));
    // Letter case of the stored hexadecimal text does not matter; what the program cannot read
    // never matches.
    PasswordHash lower = stored;
    // Works through pointers to change the copy in place; stored must stay as it is for the cases
    // below.
    for (auto* text : {&lower.salt, &lower.value})
        for (char16_t& c : *text)
            if (c >= u'A' && c <= u'F')
                c = static_cast<char16_t>(c - u'A' + u'a');
    EXPECT_TRUE(passwordMatches(u"abc", lower));
    // Keeps the length at 32, so only the digit itself is wrong.
    const std::u16string badSalt = u"G" + stored.salt.substr(1);
    // All but the last entry spoil a single field. The count 21 is well formed but derives another
    // value. The value cut to 62 digits is a correct 31-byte prefix, and the empty one has nothing
    // to differ in, so a comparison over just the stored length would accept both.
    const PasswordHash unreadable[] = {
        {u"PBKDF2-SHA1:20", stored.salt, stored.value},
        {u"PBKDF2-SHA256:", stored.salt, stored.value},
        {u"PBKDF2-SHA256:0", stored.salt, stored.value},
        {u"PBKDF2-SHA256:-20", stored.salt, stored.value},
        {u"PBKDF2-SHA256:20x", stored.salt, stored.value},
        {u"PBKDF2-SHA256:999999999", stored.salt, stored.value},
        {u"PBKDF2-SHA256:21", stored.salt, stored.value},
        {stored.method, stored.salt.substr(0, 30), stored.value},
        {stored.method, badSalt, stored.value},
        {stored.method, stored.salt, stored.value.substr(0, 62)},
        {stored.method, stored.salt, u""},
        {u"", u"", u""},
    };
    for (const PasswordHash& u : unreadable)
        EXPECT_FALSE(passwordMatches(u"abc", u)) << narrow(u.method) << " " << narrow(u.salt);
}

TEST(PasswordHash, ReadsTheRoundsOfAMethod) {
    EXPECT_EQ(iterationsOf(u"PBKDF2-SHA256:600000"), 600000);
    EXPECT_EQ(iterationsOf(u"PBKDF2-SHA256:1"), 1);
    // The method name is case-sensitive, unlike the hexadecimal digits.
    EXPECT_EQ(iterationsOf(u"pbkdf2-sha256:600000"), std::nullopt);
    // A parser in the style of strtol would accept the space here and the plus sign below; the
    // count has to start with a digit.
    EXPECT_EQ(iterationsOf(u"PBKDF2-SHA256: 600000"), std::nullopt);
    EXPECT_EQ(iterationsOf(u"PBKDF2-SHA256:+600000"), std::nullopt);
}

TEST(PasswordHash, TheSystemGivesRandomBytes) {
    const auto a = randomBytes(16);
    const auto b = randomBytes(300); // more than one call of the source gives at once
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->size(), 16u);
    EXPECT_EQ(b->size(), 300u);
    // Separate calls must not repeat their output; 16 random bytes agree by chance about once in
    // 2^128.
    EXPECT_NE(*a, b->substr(0, 16));
}

} // namespace
