#include "savevyr/bd/resolver.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/seguro.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/adivinar.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/config.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/nombres.hpp"
#include "savevyr/bd/por_nombre.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/observar/observar.hpp"
#include "savevyr/seguro.hpp"

namespace savevyr::bd {

namespace {

namespace ar = plataforma::archivos;
using Lista = std::vector<UbicacionResuelta>;
using T = TipoUbicacion;

constexpr std::array<std::string_view, 21> kCarpetasEditor = {
    "my games", "rockstar games", "klei", "paradox interactive", "electronic arts", "square enix", "bioware",
    "ubisoft", "bethesda softworks", "cd projekt red", "eidos montreal", "sega", "bandai namco", "capcom",
    "2k games", "techland", "warner bros. interactive entertainment", "activision", "codemasters",
    "kalypso media", "thq nordic"};

// The comparison form of a location: lower case, "\" separators.
std::string clave(std::string_view ruta) {
    std::string t = nucleo::texto::minusculas(ruta);
    std::replace(t.begin(), t.end(), '/', '\\');
    return t;
}

bool dentro(const std::string& t, const std::string& base) {
    return t.size() > base.size() && t.compare(0, base.size(), base) == 0 && t[base.size()] == '\\';
}

// The adding rule: a covered candidate is dropped; one that covers entries replaces them.
void agregar(Lista& l, std::string ruta, T tipo) {
    const std::string t = clave(ruta);
    for (const auto& e : l) {
        const std::string k = clave(e.ruta);
        if (t == k || dentro(t, k)) return;
    }
    std::erase_if(l, [&](const UbicacionResuelta& e) { return dentro(clave(e.ruta), t); });
    l.push_back({std::move(ruta), tipo});
}

bool es_steam(const biblioteca::Juego& j) { return j.tienda == biblioteca::Tienda::steam; }

std::vector<fs::path> expandir(std::string_view plantilla, const biblioteca::Juego& juego, const MarcadoresRuta& m) {
    auto t = expandir_plantilla(plantilla, m, juego.carpeta, es_steam(juego));
    if (!t) return {};
    return expandir_comodines(*t);
}

// What no location may be, whatever source named it: a protected or too general folder, a file
// or folder the copies never touch, a registry key outside a game's own area.
bool segura(const UbicacionResuelta& u) {
    if (u.tipo == T::registro) {
        if (savevyr::seguro::comprobar_clave_registro(u.ruta)) return true;
        nucleo::diag("savevyr", "clave {} descartada: fuera del área de los juegos", u.ruta);
        return false;
    }
    const fs::path p(u.ruta);
    if (savevyr::seguro::carpeta_protegida(p)) {
        nucleo::diag("savevyr", "{} descartada: carpeta protegida", u.ruta);
        return false;
    }
    if (nucleo::seguro::archivo_sensible(u.ruta)) {
        nucleo::diag("savevyr", "{} descartada: archivo sensible", u.ruta);
        return false;
    }
    return true;
}

std::vector<std::string> textos(const Lista& l, T tipo) {
    std::vector<std::string> r;
    for (const auto& e : l)
        if (e.tipo == tipo) r.push_back(e.ruta);
    return r;
}

}  // namespace

const char* texto_tipo(TipoUbicacion t) {
    switch (t) {
        case T::partida: return "partida";
        case T::config: return "config";
        case T::probable: return "probable";
        case T::manual: return "manual";
        case T::aprendida: return "aprendida";
        case T::registro: return "registro";
    }
    return "partida";
}

std::vector<UbicacionTienda> marcadores_de_tiendas(Contexto& c, const biblioteca::Juego& juego,
                                                   const MarcadoresRuta& marcadores) {
    std::vector<std::pair<std::string, std::string>> plantillas;  // (template, label)
    bd_vornelle::tabla_reglas().leer([&](const bd_vornelle::Reglas* r) {
        if (!r) return;
        const std::vector<std::string>* lista = nullptr;
        if (auto it = r->rutas_por_tienda.find(juego.id); it != r->rutas_por_tienda.end()) lista = &it->second;
        else if (auto it2 = r->rutas_por_nombre.find(bd_vornelle::normalizar_nombre(juego.nombre));
                 it2 != r->rutas_por_nombre.end())
            lista = &it2->second;
        if (lista)
            for (const auto& p : *lista) plantillas.emplace_back(p, "comunidad");
    });
    std::vector<UbicacionTienda> r;
    std::unordered_set<std::string> vistas;
    auto tomar = [&](fs::path p, const std::string& etiqueta) {
        if (vistas.insert(clave(p.string())).second) r.push_back({std::move(p), etiqueta});
    };
    for (const auto& [p, etiqueta] : plantillas)
        for (auto& ruta : expandir(p, juego, marcadores)) tomar(std::move(ruta), etiqueta);
    for (auto& g : adivinar_ubicaciones(c, juego, marcadores).ubicaciones) tomar(std::move(g.ruta), g.origen);
    const bool id_numerico = !juego.id_tienda.empty() &&
                             std::all_of(juego.id_tienda.begin(), juego.id_tienda.end(), [](char x) { return x >= '0' && x <= '9'; });
    if (es_steam(juego) && id_numerico)
        for (auto& ruta : expandir("<root>/userdata/<storeUserId>/" + juego.id_tienda, juego, marcadores))
            tomar(std::move(ruta), "steam_nube");
    return r;
}

std::vector<fs::path> ubicaciones_de_tiendas(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores) {
    std::vector<fs::path> r;
    for (auto& u : marcadores_de_tiendas(c, juego, marcadores)) r.push_back(std::move(u.ruta));
    return r;
}

std::vector<std::pair<std::string, std::string>> reglas_config(const biblioteca::Juego& juego) {
    std::vector<std::pair<std::string, std::string>> r;
    bd_vornelle::tabla_reglas().leer([&](const bd_vornelle::Reglas* t) {
        if (!t) return;
        if (auto it = t->config_por_tienda.find(juego.id); it != t->config_por_tienda.end()) r = it->second;
        else if (auto it2 = t->config_por_nombre.find(bd_vornelle::normalizar_nombre(juego.nombre));
                 it2 != t->config_por_nombre.end())
            r = it2->second;
    });
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

RutasConfig rutas_config_bd(const biblioteca::Juego& juego, const MarcadoresRuta& marcadores) {
    RutasConfig r;
    for (const auto& [tipo, plantilla] : reglas_config(juego)) {
        if (tipo == "registry") {
            if (savevyr::seguro::comprobar_clave_registro(plantilla)) r.claves.push_back(plantilla);
        } else if (tipo == "config") {
            for (auto& p : expandir(plantilla, juego, marcadores)) r.config.push_back(std::move(p));
        }
    }
    return r;
}

std::vector<std::string> claves_aprendidas(Contexto& c, std::string_view id) {
    std::set<std::string> claves, no_son;
    {
        auto g = c.bloquear_aprendido();
        auto it = g.datos.juegos.find(std::string(id));
        if (it == g.datos.juegos.end()) return {};
        claves.insert(it->second.claves.begin(), it->second.claves.end());
        no_son.insert(it->second.no_son.begin(), it->second.no_son.end());
    }
    auto r = bd_vornelle::claves_no_excluidas(claves, no_son);
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<UbicacionResuelta> resolver_ubicaciones(Contexto& c, const biblioteca::Juego& juego) {
    savevyr::Estado& estado = c.estado();
    const savevyr::Ajustes ajustes = estado.ajustes();
    const auto copias = estado.carpetas_de_copias(fs::path(ajustes.carpeta));
    std::vector<std::string> textos_manuales;
    if (auto it = ajustes.manuales.find(juego.id); it != ajustes.manuales.end()) textos_manuales = it->second;
    auto fuera_de_copias = [&](Lista& l) {
        std::erase_if(l, [&](const UbicacionResuelta& u) {
            return u.tipo != T::registro && savevyr::observar::dentro_de_alguna(fs::path(u.ruta), copias);
        });
    };
    auto seguras = [](Lista& l) { std::erase_if(l, [](const UbicacionResuelta& u) { return !segura(u); }); };

    if (juego.tienda == biblioteca::Tienda::emuvyr) {
        Lista l;
        if (c.rutas_emulador) {
            auto [partidas, estados] = c.rutas_emulador(juego);
            for (const auto& p : partidas) l.push_back({p.string(), T::partida});
            for (const auto& p : estados) l.push_back({p.string(), T::partida});
        }
        for (const auto& t : textos_manuales)
            if (auto p = ar::ruta_de_texto(t); p && ar::existe(*p)) agregar(l, p->string(), T::manual);
        fuera_de_copias(l);
        seguras(l);
        return l;
    }

    // 1, 2. Placeholders and the user's own folders.
    const MarcadoresRuta marcadores = marcadores_ruta();
    const TablaMarcadores tabla = tabla_marcadores(marcadores);
    std::vector<std::string> manuales;
    for (const auto& t : textos_manuales)
        if (auto p = ar::ruta_de_texto(t); p && ar::existe(*p) && !savevyr::seguro::carpeta_protegida(*p))
            manuales.push_back(p->string());

    // 3, 4. Store locations, or folders found by the game's name.
    const auto tiendas = ubicaciones_de_tiendas(c, juego, marcadores);
    Lista l;
    if (!tiendas.empty()) {
        for (const auto& p : tiendas) l.push_back({p.string(), T::partida});
        if (ajustes.config) {
            // 5. Configuration search from the game's folder above each store location.
            std::vector<std::string> raices;
            auto valor = [&](const char* m) -> std::string {
                auto v = valor_marcador(marcadores.pares, m);
                return v ? clave(*v) : std::string();
            };
            const std::string docs = valor("<winDocuments>"), home = valor("<home>");
            for (const std::string& r : {docs + "\\my games", docs, home + "\\saved games", valor("<winAppData>"),
                                         valor("<winLocalAppData>"), home + "\\appdata\\locallow",
                                         valor("<winProgramData>"), home})
                if (!r.empty()) raices.push_back(r);
            std::optional<std::string> instalacion;
            if (juego.carpeta && !juego.carpeta->empty())
                if (auto p = ar::ruta_de_texto(*juego.carpeta)) instalacion = clave(p->string());
            std::vector<fs::path> resultado;
            for (const auto& loc : tiendas) {
                const std::string t = clave(loc.string());
                if (t.find("\\userdata\\") != std::string::npos) continue;
                if (instalacion && t.starts_with(*instalacion)) continue;
                const std::string* mejor = nullptr;
                for (const auto& r : raices)
                    if (dentro(t, r) && (!mejor || r.size() > mejor->size())) mejor = &r;
                if (!mejor) continue;
                std::vector<std::string> resto;
                std::size_t i = mejor->size() + 1;
                while (i <= t.size()) {
                    auto fin = t.find('\\', i);
                    if (fin == std::string::npos) fin = t.size();
                    resto.push_back(t.substr(i, fin - i));
                    i = fin + 1;
                }
                const std::size_t guardar =
                    (std::find(kCarpetasEditor.begin(), kCarpetasEditor.end(), resto.front()) != kCarpetasEditor.end() ||
                     mejor->ends_with("locallow"))
                        ? 2
                        : 1;
                if (resto.size() <= guardar) continue;
                const std::size_t piezas_raiz = static_cast<std::size_t>(std::count(mejor->begin(), mejor->end(), '\\')) + 1;
                fs::path g;
                std::size_t n = 0;
                for (const auto& parte : loc) {
                    if (n++ >= piezas_raiz + guardar) break;
                    g /= parte;
                }
                buscar_archivos_config(estado, g, tiendas, 0, resultado);
            }
            for (const auto& p : resultado) l.push_back({p.string(), T::config});
        }
    } else if (manuales.empty()) {
        const auto probables = buscar_por_nombre(c, juego, marcadores);
        for (const auto& p : probables) l.push_back({p.string(), T::probable});
        if (ajustes.config)
            for (const auto& p : configs_de_ubicaciones(estado, probables)) l.push_back({p.string(), T::config});
    }

    // 6. Learned folders replace what the name search found.
    std::vector<std::string> aprendidas;
    {
        const auto partidas = textos(l, T::partida);
        for (const auto& p : ubicaciones_aprendidas(c, juego)) {
            const std::string a = clave(p.string());
            bool choca = false;
            for (const auto& q : partidas) {
                const std::string k = clave(q);
                if (a == k || dentro(a, k) || dentro(k, a)) choca = true;
            }
            if (!choca) aprendidas.push_back(p.string());
        }
        if (!aprendidas.empty() && !textos(l, T::probable).empty())
            std::erase_if(l, [](const UbicacionResuelta& u) { return u.tipo == T::probable || u.tipo == T::config; });
    }

    // 7 to 11. Database rules, learned configuration, registry keys and the engine's key.
    const RutasConfig bd = rutas_config_bd(juego, marcadores);
    std::vector<fs::path> config;
    if (ajustes.config) {
        config = filtrar_con_aprendido(c, juego.id);
        config.insert(config.end(), bd.config.begin(), bd.config.end());
    }
    std::vector<std::string> candidatas = claves_aprendidas(c, juego.id);
    candidatas.insert(candidatas.end(), bd.claves.begin(), bd.claves.end());
    const auto claves_reglas = primera_clave_con_valores(candidatas);
    const auto claves_nombre = claves_por_nombre(c, juego);
    const auto motor = adivinar_ubicaciones(c, juego, marcadores).clave_registro;

    // 12. Everything else through the adding rule.
    for (const auto& p : aprendidas) agregar(l, p, T::aprendida);
    for (const auto& p : config) agregar(l, p.string(), T::config);
    for (const auto& k : claves_nombre)
        if (!bd_vornelle::excluida_generica(k)) agregar(l, k, T::registro);
    if (motor) agregar(l, *motor, T::registro);
    for (const auto& k : claves_reglas) agregar(l, k, T::registro);
    for (const auto& p : manuales) agregar(l, p, T::manual);

    // 13. Generic exclusions of the database, for what was learned or found by name.
    std::erase_if(l, [&](const UbicacionResuelta& u) {
        return (u.tipo == T::aprendida || u.tipo == T::probable) && !no_excluida_por_plantilla(u.ruta, manuales, tabla, juego);
    });
    // 14. What the community rejected for this game.
    std::unordered_set<std::string> rechazadas;
    bd_vornelle::tabla_reglas().leer([&](const bd_vornelle::Reglas* r) {
        if (!r) return;
        if (auto it = r->rechazadas_por_tienda.find(juego.id); it != r->rechazadas_por_tienda.end()) rechazadas = it->second;
        else if (auto it2 = r->rechazadas_por_nombre.find(bd_vornelle::normalizar_nombre(juego.nombre));
                 it2 != r->rechazadas_por_nombre.end())
            rechazadas = it2->second;
    });
    if (!rechazadas.empty())
        std::erase_if(l, [&](const UbicacionResuelta& u) {
            return (u.tipo == T::partida || u.tipo == T::probable || u.tipo == T::aprendida) &&
                   !no_rechazada(u.ruta, manuales, tabla, juego, rechazadas);
        });
    // 15. Never the backups themselves; and never a protected place, whatever named it.
    fuera_de_copias(l);
    seguras(l);
    return l;
}

std::vector<UbicacionResuelta> ubicaciones_de_juego(Contexto& c, const biblioteca::Juego& juego) {
    auto l = resolver_ubicaciones(c, juego);
    const auto ajustes = c.estado().ajustes();
    auto it = ajustes.sin_copiar.find(juego.id);
    if (it == ajustes.sin_copiar.end()) return l;
    std::erase_if(l, [&](const UbicacionResuelta& u) {
        return std::any_of(it->second.begin(), it->second.end(),
                           [&](const std::string& t) { return nucleo::texto::iguales_sin_mayusculas_ascii(t, u.ruta); });
    });
    return l;
}

}  // namespace savevyr::bd
