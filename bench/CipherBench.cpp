// Throughput of the payload cipher on 64 MiB in memory: the key stream applied to whole buffers
// against the byte-at-a-time cursor loop it replaces.

#include <benchmark/benchmark.h>

#include <vector>

#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk1/KeyStream.h"

namespace {

// 64 MiB in total, passed as 64 whole chunks of 1 MiB each, so it must stay a multiple of kChunk.
constexpr std::size_t kBytes = 64u << 20;
constexpr std::size_t kChunk = 1u << 20;

tarvok::tvk1::KeyMaterial Keys(std::size_t passwordLen) {
    tarvok::tvk1::KeyMaterial keys;
    keys.setPassword(std::string(passwordLen, 'k'));
    return keys;
}

void KeyStreamEncipher(benchmark::State& state) {
    const auto keys = Keys(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> data(kBytes, 0x5A);
    for (auto _ : state) {
        // Built inside the timed loop, so its construction is part of each measured pass.
        tarvok::tvk1::KeyStream ks(keys);
        for (std::size_t off = 0; off < data.size(); off += kChunk) {
            ks.encipher(data.data() + off, kChunk);
        }
        // Keeps the compiler from treating the in-place writes to data as dead and dropping them.
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    // Bytes per pass times passes, so the report shows throughput in bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
// Each Arg is a password length, read back through state.range(0) in Keys.
BENCHMARK(KeyStreamEncipher)->Arg(6)->Arg(82)->Arg(255)->Unit(benchmark::kMillisecond);

void CursorLoopEncipher(benchmark::State& state) {
    const auto keys = Keys(6);
    std::vector<std::uint8_t> data(kBytes, 0x5A);
    for (auto _ : state) {
        tarvok::tvk1::KeyCursor m(keys.MasterKeyBytes);
        tarvok::tvk1::KeyCursor p(keys.PasswordBytes);
        for (auto& b : data) {
            // One byte from each cursor is added per data byte, and the cast wraps the sum modulo
            // 256. The password length is fixed at 6 here.
            b = static_cast<std::uint8_t>(b + m.next() + p.next());
        }
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(CursorLoopEncipher)->Unit(benchmark::kMillisecond);

// A plain copy of the same 64 MiB, as a reference for memory bandwidth.
void Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> a(kBytes, 1), b(kBytes);
    for (auto _ : state) {
        std::copy(a.begin(), a.end(), b.begin());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
