/*
 * Finds, connects and disconnects the wireless display through the platform's projection object.
 * Most decisions rest on whether the active configuration has a wireless route, which is read
 * again each time and not remembered. Connecting and disconnecting ask for the change and then
 * poll that same question for a limited time; when this is not enough, the system's connect panel
 * may be opened for the user. Searching returns a sorted list without repeats, and `alternar_tv`
 * combines the pieces into one toggle.
 */
#include "tvvyr/proyeccion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace tvvyr {

namespace {

using namespace std::chrono_literals;
using nucleo::Resultado;
using plataforma::ConfigPantallas;
using plataforma::PanelSistema;
using plataforma::RutaPantalla;

// Ten checks with 300 ms after each give a disconnection about 3 seconds.
constexpr int kComprobacionesFin = 10;
constexpr auto kPausaFin = 300ms;
// Connecting gets longer: 24 checks with 500 ms after each, about 12 seconds.
constexpr int kComprobacionesInicio = 24;
constexpr auto kPausaInicio = 500ms;

bool hay_inalambrica(plataforma::Proyeccion& p) {
    auto c = p.config_activa();
    // A configuration that cannot be read counts as having no wireless display.
    if (!c) return false;
    return std::any_of(c->rutas.begin(), c->rutas.end(), [&p](const RutaPantalla& r) { return es_miracast(p, r); });
}

char32_t ascii_minuscula(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The same receiver heard twice: equal trimmed names (ASCII case aside) and ids that agree over
// at least seven tenths of the shorter one.
bool mismo_receptor(const Pantalla& a, const Pantalla& b) {
    if (!nucleo::texto::iguales_sin_mayusculas_ascii(nucleo::texto::recortar(a.nombre), nucleo::texto::recortar(b.nombre)))
        return false;
    // Compared by code point, so an accented letter counts as one character and not as several
    // bytes.
    auto x = nucleo::utf8::a_u32(a.id), y = nucleo::utf8::a_u32(b.id);
    const std::size_t corto = std::min(x.size(), y.size());
    std::size_t comun = 0;
    while (comun < corto && ascii_minuscula(x[comun]) == ascii_minuscula(y[comun])) ++comun;
    // Whole numbers avoid rounding at the limit. If the shorter id has 10 characters, a common
    // start of 7 passes (70 >= 70) and one of 6 does not. With an empty id this holds at once, and
    // the equal names decide alone.
    return comun * 10 >= corto * 7;
}

}  // namespace

// The route's own technology is tested first; the platform is asked about the monitor only when
// that does not settle it.
bool es_miracast(plataforma::Proyeccion& p, const RutaPantalla& ruta) {
    return ruta.tecnologia == plataforma::kTecnologiaInalambrica || p.monitor_inalambrico(ruta);
}

bool leer_config_pantallas() { return hay_inalambrica(*plataforma::proyeccion()); }

// Rounds to the nearest whole rate, so 60000/1001, about 59.94, gives 60; a zero denominator gives
// 0 instead of a division.
std::uint32_t hz_redondeados(std::uint32_t numerador, std::uint32_t denominador) {
    if (denominador == 0) return 0;
    const double v = std::round(static_cast<double>(numerador) / static_cast<double>(denominador));
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::optional<ModoMiracast> modo_miracast() {
    auto p = plataforma::proyeccion();
    auto c = p->config_activa();
    if (!c) return std::nullopt;
    auto it = std::find_if(c->rutas.begin(), c->rutas.end(), [&p](const RutaPantalla& r) { return es_miracast(*p, r); });
    // The mode index is tested against the list before use, so a route without a valid mode yields
    // nothing.
    if (it == c->rutas.end() || it->modo_destino >= c->modos.size()) return std::nullopt;
    const auto& m = c->modos[it->modo_destino];
    return ModoMiracast{m.ancho, m.alto, hz_redondeados(it->hz_numerador, it->hz_denominador)};
}

// Copies the configuration without its wireless routes. Routes refer to modes by index, so the
// modes still used are packed into a new list and the indices rewritten to match. If the wireless
// route used modes 0 and 1 and the remaining one 2 and 3, the latter become 0 and 1.
ConfigPantallas sin_inalambricas(plataforma::Proyeccion& p, const ConfigPantallas& activa) {
    ConfigPantallas r;
    // Maps each old index to its new one; `kSinModo` marks a mode not copied yet, so a mode shared
    // by two routes is copied once.
    std::vector<std::uint32_t> nuevo(activa.modos.size(), plataforma::kSinModo);
    auto mover = [&](std::uint32_t& indice) {
        // An index that points to no mode is left as it is.
        if (indice == plataforma::kSinModo || indice >= activa.modos.size()) return;
        if (nuevo[indice] == plataforma::kSinModo) {
            nuevo[indice] = static_cast<std::uint32_t>(r.modos.size());
            r.modos.push_back(activa.modos[indice]);
        }
        indice = nuevo[indice];
    };
    for (const auto& ruta : activa.rutas) {
        if (es_miracast(p, ruta)) continue;
        auto copia = ruta;
        mover(copia.modo_origen);
        mover(copia.modo_destino);
        r.rutas.push_back(copia);
    }
    return r;
}

Resultado<void> abrir_panel(PanelSistema panel) {
    auto r = plataforma::proyeccion()->abrir_panel(panel);
    if (!r) return nucleo::fallo(idioma::motivo(r.error()));
    return nucleo::hecho();
}

Resultado<void> desconectar() {
    auto p = plataforma::proyeccion();
    // Nothing to disconnect is a success, and the screens are not touched.
    if (!hay_inalambrica(*p)) return nucleo::hecho();
    std::optional<ConfigPantallas> guardada;
    // Taken before `solo_interna` changes the active configuration, since this copy is what brings
    // the other screens back.
    if (auto activa = p->config_activa()) guardada = sin_inalambricas(*p, *activa);
    const std::int32_t cambio = p->solo_interna();
    bool sigue = true;
    for (int k = 0; k < kComprobacionesFin && sigue; ++k) {
        sigue = hay_inalambrica(*p);
        if (sigue) nucleo::reloj::dormir(kPausaFin);
    }
    // Tried even if the wireless display is still there, because the switch may have affected the
    // other screens anyway. Having nothing to put back counts as restored.
    const bool restaurada = !guardada || guardada->rutas.empty() || p->aplicar(*guardada);
    if (!sigue) {
        if (restaurada) return nucleo::hecho();
        return nucleo::fallo(idioma::traducir(kSinEncenderOtras));
    }
    if (!restaurada) return nucleo::fallo(idioma::traducir(kSinEncenderOtras));
    // The switch's own result matters only when the display stayed; if it has gone, a nonzero
    // value is ignored.
    if (cambio != 0) return nucleo::fallo(idioma::traducir(kNoDejaDesconectar));
    return abrir_panel(PanelSistema::conectar);
}

std::chrono::seconds tiempo_de_escucha(std::optional<std::uint64_t> segundos) {
    // No value gives 8 seconds, 0 is raised to 1 and 100 is lowered to 30.
    return std::chrono::seconds(std::clamp<std::uint64_t>(segundos.value_or(8), 1, 30));
}

// Drops receivers whose name is blank, sorts the others by name without regard to case, removes
// repeats and numbers the names that still coincide.
std::vector<Pantalla> ordenar_receptores(std::vector<plataforma::Receptor> oidos) {
    std::vector<Pantalla> lista;
    for (auto& o : oidos)
        if (!nucleo::texto::recortar(o.nombre).empty()) lista.push_back({std::move(o.id), std::move(o.nombre)});
    std::vector<std::string> claves;
    std::vector<std::size_t> orden(lista.size());
    for (std::size_t i = 0; i < lista.size(); ++i) {
        orden[i] = i;
        claves.push_back(nucleo::texto::minusculas(lista[i].nombre));
    }
    // Positions are sorted rather than receivers, using lower-cased names computed once. The sort
    // is stable, so equal names stay in the order heard and the first heard is the one kept below.
    std::stable_sort(orden.begin(), orden.end(), [&claves](std::size_t a, std::size_t b) { return claves[a] < claves[b]; });
    std::vector<Pantalla> unicos;
    for (std::size_t i : orden) {
        const auto& x = lista[i];
        if (std::none_of(unicos.begin(), unicos.end(), [&x](const Pantalla& u) { return mismo_receptor(u, x); }))
            unicos.push_back(x);
    }
    // Counted over the names as heard, before any of them got its number.
    std::vector<std::string> antes;
    for (const auto& u : unicos) antes.push_back(u.nombre);
    for (std::size_t i = 0; i < unicos.size(); ++i) {
        // Counts the equal names before this one: three different receivers called "Sala" become
        // "Sala", "Sala (2)" and "Sala (3)".
        const auto c = std::count(antes.begin(), antes.begin() + static_cast<std::ptrdiff_t>(i), antes[i]);
        if (c != 0)
            unicos[i].nombre = std::string(nucleo::texto::recortar(antes[i])) + " (" + std::to_string(c + 1) + ")";
    }
    return unicos;
}

Busqueda buscar_receptores(std::optional<std::uint64_t> segundos) {
    auto p = plataforma::proyeccion();
    Busqueda b;
    const auto escucha = tiempo_de_escucha(segundos);
    // Both are read before the search, so they are filled in even when it fails; that failure
    // travels inside `b.error`.
    b.wifi = p->radio_wifi();
    b.conectada = hay_inalambrica(*p);
    auto oidos = p->buscar(escucha);
    if (!oidos) {
        b.error = idioma::motivo(oidos.error());
        return b;
    }
    b.pantallas = ordenar_receptores(std::move(*oidos));
    return b;
}

const char* texto_wifi(plataforma::RadioWifi w) {
    switch (w) {
        case plataforma::RadioWifi::encendida: return "si";
        case plataforma::RadioWifi::apagada: return "apagado";
        case plataforma::RadioWifi::ninguna: break;
    }
    return "no";
}

Resultado<bool> conectar(const std::string& id) {
    auto p = plataforma::proyeccion();
    // Any wireless display already active is enough; it is not compared with `id`.
    if (hay_inalambrica(*p)) return true;
    // An accepted pairing is not yet a picture, so the configuration is polled until the route
    // appears. A refused pairing and a wait that runs out both lead to the panel below, and false
    // reports that it was opened.
    if (p->emparejar(id)) {
        for (int k = 0; k < kComprobacionesInicio; ++k) {
            if (hay_inalambrica(*p)) return true;
            nucleo::reloj::dormir(kPausaInicio);
        }
    }
    if (auto r = abrir_panel(PanelSistema::conectar); !r) return r.error();
    return false;
}

Resultado<std::string> alternar_tv() {
    if (leer_config_pantallas()) {
        if (auto r = desconectar(); !r) return r.error();
        return std::string("desconectada");
    }
    auto a = leer_ajustes();
    // With no TV stored there is nothing to connect to directly, so the user chooses in the panel.
    if (!a.tv) {
        if (auto r = abrir_panel(PanelSistema::conectar); !r) return r.error();
        return std::string("panel");
    }
    auto r = conectar(a.tv->id);
    if (!r) return r.error();
    // `conectar` returns false when it had to open the panel, hence the second word.
    return std::string(*r ? "conectada" : "panel");
}

std::string elementos_bandeja_tv() {
    // Uses the same test as `alternar_tv`, so the label names what the toggle would do at that
    // moment.
    return idioma::traducir(leer_config_pantallas() ? "Desconectar la TV" : "Jugar en la TV");
}

}  // namespace tvvyr
