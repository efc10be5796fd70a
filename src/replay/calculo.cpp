/*
 * Turns the recorder's settings into numbers and gathers them, with the encoders, folder and
 * recorder state, into the page's JSON. calcular is the centre: it takes the monitor's size,
 * derives the output size, then the format, then the bit rate, and from the rate the clip and
 * memory sizes. Each step needs the one before it, so their order matters. estado_pagina collects
 * the values and escribir_pagina only serialises them, through the field tables.
 */
#include "replay/calculo.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "hud/ajustes.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/monitores.hpp"
#include "replay/capacidades.hpp"
#include "replay/carpeta.hpp"
#include "replay/estado.hpp"
#include "tvvyr/codificadores.hpp"

namespace replay {

namespace {

// Casting a double outside the target's range is undefined, so both ends are handled first. The
// negated test also sends NaN to 0, which a plain v <= 0 would let through.
std::uint32_t a_u32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Highest rate offered, in whole Mbit/s between 10 and 150, with f as the format's factor. For
// 1920x1080 at 60 fps and f = 1: 1920 * 0.8 * 1080 * 60 = 99.5 million, so 100; with f = 0.5 it is
// 50.
double tope_mbps(double ancho, double alto, double fps, double f) {
    return std::round(std::clamp(ancho * 0.8 * alto * fps * f / 1'000'000.0, 10.0, 150.0));
}

// Any other text, "personalizada" included, gets the middle value 0.16.
double bits_por_pixel(std::string_view calidad) {
    if (calidad == "baja") return 0.08;
    if (calidad == "alta") return 0.27;
    if (calidad == "ultra") return 0.4;
    return 0.16;
}

std::pair<std::uint32_t, std::uint32_t> monitor_principal() {
    auto lista = plataforma::monitores()->lista();
    for (const auto& m : lista)
        if (m.primario && m.area.ancho > 0 && m.area.alto > 0)
            return {static_cast<std::uint32_t>(m.area.ancho), static_cast<std::uint32_t>(m.area.alto)};
    // The monitor at the origin stands in for the primary one when none says so.
    for (const auto& m : lista)
        if (m.area.x <= 0 && m.area.y <= 0 && m.area.derecha() > 0 && m.area.abajo() > 0 && m.area.ancho > 0 &&
            m.area.alto > 0)
            return {static_cast<std::uint32_t>(m.area.ancho), static_cast<std::uint32_t>(m.area.alto)};
    return {1920, 1080};
}

using nucleo::json::campo_escrito;

// Rates and sizes that are not finite go out as null.
constexpr std::array kCamposCalculo{
    campo_escrito<&CalculoGrabador::ancho>("ancho"),
    campo_escrito<&CalculoGrabador::alto>("alto"),
    campo_escrito<&CalculoGrabador::fps>("fps"),
    campo_escrito<&CalculoGrabador::formato>("formato"),
    campo_escrito<&CalculoGrabador::mbps, &real_o_nulo>("mbps"),
    campo_escrito<&CalculoGrabador::qp>("qp"),
    campo_escrito<&CalculoGrabador::max_mbps, &real_o_nulo>("max_mbps"),
    campo_escrito<&CalculoGrabador::mbps_normal, &real_o_nulo>("mbps_normal"),
    campo_escrito<&CalculoGrabador::pistas>("pistas"),
    campo_escrito<&CalculoGrabador::segundos>("segundos"),
    campo_escrito<&CalculoGrabador::mb_clip, &real_o_nulo>("mb_clip"),
    campo_escrito<&CalculoGrabador::mb_memoria, &real_o_nulo>("mb_memoria"),
    campo_escrito<&CalculoGrabador::ram_libre, &real_o_nulo>("ram_libre"),
};

}  // namespace

std::pair<std::uint32_t, std::uint32_t> tamano_monitor() { return monitor_principal(); }

// Width follows height in the source's proportions. A 1366x768 source with "720" gives 1366 * 720
// / 768 = 1280.6, rounded to 1281 and then cut to the even 1280, so 1280x720. A text that is not a
// number keeps the source's height.
std::pair<std::uint32_t, std::uint32_t> tamano_salida(std::string_view resolucion, std::uint32_t w, std::uint32_t h) {
    auto objetivo = nucleo::texto::leer_u32(resolucion);
    // The minimums also keep the division by h2 below away from zero.
    const std::uint64_t h2 = std::max<std::uint32_t>(h, 240);
    const std::uint64_t w2 = std::max<std::uint32_t>(w, 320);
    const std::uint64_t alto = (!objetivo || h2 < *objetivo) ? h2 : *objetivo;
    double ancho_d = std::round(static_cast<double>(w2) * static_cast<double>(alto) / static_cast<double>(h2));
    const std::uint64_t ancho = static_cast<std::uint64_t>(std::clamp(ancho_d, 0.0, 4294967295.0));
    if (ancho <= 4096) return {static_cast<std::uint32_t>(ancho & ~1ull), static_cast<std::uint32_t>(alto & ~1ull)};
    // Too wide: the height shrinks by the same ratio as the width. A 5120x1440 source kept at full
    // height becomes 4096 by 1440 * 4096 / 5120 = 1152.
    auto alto2 = static_cast<std::uint64_t>(std::round(static_cast<double>(alto) * 4096.0 / static_cast<double>(ancho)));
    return {4096, static_cast<std::uint32_t>(alto2 & ~1ull)};
}

// A named encoder counts only while it is in the current list. A saved "gpu:" id whose card has
// gone, or any unknown text, falls back to "grafica".
std::string codificador_elegido(std::string_view codificador) {
    if (codificador == "cpu" || codificador.rfind("gpu:", 0) == 0)
        for (const auto& d : tvvyr::copiar_codificadores())
            if (d.id == codificador) return std::string(codificador);
    return "grafica";
}

// The saved format wins if the chosen encoder offers it; then av1, then h264, then whatever is
// listed first. An empty list still yields "h264", so callers never get an empty format.
std::string formato_efectivo(const Ajustes& a) {
    auto lista = tvvyr::codecs_de_codificador(codificador_elegido(a.codificador));
    auto ofrece = [&](std::string_view f) {
        return std::any_of(lista.begin(), lista.end(), [&](const auto& p) { return p.first == f; });
    };
    if (ofrece(a.formato)) return a.formato;
    if (ofrece("av1")) return "av1";
    if (ofrece("h264")) return "h264";
    if (!lista.empty()) return lista.front().first;
    return "h264";
}

// Share of the h264 bit rate that each format is given; unknown formats count as h264.
double factor_de_formato(std::string_view formato) {
    if (formato == "hevc") return 0.6;
    if (formato == "av1") return 0.5;
    return 1.0;
}

// Empty means that no constant QP applies, either because it is switched off or because the
// quality is "personalizada", which is set by bit rate. A lower QP means higher quality, hence 28
// for "baja" and 16 for "ultra".
std::optional<std::uint32_t> qp_de_ajustes(const Ajustes& a) {
    if (!a.qp_constante) return std::nullopt;
    if (a.calidad == "baja") return 28;
    if (a.calidad == "alta") return 20;
    if (a.calidad == "ultra") return 16;
    if (a.calidad == "personalizada") return std::nullopt;
    return 23;
}

// Result in bits per second. "normal" quality at 1920x1080 and 60 fps gives 1920 * 1080 * 60 *
// 0.16 = 19,906,560 for h264 and 0.6 of that, 11,943,936, for hevc.
std::uint32_t bitrate_de_ajustes(const Ajustes& a, std::uint32_t ancho, std::uint32_t alto, std::uint32_t fps,
                                 std::string_view formato) {
    const double f = factor_de_formato(formato);
    // A custom rate is held between 1 and the ceiling: 200 Mbit/s asked at 1080p60 in h264 becomes
    // 100. With a custom rate of 0 the code falls through to the 0.16 model below.
    if (a.calidad == "personalizada" && a.mbps > 0) {
        const double tope = tope_mbps(ancho, alto, fps, f);
        return a_u32(std::min(std::max(a.mbps, 1.0), tope) * 1'000'000.0);
    }
    // The limits apply before the format's factor, so an av1 result can go down to 1,000,000.
    const double v = std::trunc(std::clamp(double(ancho) * double(alto) * double(fps) * bits_por_pixel(a.calidad),
                                           2'000'000.0, 100'000'000.0));
    return a_u32(v * f);
}

bool captura_del_escritorio(Grabador& g) {
    if (g.captura_escritorio.load()) return true;
    {
        // The lock covers just this block. A poisoned or empty state is treated as no capture
        // running; a running one with an empty game name is the desktop's.
        auto e = g.estado.bloquear();
        if (!e.envenenado() && *e && (*e)->grabando) return (*e)->grabando->juego.empty();
    }
    // No capture runs: a recording started now copies the running game, or else the desktop.
    return !g.juego_abierto.load();
}

CalculoGrabador calcular(const Ajustes& a, std::uint32_t segundos, bool escritorio) {
    CalculoGrabador c;
    auto [mw, mh] = monitor_principal();
    std::tie(c.ancho, c.alto) = tamano_salida(a.resolucion, mw, mh);
    c.fps = a.fps;
    c.formato = formato_efectivo(a);
    const double f = factor_de_formato(c.formato);
    const std::uint32_t bitrate = bitrate_de_ajustes(a, c.ancho, c.alto, c.fps, c.formato);
    c.qp = qp_de_ajustes(a);
    const std::uint32_t n = unsigned(a.audio_juego) + unsigned(a.audio_discord) + unsigned(a.audio_micro) +
                            unsigned(a.audio_resto && !escritorio);
    // Separate tracks count one per enabled source; otherwise the sources share a single track,
    // and with none enabled there is no track.
    c.pistas = a.pistas_separadas ? n : (n > 0 ? 1 : 0);
    if (auto libre = plataforma::equipo()->memoria_libre()) c.ram_libre = static_cast<double>(*libre) / 1'000'000.0;
    const double w = c.ancho, h = c.alto, fps = c.fps;
    // The rate "normal" quality would give at this size and format, whatever quality is selected,
    // as a reference beside mbps.
    c.mbps_normal = std::round(std::trunc(std::clamp(0.16 * w * h * fps, 2'000'000.0, 100'000'000.0)) * f / 1'000'000.0);
    c.max_mbps = tope_mbps(w, h, fps, f);
    c.segundos = std::min<std::uint32_t>(7200, segundos);
    // Each track adds 160,000 bits per second to the video. With two tracks and 19,906,560 of
    // video the total is 20,226,560, so 60 seconds take 60 * 20,226,560 / 8 = 151.7 MB.
    const double total = double(c.pistas) * 160'000.0 + double(bitrate);
    c.mb_clip = double(c.segundos) * total * 0.125 / 1'000'000.0;
    // The memory figure allows two more seconds and a fixed 8 MB: the same example gives 62
    // seconds, 156.8 + 8 = 164.8 MB.
    c.mb_memoria = (double(c.segundos) + 2.0) * total * 0.125 / 1'000'000.0 + 8.0;
    c.mbps = double(bitrate) / 1'000'000.0;
    return c;
}

Json escribir_calculo(const CalculoGrabador& c) {
    Json j;
    nucleo::json::escribir_campos(j, c, kCamposCalculo);
    return j;
}

PaginaGrabador estado_pagina(Grabador& g, Procesador& procesador, SeccionesHud& secciones) {
    PaginaGrabador p;
    p.ajustes = leer_ajustes();
    p.calculo = calcular(p.ajustes, p.ajustes.segundos, captura_del_escritorio(g));
    // A path may hold bytes that are not valid UTF-8, which JSON text must be.
    p.carpeta = nucleo::utf8::con_sustitucion(carpeta_grabaciones(p.ajustes).string());
    // formatos lists what the chosen encoder offers, while sitios below lists every encoder with
    // its own formats.
    for (auto& [id, nombre] : tvvyr::codecs_de_codificador(codificador_elegido(p.ajustes.codificador)))
        p.formatos.push_back({id, nombre});
    const std::string cpu = procesador.cpu_modelo().value_or("");
    for (const auto& d : tvvyr::copiar_codificadores()) {
        // The "cpu" entry shows the processor's model in place of the list's name; it is empty
        // when the model cannot be read.
        SitioCodificador s{d.id, d.id == "cpu" ? cpu : d.nombre, {}};
        for (const auto& c : d.codificadores) s.formatos.emplace_back(tvvyr::texto_codec(c.second));
        p.sitios.push_back(std::move(s));
    }
    p.hud = hud::seccion_replay(secciones.secciones_hud()).datos;
    p.estado = copiar_estado(g);
    return p;
}

namespace {

// Each format as the page lists it: its id and the encoder that makes it.
Json formatos_de_pagina(const std::vector<FormatoCodificador>& formatos) {
    Json a = Json::array();
    for (const auto& f : formatos) a.push_back(Json{{"id", f.id}, {"codificador", f.codificador}});
    return a;
}

constexpr std::array kCamposSitio{
    campo_escrito<&SitioCodificador::id>("id"),
    campo_escrito<&SitioCodificador::nombre>("nombre"),
    campo_escrito<&SitioCodificador::formatos>("formatos"),
};

Json sitios_de_pagina(const std::vector<SitioCodificador>& sitios) {
    Json a = Json::array();
    for (const auto& s : sitios) {
        Json o;
        nucleo::json::escribir_campos(o, s, kCamposSitio);
        a.push_back(std::move(o));
    }
    return a;
}

// The recorder's state follows these fields, written by its own writer.
constexpr std::array kCamposPaginaGrabador{
    campo_escrito<&PaginaGrabador::ajustes>("ajustes"),
    campo_escrito<&PaginaGrabador::carpeta>("carpeta"),
    campo_escrito<&PaginaGrabador::calculo, &escribir_calculo>("calculo"),
    campo_escrito<&PaginaGrabador::formatos, &formatos_de_pagina>("formatos"),
    campo_escrito<&PaginaGrabador::sitios, &sitios_de_pagina>("sitios"),
    campo_escrito<&PaginaGrabador::hud>("hud"),
};

}  // namespace

Json escribir_pagina(const PaginaGrabador& p) {
    Json j;
    nucleo::json::escribir_campos(j, p, kCamposPaginaGrabador);
    // The state's fields go into the same object, beside the ones above, not into a nested one.
    escribir_estado(j, p.estado);
    return j;
}

}  // namespace replay
