#include "tests/support/fixtures.h"
#include "tests/support/read_everything.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace jet;

// Damaged copies of every fixture: truncations, flipped bytes, wiped and garbage pages, at
// offsets drawn from a fixed seed. Each must end in a clean error or a successful read; a crash,
// hang or sanitizer report fails the run.
TEST(JetDamage, DamagedFilesGiveCleanErrors) {
    std::mt19937 random(20261230);
    std::size_t failures = 0, successes = 0;
    for (const auto& name : testsupport::allFixtureNames()) {
        REQUIRE_FIXTURE(path, name);
        const auto original = testsupport::readAll(path);
        const std::size_t pages = original.size() / 4096;
        for (int round = 0; round < 300; ++round) {
            auto bytes = original;
            auto pick = [&](std::size_t n) {
                return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
            };
            switch (pick(5)) {
            case 0: // cut anywhere
                bytes.resize(pick(bytes.size()));
                break;
            case 1: // a few flipped bytes in one page
            case 2: {
                std::size_t page = pick(pages);
                std::size_t count = 1 + pick(16);
                for (std::size_t i = 0; i < count; ++i)
                    bytes[page * 4096 + pick(4096)] ^= static_cast<std::uint8_t>(1 + pick(255));
                break;
            }
            case 3: { // a page of garbage, keeping its type byte so that it is still followed
                std::size_t page = 1 + pick(pages - 1);
                for (std::size_t i = 1; i < 4096; ++i)
                    bytes[page * 4096 + i] = static_cast<std::uint8_t>(pick(256));
                break;
            }
            default: { // structure bytes: slot tables, counts and pointers near page starts
                std::size_t page = 1 + pick(pages - 1);
                std::size_t count = 1 + pick(4);
                for (std::size_t i = 0; i < count; ++i)
                    bytes[page * 4096 + pick(96)] = static_cast<std::uint8_t>(pick(256));
                break;
            }
            }
            auto db = Database::open(std::make_unique<MemoryFile>(std::move(bytes), name, false));
            Status status = db ? testsupport::readEverything(**db) : db.status();
            if (status.isOk()) {
                ++successes;
            } else {
                ++failures;
                EXPECT_FALSE(status.message().empty());
                EXPECT_NE(status.kind(), Status::Kind::Ok);
            }
        }
    }
    // Both outcomes occur: the mutations reach past the header checks.
    EXPECT_GT(failures, 100u);
    EXPECT_GT(successes, 100u);
}

} // namespace
