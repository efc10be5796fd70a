#pragma once
// A clip made the way the recorder makes one: frames and tones through the capture's own
// encoders into a replay store, written by the clip writer. For the programs that link replay.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/fmp4.hpp"

namespace apoyo {

struct ClipGrabado {
    double segundos = 2;
    std::uint32_t ancho = 64, alto = 48, fps = 30;
    std::uint32_t segundos_por_clave = 1;  // seconds between key frames
    // Still stripes instead of stripes that brighten until they wrap: the encoder sees no change of
    // scene and keeps to the key frames asked for, however long the clip.
    bool sin_cortes = false;
    // One audio track per tone, a sine of that many hertz on both sides; its name beside it.
    std::vector<double> tonos = {440};
    std::vector<std::string> nombres = {"Juego"};
    // Where the audio starts against the video, in 100 ns units.
    std::int64_t audio_desde = 0;
    bool mkv = true;
};

// H.264 with a key frame every `segundos_por_clave`, moving stripes so every frame differs; AAC in 20 ms blocks.
inline nucleo::Resultado<void> grabar_clip(const std::filesystem::path& ruta, const ClipGrabado& g) {
    namespace co = replay::codificador;
    namespace ed = replay::editor;
    namespace al = replay::almacen;
    constexpr std::int64_t S = 10'000'000;
    co::AjustesCodificador a;
    a.ancho = g.ancho;
    a.alto = g.alto;
    a.fps = g.fps;
    a.bitrate = 1'000'000;
    a.baja_latencia = true;
    auto e = co::crear(a);
    if (!e) return e.error();
    auto creado = al::crear(std::nullopt, al::kVentanaSinFin);
    if (!creado) return creado.error();
    auto almacen = al::compartir(std::move(*creado));
    co::CeldaCompartida celda;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(g.ancho) * g.alto), uv(static_cast<std::size_t>(g.ancho) * g.alto / 2, 128);
    const int cuadros = static_cast<int>(std::lround(g.segundos * g.fps));
    for (int i = 0; i < cuadros; ++i) {
        for (std::size_t k = 0; k < y.size(); ++k)
            y[k] = g.sin_cortes ? static_cast<std::uint8_t>((k % g.ancho) * 2)
                                : static_cast<std::uint8_t>(((k % g.ancho) + static_cast<std::size_t>(i) * 3) & 0xFF);
        co::CuadroNv12 c{i * S / g.fps, S / g.fps, y.data(), static_cast<int>(g.ancho), uv.data(),
                         static_cast<int>(g.ancho), i % static_cast<int>(g.fps * g.segundos_por_clave) == 0};
        if (auto r = ed::procesar_muestra(*e, c, *almacen, celda); !r) return r.error();
    }
    ed::cerrar_codificador(*e);
    const int bloques = static_cast<int>(std::lround(g.segundos * 50));
    for (std::size_t p = 0; p < g.tonos.size(); ++p) {
        auto aac = ed::crear_codificador_aac();
        if (!aac) return aac.error();
        for (int b = 0; b < bloques; ++b) {
            std::vector<std::int16_t> bloque(960 * 2);
            for (int i = 0; i < 960; ++i)
                bloque[2 * static_cast<std::size_t>(i)] = bloque[2 * static_cast<std::size_t>(i) + 1] =
                    static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * g.tonos[p] * (b * 960 + i) / 48000.0));
            if (auto r = ed::codificar_audio(**aac, bloque, g.audio_desde + b * S / 50, *almacen,
                                             static_cast<std::uint8_t>(p + 1));
                !r)
                return r.error();
        }
    }
    auto muestras = al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    if (!muestras) return muestras.error();
    const auto descripcion = celda.bloquear()->descripcion;
    if (!descripcion) return nucleo::fallo("el codificador no dio su descripción");
    return replay::fmp4::guardar_clip(ruta, *descripcion, g.nombres, *muestras, g.mkv);
}

// The pitch of the left side of interleaved 16-bit stereo at 48 kHz, from its rising zero
// crossings; 0 for silence.
inline double frecuencia(const std::vector<std::int16_t>& intercalado) {
    const std::size_t cuadros = intercalado.size() / 2;
    int cruces = 0;
    for (std::size_t i = 1; i < cuadros; ++i)
        if (intercalado[2 * (i - 1)] < 0 && intercalado[2 * i] >= 0) ++cruces;
    return cuadros ? cruces * 48000.0 / static_cast<double>(cuadros) : 0;
}

// Little-endian 16-bit values, as a WAV file's data holds them.
inline std::vector<std::int16_t> valores_pcm(std::string_view bytes) {
    std::vector<std::int16_t> r(bytes.size() / 2);
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) | static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    return r;
}

// The largest difference between two pieces of a WAV file's data that start at byte `desde` of
// the file, sample by sample; -1 when their lengths differ. Windows of a track decoded apart agree
// to within a unit or two of rounding: what this catches is a piece put in the wrong place.
inline int diferencia_pcm(std::string_view a, std::string_view b, std::uint64_t desde) {
    if (a.size() != b.size()) return -1;
    const std::size_t salto = desde < 44 ? 44 - desde : (2 - (desde - 44) % 2) % 2;
    if (salto >= a.size()) return 0;
    const auto x = valores_pcm(a.substr(salto)), y = valores_pcm(b.substr(salto));
    int peor = 0;
    for (std::size_t i = 0; i < x.size(); ++i) peor = std::max(peor, std::abs(x[i] - y[i]));
    return peor;
}

}  // namespace apoyo
