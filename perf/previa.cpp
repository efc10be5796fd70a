// The stream preview's JPEG encoding: 200 pictures of 640×360 encoded at quality 72 by the
// preview's encoder, side by side with cjpeg -quality 72 on the same pictures written as PPM.
// cjpeg runs once per picture, so its process start is measured on a 1×1 picture the same number
// of times and taken off. Counters: processor seconds of each, and their ratio (goal: at most 1.1).
// Run: perf_previa (a release build; the sanitizers of the test build distort the figures).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/temporal.hpp"
#include "replay/previa.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kFotos = 200;
constexpr std::uint32_t W = 640, H = 360;

double cpu(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A moving gradient with some detail, so every picture differs.
std::vector<std::uint8_t> foto(int n) {
    std::vector<std::uint8_t> rgb(std::size_t(W) * H * 3);
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            auto* p = &rgb[(std::size_t(y) * W + x) * 3];
            p[0] = static_cast<std::uint8_t>((x + n * 3) * 255 / W);
            p[1] = static_cast<std::uint8_t>(y * 255 / H);
            p[2] = static_cast<std::uint8_t>(((x / 8) ^ (y / 8)) * 9 + n);
        }
    return rgb;
}

void escribir_ppm(const fs::path& ruta, const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h) {
    std::ofstream f(ruta, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

double cjpeg_cpu(const std::vector<fs::path>& entradas, const fs::path& salida) {
    const double antes = cpu(RUSAGE_CHILDREN);
    for (const auto& e : entradas) {
        const auto orden = fmt::format("cjpeg -quality 72 -outfile '{}' '{}'", salida.string(), e.string());
        if (std::system(orden.c_str()) != 0) return -1;
    }
    return cpu(RUSAGE_CHILDREN) - antes;
}

void BM_previa_jpeg_640x360(benchmark::State& s) {
    if (std::system("command -v cjpeg >/dev/null 2>&1") != 0) return s.SkipWithError("cjpeg no está instalado");
    apoyo::CarpetaTemporal carpeta;
    std::vector<std::vector<std::uint8_t>> fotos;
    std::vector<fs::path> ppm, vacias;
    for (int i = 0; i < kFotos; ++i) {
        fotos.push_back(foto(i));
        ppm.push_back(carpeta.ruta() / fmt::format("{}.ppm", i));
        escribir_ppm(ppm.back(), fotos.back(), W, H);
    }
    escribir_ppm(carpeta.ruta() / "1x1.ppm", {0, 0, 0}, 1, 1);
    vacias.assign(kFotos, carpeta.ruta() / "1x1.ppm");
    double nuestro = 0, suyo = 0, arranque = 0;
    std::size_t bytes = 0;
    for (auto _ : s) {
        const double antes = cpu(RUSAGE_SELF);
        for (const auto& f : fotos) {
            auto j = replay::escena::jpeg_rgb(f, W, H, 72);
            if (!j) return s.SkipWithError(j.mensaje().c_str());
            bytes += j->size();
            benchmark::DoNotOptimize(j->data());
        }
        nuestro += cpu(RUSAGE_SELF) - antes;
        const double c = cjpeg_cpu(ppm, carpeta.ruta() / "salida.jpg");
        const double a = cjpeg_cpu(vacias, carpeta.ruta() / "vacia.jpg");
        if (c < 0 || a < 0) return s.SkipWithError("cjpeg falló");
        suyo += c;
        arranque += a;
    }
    const double neto = std::max(suyo - arranque, 1e-9);
    s.counters["nuestro_cpu_s"] = nuestro;
    s.counters["cjpeg_cpu_s"] = suyo;
    s.counters["cjpeg_arranque_s"] = arranque;
    s.counters["proporcion"] = nuestro / neto;
    s.counters["bytes_por_foto"] = double(bytes) / double(kFotos * s.iterations());
}
BENCHMARK(BM_previa_jpeg_640x360)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
