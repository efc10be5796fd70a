#include "replay/captura.hpp"

#include <cmath>
#include <limits>

#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"

namespace replay {

std::int64_t tiempo_mf() {
    using namespace std::chrono;
    return duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(
               nucleo::reloj::monotono().time_since_epoch())
        .count();
}

std::string nombre_pista(std::uint8_t fuente) {
    switch (fuente) {
        case 1: return "Discord";
        case 2: return idioma::traducir("Micro");
        case 3: return idioma::traducir("Resto del PC");
        default: return idioma::traducir("Juego");
    }
}

std::vector<std::string> nombres_pistas(const std::vector<std::uint8_t>& fuentes, bool mezclar) {
    std::vector<std::string> r;
    for (auto f : fuentes) r.push_back(nombre_pista(f));
    if (!mezclar || r.empty()) return r;
    std::string unido;
    for (const auto& n : r) unido += (unido.empty() ? "" : " + ") + n;
    return {unido};
}

}  // namespace replay

namespace replay::video {

double factor_codec(Codec c) {
    switch (c) {
        case Codec::Av1: return 0.5;
        case Codec::Hevc: return 0.6;
        case Codec::H264: break;
    }
    return 1.0;
}

std::uint32_t bitrate_h264(Codec c, std::uint32_t bitrate) {
    const double v = double(bitrate) / factor_codec(c);
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

const char* nombre_codec(Codec c) {
    switch (c) {
        case Codec::Av1: return "Av1";
        case Codec::Hevc: return "Hevc";
        case Codec::H264: break;
    }
    return "H264";
}

Codec codec_de_texto(std::string_view t) {
    if (t == "av1" || t == "auto") return Codec::Av1;
    if (t == "hevc") return Codec::Hevc;
    return Codec::H264;
}

std::vector<Codec> codecs_a_probar(Codec preferido) {
    switch (preferido) {
        case Codec::Av1: return {Codec::Av1, Codec::Hevc, Codec::H264};
        case Codec::Hevc: return {Codec::Hevc, Codec::H264};
        case Codec::H264: break;
    }
    return {Codec::H264};
}

Programa programa_inicial(std::int64_t ahora, std::uint32_t fps) {
    return {ahora, 10'000'000 / std::max<std::uint32_t>(fps, 1), 0};
}

void cambiar_fps(Programa& p, std::uint32_t fps) {
    const std::int64_t intervalo = 10'000'000 / std::max<std::uint32_t>(fps, 1);
    if (intervalo == p.intervalo) return;
    p.intervalo = intervalo;
    p.contador = 0;
}

bool saltar_pasados(Programa& p, std::int64_t ahora) {
    // Each frame belongs to its slot: a loop still on an earlier one once the next deadline's
    // interval has begun drops the slots it missed. Catching up instead made the frames after a
    // stall in a burst and then lost a run of them at once, which a viewer sees as a stutter; a
    // loop that cannot keep the rate now loses single frames spread evenly.
    if (ahora - p.plazo < p.intervalo) return false;
    // Whole intervals are skipped, never a fraction: a frame time off the grid leaves a player
    // that reads the rate from the times with an average rate instead, and it then shows two
    // frames on one tick all through the clip. The next frame is the grid's last deadline before
    // now, not the first after it: the gap is what the loop really missed, without one more
    // interval of waiting on top.
    // The counter skips with it, so a consumer that takes every n-th frame stays on its own grid:
    // counting only the frames made would move a 30 fps stream of a 60 fps loop half a frame
    // off, and a server reading its times at 30 fps would see two frames on a tick.
    const std::int64_t saltados = (ahora - p.plazo) / p.intervalo;
    p.plazo += saltados * p.intervalo;
    p.contador += static_cast<std::uint64_t>(saltados);
    return true;
}

bool avanzar_plazo(Programa& p, std::int64_t ahora) {
    ++p.contador;
    p.plazo += p.intervalo;
    return saltar_pasados(p, ahora);
}

bool toca_cuadro(const Programa& p, std::uint32_t fps_bucle, std::uint32_t fps) {
    const std::uint64_t divisor = std::max<std::uint32_t>(1, fps_bucle / std::max<std::uint32_t>(1, fps));
    return p.contador % divisor == 0;
}

TrasFallo tras_fallo(Reintentos& r, bool hubo_salida) {
    if (!hubo_salida && r.codec != Codec::H264) {
        r.bitrate = bitrate_h264(r.codec, r.bitrate);
        r.codec = Codec::H264;
        return TrasFallo::CambiarAH264;
    }
    if (hubo_salida) {
        r.seguidos = 0;
        return TrasFallo::Reintentar;
    }
    if (r.seguidos >= 5) return TrasFallo::Rendirse;
    ++r.seguidos;
    return TrasFallo::Reintentar;
}

}  // namespace replay::video
