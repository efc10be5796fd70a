// The fingerprints of a 64 MiB ROM (read, CRC-32 and the headerless SHA-256), beside
// Debian's 7-Zip hashing the same file with CRC-32 and SHA-256, in one run. Goal: ours takes at
// most 1.1 times 7-Zip's wall time. The ROM is noise of a fixed seed.
//
//   build/debug/perf_emuvyr_huellas --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <fmt/core.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "emuvyr/huellas.hpp"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    fs::path carpeta = fs::temp_directory_path() / fmt::format("kestrun-perf-huellas-{}", ::getpid());
    fs::path rom = carpeta / "juego.gba";

    Fixture() {
        fs::create_directories(carpeta);
        std::mt19937_64 azar(11);
        std::string datos(64u << 20, '\0');
        for (std::size_t i = 0; i + 8 <= datos.size(); i += 8) {
            const std::uint64_t v = azar();
            std::memcpy(datos.data() + i, &v, 8);
        }
        std::ofstream(rom, std::ios::binary).write(datos.data(), static_cast<std::streamsize>(datos.size()));
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(carpeta, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void huellas_de_una_rom_de_64_mib(benchmark::State& estado) {
    auto& f = fixture();
    for (auto _ : estado) {
        auto h = emuvyr::nombres::huellas("gba", f.rom);
        if (!h || !h->sha) return estado.SkipWithError("the ROM was not read");
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(huellas_de_una_rom_de_64_mib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void siete_zip_crc32_y_sha256(benchmark::State& estado) {
    auto& f = fixture();
    const std::string orden = fmt::format("7zz h -scrcCRC32 -scrcSHA256 '{}' >/dev/null 2>&1", f.rom.string());
    for (auto _ : estado)
        if (std::system(orden.c_str()) != 0) return estado.SkipWithError("7zz failed");
}
BENCHMARK(siete_zip_crc32_y_sha256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
