/*
 * Turns the encoders reported by the platform into a catalogue of devices and resolves a textual
 * choice into the codecs it offers, each with its encoder's name. crear_catalogo_codificadores
 * filters and orders them, copiar_codificadores keeps the result after the first probe, and
 * codecs_de_codificador applies the choice to it. Device ids link both halves: id_grafica writes
 * them and leer_codificador reads them back.
 */
#include "tvvyr/codificadores.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/contexto.hpp"
#include "plataforma/codificadores.hpp"

namespace tvvyr {

namespace {

// An unknown format gives nullopt, which equals no Codec, so primero passes over that encoder.
std::optional<Codec> codec_de(std::string_view formato) {
    if (formato == "av1") return Codec::av1;
    if (formato == "hevc") return Codec::hevc;
    if (formato == "h264") return Codec::h264;
    return std::nullopt;
}

// Probing the encoders is slow (it opens every device): once per application. It stays in the
// running application's lookup: what it holds is the machine's devices, the same for every
// application in the process, and its readers (the replay area's estimates) carry no tv state.
struct Catalogo {
    std::once_flag hecho;
    std::vector<Dispositivo> lista;
};

// Lowercase hexadecimal without padding: 255 becomes "gpu:ff". Lookups compare this exact text.
std::string id_grafica(std::uint64_t n) { return fmt::format("gpu:{:x}", n); }

}  // namespace

std::string_view texto_codec(Codec c) {
    switch (c) {
        case Codec::av1: return "av1";
        case Codec::hevc: return "hevc";
        case Codec::h264: return "h264";
    }
    return "h264";
}

// Accepts "cpu" or "gpu:" with a hexadecimal number; anything else, malformed numbers included,
// gives the default choice.
EleccionCodificador leer_codificador(std::string_view t) {
    if (t == "cpu") return {EleccionCodificador::Tipo::software, 0};
    constexpr std::string_view kGpu = "gpu:";
    if (t.substr(0, kGpu.size()) != kGpu) return {};
    t.remove_prefix(kGpu.size());
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // Sixteen hexadecimal digits fill 64 bits exactly, so n cannot overflow below.
    if (t.empty() || t.size() > 16) return {};
    std::uint64_t n = 0;
    for (char c : t) {
        int x = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (x < 0) return {};
        // For "1f", n goes from 1 to 1 * 16 + 15 = 31.
        n = n * 16 + static_cast<std::uint64_t>(x);
    }
    return {EleccionCodificador::Tipo::grafica, n};
}

std::string nombre_codificador(const plataforma::CodificadorVideo& c) { return c.nombre; }

namespace {

std::optional<Codificador> primero(Codec c, const std::vector<plataforma::CodificadorVideo>& lista) {
    // The first match wins, so the platform's order decides between two encoders of the same
    // codec.
    for (const auto& cod : lista)
        if (codec_de(cod.formato) == c) return Codificador{nombre_codificador(cod), c};
    return std::nullopt;
}

}  // namespace

std::optional<Codificador> codificador_en_grafica(Codec c, const plataforma::GraficaCodificadora& grafica) {
    return primero(c, grafica.codificadores);
}

std::optional<Codificador> codificador_software(Codec c, const std::vector<plataforma::CodificadorVideo>& software) {
    return primero(c, software);
}

std::vector<Dispositivo> crear_catalogo_codificadores() {
    std::vector<Dispositivo> r;
    auto p = plataforma::codificadores();
    // This order is also the one in which each device's codecs reach the callers.
    constexpr Codec kOrden[] = {Codec::av1, Codec::hevc, Codec::h264};
    for (const auto& g : p->graficas()) {
        std::vector<Codificador> lista;
        for (Codec c : kOrden)
            if (auto x = codificador_en_grafica(c, g)) lista.push_back(std::move(*x));
        // A graphics device without any of the three codecs is left out of the catalogue.
        if (lista.empty()) continue;
        r.push_back(Dispositivo{id_grafica(g.id), g.nombre, std::move(lista), g.principal});
    }
    const auto software = p->software();
    std::vector<Codificador> lista;
    for (Codec c : kOrden)
        if (auto x = codificador_software(c, software)) lista.push_back(std::move(*x));
    if (!lista.empty()) r.push_back(Dispositivo{"cpu", "", std::move(lista), false});
    return r;
}

std::vector<Dispositivo> copiar_codificadores() {
    auto& c = nucleo::contexto().pieza<Catalogo>();  // the machine's encoders, no application's (see Catalogo)
    // Simultaneous first callers wait for a single probe. If it throws, the flag stays unset and
    // the next call tries again.
    std::call_once(c.hecho, [&] { c.lista = crear_catalogo_codificadores(); });
    return c.lista;
}

std::vector<std::pair<std::string, std::string>> codecs_de_codificador(const std::vector<Dispositivo>& catalogo,
                                                                      std::string_view eleccion) {
    std::vector<std::pair<std::string, std::string>> r;
    auto de = [&](const Dispositivo& d) {
        for (const auto& [nombre, c] : d.codificadores) r.emplace_back(std::string(texto_codec(c)), nombre);
    };
    auto buscar = [&](const std::string& id) -> const Dispositivo* {
        for (const auto& d : catalogo)
            if (d.id == id) return &d;
        return nullptr;
    };
    auto e = leer_codificador(eleccion);
    // An explicit choice is final: if that device is not in the catalogue the result is empty,
    // with no fallback to another.
    if (e.tipo == EleccionCodificador::Tipo::software) {
        if (auto d = buscar("cpu")) de(*d);
        return r;
    }
    if (e.tipo == EleccionCodificador::Tipo::grafica) {
        // The id is rebuilt from the number, so "gpu:00FF" still finds "gpu:ff".
        if (auto d = buscar(id_grafica(e.numero))) de(*d);
        return r;
    }
    // By default the principal graphics device answers alone, with all its codecs.
    for (const auto& d : catalogo)
        if (d.principal && d.id != "cpu" && !d.codificadores.empty()) {
            de(d);
            return r;
        }
    // Without a principal one, each codec comes from the first graphics device that has it, so the
    // result may mix devices: with h264 on the first and hevc and h264 on the second, hevc comes
    // from the second and h264 from the first. The processor is skipped, so a machine with no
    // graphics encoders gets an empty list.
    for (Codec c : {Codec::av1, Codec::hevc, Codec::h264}) {
        for (const auto& d : catalogo) {
            if (d.id == "cpu") continue;
            auto it = std::find_if(d.codificadores.begin(), d.codificadores.end(),
                                   [&](const auto& p) { return p.second == c; });
            if (it != d.codificadores.end()) {
                r.emplace_back(std::string(texto_codec(c)), it->first);
                break;
            }
        }
    }
    return r;
}

std::vector<std::pair<std::string, std::string>> codecs_de_codificador(std::string_view eleccion) {
    return codecs_de_codificador(copiar_codificadores(), eleccion);
}

}  // namespace tvvyr
