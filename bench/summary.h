#pragma once

// What the benchmarks share: the folder of cached benchmark files, their own flags, and the
// figures of the performance table as "key value" lines for bench/run-all.sh.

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

// A flag of ours, "--name=value", after Google Benchmark has taken its own from argv.
inline bool flagValue(const std::string& arg, const std::string& name, std::string& value) {
    const std::string prefix = "--" + name + "=";
    if (arg.rfind(prefix, 0) != 0)
        return false;
    value = arg.substr(prefix.size());
    return true;
}

} // namespace benchsummary
