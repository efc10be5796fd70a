// The stream scene's drawing cost: 600 frames of 1920×1080 holding the screen on the left half, a
// picture top right, a text and a chat box of ten lines, drawn by our cairo back end and scaled to
// NV12, side by side with the ffmpeg command line composing the same inputs with its overlay and
// drawtext filters into NV12 and a null output. Counters: processor seconds of each, their ratio
// (goal: at most 1.5), and how often the canvas's text-format and chat-line caches answered.
// Run: perf_escenas (a release build; the sanitizers of the test build distort the figures).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/temporal.hpp"
#include "replay/composicion.hpp"
#include "replay/superficies.hpp"

namespace {

namespace es = replay::escena;
namespace fs = std::filesystem;

// Draws one scene in two ways and compares processor time, not wall time. patron makes the pixels
// once: the canvas reads them from memory through the layers, and ffmpeg reads them from the files
// escribir_png writes. cpu is read before and after each half, on this process for ours and on its
// ended children for ffmpeg. A step that fails skips the benchmark before the counters are set.
constexpr int kCuadros = 600;
// The layers are placed in fractions of these, but ffmpeg's filter holds pixel positions such as
// 960:1080 and 1400:40, so a new size means changing both.
constexpr std::uint32_t W = 1920, H = 1080;

// User plus system seconds: 1 s and 500,000 µs give 1.5. RUSAGE_CHILDREN counts a child only once
// it has ended and been waited for, which std::system does before it returns.
double cpu(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Two gradients and an XOR texture, the same on every run. With w = 1920, x = 960 gives 960 * 255
// / 1920 = 127, and the last column 254.
std::vector<std::uint8_t> patron(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> p(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* px = &p[(std::size_t{y} * w + x) * 4];
            px[0] = static_cast<std::uint8_t>(x * 255 / w);
            px[1] = static_cast<std::uint8_t>(y * 255 / h);
            px[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            px[3] = 255;
        }
    return p;
}

// Cairo works on the caller's buffer without copying it, so px must live until the surface is
// destroyed. RGB24 takes 32 bits per pixel and ignores the fourth byte, hence a stride of w * 4.
void escribir_png(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t h, const fs::path& ruta) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(px.data()), CAIRO_FORMAT_RGB24,
                                                             static_cast<int>(w), static_cast<int>(h), static_cast<int>(w * 4));
    cairo_surface_write_to_png(s, ruta.c_str());
    cairo_surface_destroy(s);
}

// Each line needs its ": ", where the chat splits name from text; ffmpeg draws the line whole.
const char* const kLineas[10] = {"ana: hola a todos",       "beto: buen directo",     "carla: que juego es",
                                 "dani: gg",                "eva: vamos!!",           "fede: otra partida",
                                 "gala: saludos desde aqui", "hugo: jajaja",          "ines: que tal",
                                 "juan: primera vez aqui"};

void BM_escena_1080p(benchmark::State& s) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return s.SkipWithError("ffmpeg no está instalado");
    apoyo::CarpetaTemporal carpeta;
    const auto pantalla = patron(W, H);
    const auto imagen = patron(400, 300);
    const fs::path png_pantalla = carpeta.ruta() / "pantalla.png", png_imagen = carpeta.ruta() / "imagen.png";
    escribir_png(pantalla, W, H, png_pantalla);
    escribir_png(imagen, 400, 300, png_imagen);

    // One instant stamps the messages and is passed with every frame, so their age stays zero
    // throughout.
    const auto ahora = std::chrono::steady_clock::now();
    std::vector<replay::MensajeCapa> mensajes;
    for (int i = 0; i < 10; ++i) {
        const std::string l = kLineas[i];
        const auto dos = l.find(": ");
        mensajes.push_back({i % 2 ? "kick" : "twitch", "", l.substr(0, dos), l.substr(dos + 2), ahora, 0});
    }
    es::Capa::Chat chat;
    chat.rect = {0.52f, 0.45f, 0.45f, 0.5f};
    chat.mensajes = std::make_shared<const std::vector<replay::MensajeCapa>>(mensajes);
    chat.tam = 0.03f;
    es::Capa::Imagen im;
    im.nombre = "imagen";
    im.pixeles = imagen.data();
    im.bytes = imagen.size();
    im.version = 1;
    im.ancho_px = 400;
    im.alto_px = 300;
    // The float literals matter: W is an integer, and 1400 / W would be 0 instead of 0.729.
    im.rect = {1400.f / W, 40.f / H, 400.f / W, 300.f / H};
    // Same order as ffmpeg's filter chain: background, screen, picture, title, chat. The sizes
    // match closely too: 0.06 of 1080 is 64.8 against fontsize=65, and 0.03 is 32.4 against 32.
    const std::vector<es::Capa> capas{{es::Capa::Color{0x0D0B1A}},
                                      {es::Capa::Pantalla{{0, 0, 0.5f, 1}, {0, 0, 0, 0}, false}},
                                      {im},
                                      {es::Capa::Texto{{0.52f, 0.33f, 0.45f, 0.1f}, "Vornelle Kestrun", 0xFFFFFF, 0.06f, 1, true}},
                                      {chat}};
    const es::Pixeles fuente{pantalla.data(), static_cast<int>(W * 4), W, H, false};

    double propia = 0, ajena = 0;
    // Kept across all frames, so its caches can answer from the second frame on and their counts
    // add up until they are read at the end.
    es::Lienzo lienzo(es::motor_cairo());
    for (auto _ : s) {
        replay::video::Pool pool;
        const double c0 = cpu(RUSAGE_SELF);
        for (int i = 0; i < kCuadros; ++i) {
            // componer leaves the frame in lienzo.bgra, which the scaling step below reads, so the
            // order of the two is fixed.
            if (!es::componer(lienzo, W, H, &fuente, capas, ahora)) return s.SkipWithError("la escena no se pinta");
            const replay::video::FuenteBgra f{lienzo.bgra.data(), static_cast<int>(W * 4), W, H, 87};
            if (!replay::video::copia_escalada(pool, f, W, H)) return s.SkipWithError("no se escala");
        }
        propia = cpu(RUSAGE_SELF) - c0;

        std::string filtro = fmt::format(
            "color=c=0x0d0b1a:s={}x{}:r=60[fondo];[0]scale=960:1080[p];[fondo][p]overlay=0:0:shortest=1[a];"
            "[a][1]overlay=1400:40[b];[b]drawtext=font=Sans:text='Vornelle Kestrun':fontsize=65:fontcolor=white:"
            "x=1000+(860-tw)/2:y=360+(108-th)/2:shadowcolor=black@0.6:shadowx=4:shadowy=4",
            W, H);
        // The lines hold colons, which the filter options would split: ffmpeg reads them from files.
        for (int i = 0; i < 10; ++i) {
            const fs::path linea = carpeta.ruta() / fmt::format("linea{}.txt", i);
            if (FILE* f = std::fopen(linea.c_str(), "w")) {
                std::fputs(kLineas[i], f);
                std::fclose(f);
            }
            // The ten lines go from y = 500 to 905, inside the chat's rectangle, which spans 486
            // to 1026.
            filtro += fmt::format(",drawtext=font=Sans:textfile={}:fontsize=32:fontcolor=white:x=1020:y={}:"
                                  "shadowcolor=black@0.6:shadowx=2:shadowy=2",
                                  linea.string(), 500 + 45 * i);
        }
        filtro += ",format=nv12";
        // Both pictures loop without end, so -frames:v is what stops ffmpeg, at our own frame
        // count. The filter goes in double quotes because it holds single quotes itself.
        const std::string orden = fmt::format(
            "ffmpeg -loglevel error -nostats -y -loop 1 -framerate 60 -i '{}' -loop 1 -framerate 60 -i '{}' "
            "-filter_complex \"{}\" -frames:v {} -f null - 2>&1",
            png_pantalla.string(), png_imagen.string(), filtro, kCuadros);
        // The children's total already includes the shell that looked for ffmpeg; the subtraction
        // takes it out.
        const double c1 = cpu(RUSAGE_CHILDREN);
        if (std::system(orden.c_str()) != 0) return s.SkipWithError("ffmpeg falló");
        ajena = cpu(RUSAGE_CHILDREN) - c1;
    }
    s.counters["cpu_propia_s"] = propia;
    s.counters["cpu_ffmpeg_s"] = ajena;
    s.counters["razon"] = ajena > 0 ? propia / ajena : 0;
    const auto tasa = [](std::uint64_t a, std::uint64_t f) { return a + f ? double(a) / double(a + f) : 0.0; };
    s.counters["aciertos_formato"] = tasa(lienzo.aciertos_formato, lienzo.fallos_formato);
    s.counters["aciertos_lineas"] = tasa(lienzo.aciertos_maqueta, lienzo.fallos_maqueta);
}
// One iteration already draws all the frames, and propia and ajena are overwritten, not summed.
// The reported time covers both halves, so the counters are the figures to compare.
BENCHMARK(BM_escena_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
