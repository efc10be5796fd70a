#include "shopvyr/enlaces.hpp"

#include <algorithm>

#include "idioma/idioma.hpp"
#include "plataforma/acciones.hpp"
#include "shopvyr/lootvyr.hpp"
#include "shopvyr/lootvyr_epic.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/regiones.hpp"

namespace shopvyr {

namespace {

bool alfanumerico(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool numero_app(std::string_view ruta) { return leer_entero<std::uint64_t>(ruta, Signo::mas).has_value(); }

// The price service's deal ids: letters, digits and "%" (already percent-encoded), so the id
// cannot end the query or add a parameter.
bool id_oferta(std::string_view ruta) {
    return !ruta.empty() && ruta.size() <= 200 &&
           std::all_of(ruta.begin(), ruta.end(), [](char c) { return alfanumerico(c) || c == '%'; });
}

bool instalado(std::string_view lanzador) {
    const auto l = lootvyr::lanzadores_instalados();
    return std::find(l.begin(), l.end(), lanzador) != l.end();
}

// A link needs its site: a host left empty in the configuration gives no link, not a relative path.
std::optional<std::string> en_sitio(std::string base, std::string_view resto) {
    if (base.empty()) return std::nullopt;
    return base + std::string(resto);
}

}  // namespace

std::optional<std::string> enlace_tienda(std::string_view tienda, std::string_view ruta, bool en_app) {
    const std::string r(ruta);
    if (tienda == "steam") {
        if (!numero_app(ruta)) return std::nullopt;
        if (en_app && instalado("steam")) return "steam://store/" + r;
        return en_sitio(base_tienda_steam(), "/app/" + r + "/");
    }
    if (tienda == "epic") {
        if (!ruta_valida(ruta)) return std::nullopt;
        if (en_app && instalado("epic")) return "com.epicgames.launcher://store/p/" + r;
        return en_sitio(base_epic(), "/p/" + r);
    }
    if (tienda == "gog") return ruta_valida(ruta) ? en_sitio(base_web_gog(), "/game/" + r) : std::nullopt;
    if (tienda == "xbox") return ruta_valida(ruta) ? en_sitio(base_xbox(), "/games/store/x/" + r) : std::nullopt;
    if (tienda == "cheapshark") return id_oferta(ruta) ? en_sitio(base_precios(), "/redirect?dealID=" + r) : std::nullopt;
    return std::nullopt;
}

nucleo::Resultado<void> abrir_tienda(std::string_view tienda, std::string_view ruta, bool en_app) {
    auto enlace = enlace_tienda(tienda, ruta, en_app);
    if (!enlace) return nucleo::fallo(idioma::traducir("Enlace no permitido"));
    if (enlace->starts_with("com.epicgames.launcher://")) (void)lootvyr::traer_epic();
    // The opener gets the link as one argument of its own: no shell reads it.
    return plataforma::acciones()->abrir(*enlace);
}

}  // namespace shopvyr
