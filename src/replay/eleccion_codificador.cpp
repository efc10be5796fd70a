/*
 * Turns a codec and device choice into an ordered list of encoders to try, and writes the encoder
 * settings through ApiCodec. The lists come from filtering the platform's encoders by format name,
 * and an empty list means nothing matched. Settings are applied mode first, because whether the
 * encoder accepts a rate-control mode decides which rate values follow. The probe at the end walks
 * the same hardware list until one encoder opens.
 */
#include "replay/eleccion_codificador.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "nucleo/diag.hpp"
#include "plataforma/codificadores.hpp"
#include "replay/registro.hpp"

namespace replay::codificador {
nucleo::Resultado<EstadoCodificador> abrir_candidato(const AjustesCodificador& a, const editor::Candidato& c);
}

namespace replay::editor {

std::atomic<std::uint8_t> gop_corto{0};

namespace {

const char* formato_de(Codec c) {
    switch (c) {
        case Codec::Hevc: return "hevc";
        case Codec::Av1: return "av1";
        case Codec::H264: break;
    }
    return "h264";
}

void anotar(const std::string& linea) {
    registrar(linea);
    nucleo::diag("replayvyr", "{}", linea);
}

}  // namespace

// `grafica` has no effect on the software list, whose entries carry no device.
std::vector<Candidato> buscar_codificador(Codec codec, bool hardware, std::optional<std::uint64_t> grafica) {
    std::vector<Candidato> r;
    const std::string formato = formato_de(codec);
    const auto lista = plataforma::codificadores();
    if (!hardware) {
        for (const auto& c : lista->software())
            if (c.formato == formato) r.push_back({c.nombre, std::nullopt});
        return r;
    }
    for (const auto& g : lista->graficas()) {
        if (grafica && g.id != *grafica) continue;
        for (const auto& c : g.codificadores)
            if (c.formato == formato) r.push_back({c.nombre, g.id});
    }
    return r;
}

std::vector<std::pair<std::uint64_t, std::string>> adaptadores() {
    std::vector<std::pair<std::uint64_t, std::string>> r;
    for (const auto& g : plataforma::codificadores()->graficas()) r.emplace_back(g.id, g.nombre);
    return r;
}

// A chosen adapter brings no other device's encoders, and the automatic choice lists hardware
// only; software encoders appear just for the Cpu choice.
std::vector<Candidato> candidatos(Codec codec, const Dispositivo& d, std::optional<std::uint64_t> preferida) {
    switch (d.tipo) {
        case Dispositivo::Tipo::Adaptador: return buscar_codificador(codec, true, d.adaptador);
        case Dispositivo::Tipo::Cpu: return buscar_codificador(codec, false);
        case Dispositivo::Tipo::Automatico: break;
    }
    if (!preferida) return buscar_codificador(codec, true);
    auto r = buscar_codificador(codec, true, *preferida);
    // With one device its own list may come back empty; the list of every device still finds it.
    if (adaptadores().size() < 2) {
        auto todos = buscar_codificador(codec, true);
        r.insert(r.end(), todos.begin(), todos.end());
    }
    return r;
}

// At 60 fps this gives 180 frames for low latency, or 30 once gop_corto is set, 120 for a live
// quality and 60 otherwise. The minimum of 1 matters at 1 fps, where half the rate rounds down to
// 0.
std::uint32_t intervalo_clave(const AjustesCodificador& a, bool calidad) {
    if (a.baja_latencia) return gop_corto.load() ? std::max<std::uint32_t>(a.fps / 2, 1) : 3 * a.fps;
    return calidad ? 2 * a.fps : a.fps;
}

void aplicar_ajustes(ApiCodec& api, const AjustesCodificador& a, bool calidad) {
    std::string error;
    auto poner = [&](Propiedad p, std::uint64_t v) { return api.poner(p, v, error); };
    bool por_calidad = false;
    // por_calidad becomes true only if the encoder takes the mode; a refused quantizer afterwards
    // is logged but does not bring back the bit-rate modes.
    if (a.qp_constante && poner(Propiedad::ModoControl, 3)) {
        por_calidad = true;
        if (!poner(Propiedad::Qp, a.qp)) anotar(fmt::format("el codificador no admite el QP {}: {}", a.qp, error));
        const std::uint64_t qp = a.qp;
        // The factors are 2^16 and 2^32, so a qp of 23 (hex 17) becomes hex 001700170017. The qp
        // must fit in 16 bits or it spills into the next field.
        poner(Propiedad::QpPorTipo, qp + qp * 65'536 + qp * 4'294'967'296ull);
    }
    if (!por_calidad) {
        if (a.baja_latencia && poner(Propiedad::ModoControl, 1)) {
            poner(Propiedad::BitrateMedio, a.bitrate);
            // One and a half times the average: 12,000,000 gives 18,000,000. Widening before the
            // multiplication keeps the product from overflowing a 32-bit value.
            poner(Propiedad::BitrateMaximo, static_cast<std::uint64_t>(a.bitrate / 2) * 3);
            // Three thirty-seconds of the bit rate: 12,000,000 gives 1,125,000.
            poner(Propiedad::Buffer, static_cast<std::uint64_t>(a.bitrate / 32) * 3);
        } else {
            // Also reached in low latency when the encoder refuses the peak-constrained mode; no
            // maximum or buffer is set then.
            poner(Propiedad::ModoControl, 0);
            poner(Propiedad::BitrateMedio, a.bitrate);
        }
    }
    if (a.baja_latencia) {
        poner(Propiedad::CalidadVelocidad, a.alto <= 1440 ? 80 : 60);
        if (a.codec == Codec::H264) poner(Propiedad::Cabac, 1);
    }
    poner(Propiedad::Gop, intervalo_clave(a, calidad));
    // B-frames refer to later frames, so the encoder would have to hold frames back before output.
    if (a.baja_latencia || calidad) poner(Propiedad::BFrames, 0);
    if (a.baja_latencia) poner(Propiedad::BajaLatencia, 1);
}

nucleo::Resultado<CodificadorAbierto> abrir_codificador(const AjustesCodificador& a) {
    auto e = codificador::crear_codificador(a);
    if (!e) return e.error();
    return CodificadorAbierto{std::move(*e), std::make_shared<CeldaCompartida>()};
}

void parar_transformacion(EstadoCodificador& e) {
    // An encoder state without a `motor` has nothing to end, so the call does nothing.
    if (e.motor) e.motor->terminar();
}

}  // namespace replay::editor

namespace replay::video {

bool probar_codificador(std::string_view formato) {
    codificador::AjustesCodificador a;
    a.ancho = 1920;
    a.alto = 1080;
    a.fps = 60;
    a.bitrate = 12'000'000;
    a.codec = formato == "av1" ? codificador::Codec::Av1 : formato == "hevc" ? codificador::Codec::Hevc : codificador::Codec::H264;
    // An unknown format was mapped to H.264 just above, so without this check it would report on
    // H.264 instead of returning false.
    if (formato != "av1" && formato != "hevc" && formato != "h264") return false;
    for (const auto& c : editor::buscar_codificador(a.codec, true)) {
        auto e = codificador::abrir_candidato(a, c);
        if (!e) continue;
        // The encoder was opened only as a test and is closed before the answer is returned.
        editor::cerrar_codificador(*e);
        return true;
    }
    return false;
}

}  // namespace replay::video
