// The image scheme's two costs. A cover already in the cache (a 200 KB JPEG) served through the
// scheme, beside reading the same file alone: the scheme should cost under twice the read. And
// a 3840 × 2160 JPEG reduced into 1920 × 900 by our codec, beside Debian's ImageMagick doing the
// same on one thread at quality 80 (the whole command, as a one-off conversion would run it): ours
// should be no slower. The pictures are made once by ImageMagick from a fixed seed.
//
//   build/debug/perf_imagenes --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <fmt/core.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fichas/estado.hpp"
#include "fichas/imagenes.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kRuta = "/cdn.akamai.steamstatic.com/steam/apps/570/library_600x900.jpg";

// The plainest read of a whole file: its size, then one read.
std::string leer(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary | std::ios::ate);
    std::string b(static_cast<std::size_t>(f.tellg()), '\0');
    f.seekg(0);
    f.read(b.data(), static_cast<std::streamsize>(b.size()));
    return b;
}

// A folder of this run with the two pictures; removed at exit.
struct Fixture {
    fs::path carpeta = fs::temp_directory_path() / fmt::format("kestrun-perf-imagenes-{}", ::getpid());
    fs::path datos = carpeta / "datos";
    fs::path grande = carpeta / "grande.jpg";
    fs::path reducida = carpeta / "reducida.jpg";
    fs::path portada;
    bool lista = false;
    fichas::Estado fichas;

    Fixture() {
        fs::create_directories(datos / "imagenes");
        portada = datos / "imagenes" / imagenes::clave(fmt::format("https:/{}", kRuta));
        // The cache names files without an extension, so the format is named. Plasma noise
        // compresses about as badly as a real cover: 600 × 900 at quality 91 is about 200 KB.
        lista = std::system(fmt::format("{} -seed 7 -size 600x900 plasma: -quality 91 'jpg:{}'", kConvert, portada.string()).c_str()) == 0 &&
                std::system(fmt::format("{} -seed 7 -size 3840x2160 plasma: -quality 90 '{}'", kConvert, grande.string()).c_str()) == 0;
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

void portada_leida_del_archivo(benchmark::State& estado) {
    auto& f = fixture();
    if (!f.lista) return estado.SkipWithError("ImageMagick could not make the pictures");
    std::size_t bytes = 0;
    for (auto _ : estado) {
        auto b = leer(f.portada);
        bytes = b.size();
        benchmark::DoNotOptimize(b);
    }
    estado.counters["KB"] = static_cast<double>(bytes) / 1000.0;
}
BENCHMARK(portada_leida_del_archivo)->Unit(benchmark::kMicrosecond);

void portada_en_cache_por_el_esquema(benchmark::State& estado) {
    auto& f = fixture();
    if (!f.lista) return estado.SkipWithError("ImageMagick could not make the pictures");
    const std::optional<fs::path> datos = f.datos;
    // The file stands in the cache: nothing is downloaded.
    if (imagenes::atender(f.fichas, kRuta, std::nullopt, datos).estado != 200) return estado.SkipWithError("the cached cover was not served");
    for (auto _ : estado) {
        auto r = imagenes::atender(f.fichas, kRuta, std::nullopt, datos);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(portada_en_cache_por_el_esquema)->Unit(benchmark::kMicrosecond);

void jpeg_reducido_por_el_codec(benchmark::State& estado) {
    auto& f = fixture();
    if (!f.lista) return estado.SkipWithError("ImageMagick could not make the pictures");
    const std::string grande = leer(f.grande);
    for (auto _ : estado) {
        auto r = imagenes::reducir_imagen(grande, 1920, 900);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(jpeg_reducido_por_el_codec)->Unit(benchmark::kMillisecond);

// Our codec scales a landscape picture to the box's width (1920 × 1080); ImageMagick is asked for
// the same size, reading and writing files as its command does.
void jpeg_reducido_por_imagemagick(benchmark::State& estado) {
    auto& f = fixture();
    if (!f.lista) return estado.SkipWithError("ImageMagick could not make the pictures");
    const std::string orden =
        fmt::format("{} -limit thread 1 '{}' -resize 1920x1080 -quality 80 '{}'", kConvert, f.grande.string(), f.reducida.string());
    for (auto _ : estado) {
        if (std::system(orden.c_str()) != 0) return estado.SkipWithError("ImageMagick failed");
    }
}
BENCHMARK(jpeg_reducido_por_imagemagick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
