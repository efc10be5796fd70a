/*
 * Feeds the settings page and takes its changes back. Reading copies the settings once, writes the
 * listed fields from that copy and adds the two values that don't come from the list. Writing goes
 * through one wrapper that compares the settings before and after, so an edit that changes nothing
 * has no side effect. Incoming JSON is checked field by field, and a field of the wrong type never
 * fails the call.
 */
#include <algorithm>
#include <array>

#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/juego/juego.hpp"

namespace savevyr {

namespace {

bool natural(const Json& x) { return x.is_number_unsigned() || (x.is_number_integer() && x.get<std::int64_t>() >= 0); }
// Call only after natural() has accepted the value: a negative one would wrap to a huge count.
std::uint64_t como_natural(const Json& x) {
    return x.is_number_unsigned() ? x.get<std::uint64_t>() : static_cast<std::uint64_t>(x.get<std::int64_t>());
}

void poner_en_lista(std::vector<std::string>& lista, const std::string& id, bool dentro) {
    // Erasing first keeps the id at most once in the list, however often the same choice arrives.
    std::erase(lista, id);
    if (dentro) lista.push_back(id);
}

using nucleo::json::campo_escrito;

// What the page shows of the settings; the rules database's count and the pruning pause follow.
constexpr std::array kCamposAjustesPagina{
    campo_escrito<&Ajustes::carpeta>("carpeta"),
    campo_escrito<&Ajustes::al_cerrar>("al_cerrar"),
    campo_escrito<&Ajustes::config>("config"),
    campo_escrito<&Ajustes::copias_por_juego>("copias_por_juego"),
    campo_escrito<&Ajustes::copias_juego>("copias_juego"),
    campo_escrito<&Ajustes::anti_corrupcion>("anti_corrupcion"),
    campo_escrito<&Ajustes::periodica_min>("periodica_min"),
    campo_escrito<&Ajustes::compresion>("compresion"),
    campo_escrito<&Ajustes::exclusiones>("exclusiones"),
    campo_escrito<&Ajustes::sin_auto>("sin_auto"),
    campo_escrito<&Ajustes::sin_nube>("sin_nube"),
    campo_escrito<&Ajustes::copias_nube>("copias_nube"),
    campo_escrito<&Ajustes::copias_nube_juego>("copias_nube_juego"),
};

}  // namespace

Json estado_ajustes(Estado& e, const bd_vornelle::Tablas& tablas) {
    const Ajustes a = e.ajustes();
    Json j;
    nucleo::json::escribir_campos(j, a, kCamposAjustesPagina);
    auto n = bd_vornelle::juegos_con_rutas(tablas);
    // Null tells the page that there is no count, which is different from a count of 0.
    j["bd_vornelle"] = n ? Json(*n) : Json(nullptr);
    j["poda_en_pausa"] = a.poda_en_pausa;
    return j;
}

Resultado<void> cambiar_ajustes_del_usuario(Estado& e, const std::function<void(Ajustes&)>& cambio) {
    return e.cambiar_ajustes([&](Ajustes& a) {
        const Ajustes antes = a;
        cambio(a);
        // The pruning pause ends only when the edit really altered something; saving the same
        // values again leaves it on.
        if (!(a == antes)) a.poda_en_pausa = false;
    });
}

Resultado<void> cambiar_extra(Estado& e, const Json& c) {
    if (!c.is_object()) return nucleo::hecho();
    return cambiar_ajustes_del_usuario(e, [&](Ajustes& a) {
        // The const lookup can't create a missing key, so contains() must come first.
        auto valor = [&](const char* k) -> const Json* { return c.contains(k) ? &c[k] : nullptr; };
        if (auto x = valor("copias_por_juego"); x && natural(*x)) a.copias_por_juego = como_natural(*x);
        if (auto x = valor("anti_corrupcion"); x && x->is_boolean()) a.anti_corrupcion = x->get<bool>();
        if (auto x = valor("periodica_min"); x && natural(*x))
            a.periodica_min = static_cast<std::uint32_t>(como_natural(*x) & 0xFFFFFFFFu);
        if (auto x = valor("compresion"); x && x->is_string()) a.compresion = x->get<std::string>();
        if (auto x = valor("exclusiones"); x && x->is_string()) a.exclusiones = x->get<std::string>();
        const Json* id = valor("id");
        const bool con_id = id && id->is_string();
        const std::string juego = con_id ? id->get<std::string>() : std::string();
        // The page sends "auto" as enabled, the list holds the disabled: false adds the game to
        // sin_auto, true takes it out.
        if (auto x = valor("auto"); con_id && x && x->is_boolean()) poner_en_lista(a.sin_auto, juego, !x->get<bool>());
        if (auto x = valor("copias_nube"); x && natural(*x)) a.copias_nube = como_natural(*x);
        if (auto x = valor("copias_nube_juego"); con_id && x) {
            // A value that is present but not a natural number, such as null, removes the game's
            // own limit; a missing key leaves it alone.
            if (natural(*x)) a.copias_nube_juego[juego] = como_natural(*x);
            else a.copias_nube_juego.erase(juego);
        }
        if (auto x = valor("nube"); con_id && x && x->is_boolean()) poner_en_lista(a.sin_nube, juego, !x->get<bool>());
        if (auto x = valor("copias"); con_id && x) {
            if (natural(*x)) a.copias_juego[juego] = como_natural(*x);
            else a.copias_juego.erase(juego);
        }
    });
}

}  // namespace savevyr
