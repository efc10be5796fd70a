#pragma once
// The sums a capture needs before and while it runs (output sizes are calculo.hpp's): the
// recorder clock, track names, the codec fallback and the frame schedule of the video thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "replay/codificador.hpp"

namespace replay {

// The recorder clock: the monotonic clock in 100 ns ticks.
std::int64_t tiempo_mf();

// The display name of a source's track, in the interface language.
std::string nombre_pista(std::uint8_t fuente);
// One name per source, or with `mezclar` one name joining them all with " + "; none for no source.
std::vector<std::string> nombres_pistas(const std::vector<std::uint8_t>& fuentes, bool mezclar);

}  // namespace replay

namespace replay::video {

using codificador::Codec;

// How much less bit rate a codec needs than H.264 for the same picture.
double factor_codec(Codec c);
// A bit rate meant for `c` as the H.264 bit rate: divided by the codec's factor, clamped, truncated.
std::uint32_t bitrate_h264(Codec c, std::uint32_t bitrate);
// "Av1", "Hevc", "H264": the names log lines use.
const char* nombre_codec(Codec c);
// "av1" and "auto" → AV1, "hevc" → HEVC, anything else → H.264.
Codec codec_de_texto(std::string_view texto);
// The codecs tried from a preferred one: AV1, HEVC, H.264 from that one on.
std::vector<Codec> codecs_a_probar(Codec preferido);

// The video thread's frame schedule on the recorder clock.
struct Programa {
    std::int64_t plazo = 0;      // next deadline, ticks since the capture's start
    std::int64_t intervalo = 0;  // 10,000,000 / frame rate
    std::uint64_t contador = 0;  // frames scheduled since the last rate change
};
Programa programa_inicial(std::int64_t ahora, std::uint32_t fps);
// A new loop rate restarts the counter on the new interval; the deadline stays.
void cambiar_fps(Programa& p, std::uint32_t fps);
// After a deadline's frame: the next one, then as `saltar_pasados` (the missed frames are never
// caught up). True when frames were dropped.
bool avanzar_plazo(Programa& p, std::int64_t ahora);
// Before a deadline's frame is made: a loop that woke past the deadline's whole interval takes
// the last deadline at or before `ahora` instead, so the picture carries the time it was taken at
// (the deadlines passed are dropped and counted in `contador`). True when frames were dropped.
bool saltar_pasados(Programa& p, std::int64_t ahora);
// Whether a consumer at `fps` takes the frame of this deadline from a loop at `fps_bucle`.
bool toca_cuadro(const Programa& p, std::uint32_t fps_bucle, std::uint32_t fps);

// What the thread does after a run that failed while no stop was asked.
struct Reintentos {
    Codec codec = Codec::H264;
    std::uint32_t bitrate = 0;
    std::uint32_t seguidos = 0;  // counted retries in a row without any output, with H.264
};
enum class TrasFallo { CambiarAH264, Reintentar, Rendirse };
// `hubo_salida`: the encoder had delivered a sample in that run. CambiarAH264 has already turned
// the codec and bit rate in `r`; the next run is immediate and logs " falla al empezar (".
TrasFallo tras_fallo(Reintentos& r, bool hubo_salida);

}  // namespace replay::video
