// The time of one password hash as the program makes it (PBKDF2-HMAC-SHA256 with the rounds new
// hashes get): a sign-in through Kennwoerter costs one, and so does one that moves a password from
// the old digest, or setting a password. Run it on a Release build: password_bench
#include "auth/password_hash.h"

#include <benchmark/benchmark.h>

namespace {

void HashNewPassword(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tavorin::hashPassword(u"Sommer 2026!"));
    state.counters["rounds"] = tavorin::kPasswordIterations;
}
BENCHMARK(HashNewPassword)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
