#pragma once

// What the benchmarks share with bench/run-all.sh: the folder of cached benchmark files, and the
// figures of the table as "key value" lines.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsummary {

// TAVORIN_BENCH_DIR, or tavorin-bench in the temporary folder: several people benchmarking on
// one machine each name a folder of their own.
inline const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        const char* chosen = std::getenv("TAVORIN_BENCH_DIR");
        return chosen && *chosen ? std::filesystem::path(chosen)
                                 : std::filesystem::temp_directory_path() / "tavorin-bench";
    }();
    return path;
}

// Appends "key value" to the file named by TAVORIN_BENCH_SUMMARY; without it, nothing.
inline void record(const std::string& key, double value) {
    const char* path = std::getenv("TAVORIN_BENCH_SUMMARY");
    if (!path || !*path)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s %.9g\n", key.c_str(), value);
        std::fclose(file);
    }
}

} // namespace benchsummary
