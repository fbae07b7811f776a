#pragma once

// Locating the shared fixtures. They stay in ../shared and are never copied into the tree; a
// test that needs one skips with a clear message when the folder is missing, except in CI, where
// a missing fixture is a failure.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

inline bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The oracles (mdbtools, node with mdb-reader) are Linux programs that a Windows build's tests
// cannot start, so only a Linux run in CI insists on them; the Windows build's files meet the
// oracles in the cross-system test, which runs on Linux.
inline bool oraclesRequired() {
#ifdef _WIN32
    return false;
#else
    return inCi();
#endif
}

inline std::filesystem::path sharedDir() {
    return std::filesystem::path(TAVORIN_SHARED_DIR);
}

// Path of a fixture relative to shared/fixtures, or empty when it is missing.
inline std::string fixture(const std::string& relative) {
    auto path = sharedDir() / "fixtures" / relative;
    if (std::filesystem::exists(path))
        return path.string();
    return {};
}

inline std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every Access-made fixture plus the reference database, as paths relative to shared/fixtures.
inline std::vector<std::string> allFixtureNames() {
    return {"real-mdb/DateTestDatabase.mdb", "real-mdb/compIndexTestV2000.mdb",
            "real-mdb/delTestV2000.mdb",     "real-mdb/fixedTextTestV2000.mdb",
            "real-mdb/indexTestV2000.mdb",   "real-mdb/overflowTestV2000.mdb",
            "real-mdb/test2V2000.mdb",       "real-mdb/testUnicodeCompV2003.mdb",
            "tavdata-reference/Tavdata.mdb"};
}

} // namespace testsupport

// Resolves a fixture or leaves the test: skipped outside CI, failed in CI.
#define REQUIRE_FIXTURE(var, relative)                                                             \
    std::string var = ::testsupport::fixture(relative);                                            \
    if (var.empty()) {                                                                             \
        if (::testsupport::inCi())                                                                 \
            FAIL() << "fixture missing: " << (relative) << " (expected under "                     \
                   << ::testsupport::sharedDir().string() << "/fixtures)";                         \
        GTEST_SKIP() << "fixtures skipped: " << (relative) << " not found under "                  \
                     << ::testsupport::sharedDir().string() << "/fixtures";                        \
    }
