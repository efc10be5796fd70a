/*
 * Scores the PC's parts and weighs them against a game's minimum and recommended sets to reach a
 * verdict. perfil_de builds the scored profile, cumple_requisitos judges one set as met, failed or
 * undecided, and veredicto_requisitos combines both sets. Comparador exposes the same functions
 * and adds the lookup by game id.
 */
#include "comunidad/requisitos.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "fichas/estado.hpp"
#include "fichas/modelos/puntuar.hpp"

namespace comunidad {

namespace {

// NVIDIA's T-series workstation parts are sold for laptops under their desktop names.
const re2::RE2& patron_serie_t() {
    // Compiled once, on first use, even if several threads arrive together. The pattern is
    // case-sensitive, so the text must already be lower case.
    static std::once_flag hecho;
    static std::unique_ptr<re2::RE2> re;
    std::call_once(hecho, [] { re = std::make_unique<re2::RE2>(R"(\b(?:nvidia|quadro)\s+t(400|500|550|600|1000|1200)\b)"); });
    return *re;
}

std::string minusculas(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Puts spaces round the brand so the pattern's word boundaries hold in joined names: "nvidiat500"
// becomes " nvidia t500".
std::string separar_nvidia(const std::string& s) {
    std::string r;
    r.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 6, "nvidia") == 0) {
            r += " nvidia ";
            i += 6;
        } else {
            r += s[i++];
        }
    }
    return r;
}

}  // namespace

std::optional<std::uint32_t> puntuar_pieza(std::string_view modelo) {
    auto puntos = requisitos::puntuar_modelo(modelo);
    if (puntos.empty()) return std::nullopt;
    // A name may yield several scores; the highest counts.
    std::uint32_t p = *std::max_element(puntos.begin(), puntos.end());
    const std::string bajo = minusculas(modelo);
    const bool portatil = bajo.find("laptop") != std::string::npos || bajo.find("mobile") != std::string::npos ||
                          bajo.find("max-q") != std::string::npos;
    // Laptop parts keep four fifths of the score, in whole numbers: 101 becomes 80.
    if (portatil && !re2::RE2::PartialMatch(separar_nvidia(bajo), patron_serie_t())) p = p * 4 / 5;
    return p;
}

std::optional<std::uint32_t> puntuar_cpu(std::string_view modelo) { return requisitos::puntuar_cpu_equipo(modelo); }

// `fr` scales the memory asked for and `fp` the scores. Each comparison also has its own margin,
// so 15.5 GB passes for 16, whose threshold is 15.2.
Cumple cumple_requisitos(const PerfilEquipo& pc, const requisitos::Req& req, float fr, float fp) {
    bool ok = true;
    bool decidido = req.ram_gb.has_value();
    bool falta = false;
    if (req.ram_gb) ok = pc.ram_gb >= *req.ram_gb * fr * 0.95f;
    if (req.gpu) {
        if (pc.gpu) {
            ok = ok && static_cast<float>(*pc.gpu) >= static_cast<float>(*req.gpu) * fp * 0.9f;
            decidido = true;
        } else {
            // An unscored part is not a failure; it only prevents a yes.
            falta = true;
        }
    }
    if (req.cpu) {
        if (pc.cpu) {
            ok = ok && static_cast<float>(*pc.cpu) >= static_cast<float>(*req.cpu) * fp * 0.85f;
            decidido = true;
        } else {
            falta = true;
        }
    }
    // Graphics memory stands for the card only when the set names no card score.
    if (!req.gpu && req.vram_gb && pc.vram_gb > 0) {
        ok = ok && pc.vram_gb >= *req.vram_gb * fr * 0.95f;
        if (!ok) return Cumple::no;
        return falta ? Cumple::indeciso : Cumple::si;
    }
    // Failure goes before missing data: one part known to fall short settles it. A set that
    // compared nothing stays undecided.
    if (!ok) return Cumple::no;
    if (falta) return Cumple::indeciso;
    return decidido ? Cumple::si : Cumple::indeciso;
}

std::string veredicto_requisitos(const PerfilEquipo& pc, const Entrada& e) {
    if (e.recomendado && cumple_requisitos(pc, *e.recomendado, 1, 1) == Cumple::si) return "recomendado";
    if (e.minimo) {
        switch (cumple_requisitos(pc, *e.minimo, 1, 1)) {
            case Cumple::si: return "minimo";
            case Cumple::no: return "no";
            case Cumple::indeciso: break;
        }
    }
    if (!e.recomendado) return "sin_datos";
    // With no decision from the minimum, the recommended set stands in for it at half the memory
    // and 60% of the scores. A card score of 1000 then needs 540, after the 0.9 margin.
    switch (cumple_requisitos(pc, *e.recomendado, 0.5f, 0.6f)) {
        case Cumple::si: return "minimo";
        case Cumple::no: return "no";
        case Cumple::indeciso: break;
    }
    return "sin_datos";
}

PerfilEquipo perfil_de(const requisitos::Hw& hw) {
    PerfilEquipo p;
    p.gpu = puntuar_pieza(hw.gpu_modelo);
    p.cpu = puntuar_cpu(hw.cpu_modelo);
    p.ram_gb = hw.ram_gb;
    p.vram_gb = hw.gpu_vram_gb;
    return p;
}

// The namespace is needed here and in the wrappers below; without it the method would call itself.
std::optional<std::uint32_t> Comparador::puntuar_pieza(const std::string& modelo) { return comunidad::puntuar_pieza(modelo); }

std::optional<std::uint32_t> Comparador::puntuar_cpu(const std::string& modelo) { return comunidad::puntuar_cpu(modelo); }

std::string Comparador::veredicto_requisitos(const PerfilEquipo& perfil, const Entrada& entrada) {
    return comunidad::veredicto_requisitos(perfil, entrada);
}

// Empty when the hardware can't be read or the id has no entry, unlike "sin_datos", which means an
// entry that couldn't be decided.
std::optional<Detalle> Comparador::comparar_requisitos(const std::string& id) {
    auto hw = equipo_->leer_hw();
    if (!hw) return std::nullopt;
    const PerfilEquipo pc = perfil_de(*hw);
    auto g = requisitos::cache_requisitos(*estado_);
    auto it = g->mapa.find(id);
    if (it == g->mapa.end()) return std::nullopt;
    return Detalle{comunidad::veredicto_requisitos(pc, it->second), it->second.minimo, it->second.recomendado};
}

}  // namespace comunidad
