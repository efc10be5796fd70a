// Reading a compressed CD image: every 2048-byte sector of a 200 MB disc read through our CHD
// reader, beside Debian's chdman extracting the same image (its CPU time, as a child process).
// Goal: ours takes at most 1.2 times chdman's CPU time. The disc is made once by xorriso and
// chdman from text and noise of a fixed seed.
//
//   build/debug/perf_emuvyr_chd --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <fmt/core.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "emuvyr/discos.hpp"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    // Has to stay declared before `chd`, whose initialiser uses it. The process id in the name
    // keeps two runs at once apart.
    fs::path carpeta = fs::temp_directory_path() / fmt::format("kestrun-perf-chd-{}", ::getpid());
    fs::path chd = carpeta / "disco.chd";
    bool lista = false;

    Fixture() {
        fs::create_directories(carpeta / "arbol");
        std::mt19937 azar(7);
        for (int i = 0; i < 20; ++i) {
            std::ofstream f(carpeta / "arbol" / fmt::format("PISTA{:02}.BIN", i), std::ios::binary);
            std::string bloque;
            // 156,250 blocks a file. Every fourth is 64 random bytes, which hardly compress; the
            // others are text lines of 60 bytes, each with its own number. That makes 39,063 × 64
            // + 117,187 × 60 = 9,531,252 bytes a file, about 190 MB over the 20.
            for (int k = 0; k < 10'000'000 / 64; ++k) {
                if (k % 4 == 0)
                    for (int b = 0; b < 64; ++b) bloque += static_cast<char>(azar());
                else
                    bloque += fmt::format("linea {:08} de un disco de pruebas, texto que se repite.\n", k).substr(0, 64);
            }
            f.write(bloque.data(), static_cast<std::streamsize>(bloque.size()));
        }
        const fs::path iso = carpeta / "disco.iso";
        lista = std::system(fmt::format("xorriso -as mkisofs -quiet -sysid PLAYSTATION -o '{}' '{}' >/dev/null 2>&1", iso.string(),
                                        (carpeta / "arbol").string())
                                .c_str()) == 0 &&
                std::system(fmt::format("chdman createcd -f -i '{}' -o '{}' >/dev/null 2>&1", iso.string(), chd.string()).c_str()) == 0;
        // Only the CHD is needed from here on. After a failed run the ISO may not exist, and
        // remove then just returns false.
        fs::remove_all(carpeta / "arbol");
        fs::remove(iso);
    }
    ~Fixture() {
        // The error code overload is used because an exception leaving a destructor would end the
        // program.
        std::error_code ec;
        fs::remove_all(carpeta, ec);
    }
};

// Built at first use and shared by both benchmarks, then destroyed at normal exit, which deletes
// the folder.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void chd_leido_entero_por_el_lector(benchmark::State& estado) {
    auto& f = fixture();
    if (!f.lista) return estado.SkipWithError("xorriso or chdman could not make the image");
    std::vector<std::uint8_t> b(2048);
    for (auto _ : estado) {
        auto im = emuvyr::discos::abrir_imagen(f.chd);
        if (!im) return estado.SkipWithError("the image was refused");
        std::uint64_t total = 0;
        for (;;) {
            // An error skips the benchmark, zero bytes is the end of the disc, and any other count
            // is added as returned, so a short last read is still counted right.
            auto r = im->leer(b.data(), b.size());
            if (!r) return estado.SkipWithError("a sector failed");
            if (*r == 0) break;
            total += *r;
        }
        estado.counters["MB"] = static_cast<double>(total) / 1e6;
    }
}
// CPU time of the whole process, worker threads included, to set beside the child's CPU time
// below.
BENCHMARK(chd_leido_entero_por_el_lector)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

double cpu_hijos() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void chd_extraido_por_chdman(benchmark::State& estado) {
    auto& f = fixture();
    if (!f.lista) return estado.SkipWithError("xorriso or chdman could not make the image");
    const fs::path salida = f.carpeta / "extraido.bin";
    const std::string orden = fmt::format("chdman extractcd -f -i '{}' -o '{}' -ob '{}' >/dev/null 2>&1", f.chd.string(),
                                          (f.carpeta / "extraido.cue").string(), salida.string());
    for (auto _ : estado) {
        // The total covers the fixture's xorriso and chdman runs too, so only its growth during
        // this extraction is reported.
        const double antes = cpu_hijos();
        if (std::system(orden.c_str()) != 0) return estado.SkipWithError("chdman failed");
        estado.SetIterationTime(cpu_hijos() - antes);
        // Deleting adds nothing to the child's CPU time. The cue sheet stays behind, and -f lets
        // the next round overwrite it.
        fs::remove(salida);
    }
}
// The child's CPU time, as the manual time.
BENCHMARK(chd_extraido_por_chdman)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
