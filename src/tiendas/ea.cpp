/*
 * Builds one list of installed EA games in two passes, first from the registry and then from the
 * EA app's library folders. Both passes add to the same list, and the install folder is what tells
 * them that a game is already there, so the entry found first stays. A registry game is launched
 * through an offer link when it has an offer id; otherwise, and for the app's games, `buscar` has
 * to find a program or the game is left out. The functions that read machine.ini and
 * installerdata.xml work on text alone and touch no file.
 */
#include "tiendas/ea.hpp"

#include <re2/re2.h>

#include "nucleo/http.hpp"
#include "nucleo/texto.hpp"
#include "tiendas/tiendas.hpp"

namespace tiendas {

namespace ea {

namespace fs = std::filesystem;
namespace {

using biblioteca::Ejecutable;
using biblioteca::Enlace;
using biblioteca::Juego;
using biblioteca::Tienda;

constexpr std::string_view kPrefijoCarpeta = "machine.downloadinplacedir=";

// The order matters: when two keys name the same folder, the game takes its data from the earlier
// one. The ending "Origin Games" is also tested in juegos_del_registro, so changing that text
// changes how offers are found.
constexpr std::string_view kRutasRegistro[] = {
    "SOFTWARE\\EA Games",
    "SOFTWARE\\Origin Games",
    "SOFTWARE\\Electronic Arts\\EA Core\\Installed Games",
    "SOFTWARE\\Maxis",
};

// Where older installers put the program when it is not in the install folder itself.
constexpr std::string_view kSubcarpetasPrograma[] = {"", "Game/Bin", "Bin", "Game", "Bin64", "x64"};

RE2::Options opciones() {
    RE2::Options o;
    o.set_log_errors(false);
    return o;
}

// Built once and shared: RE2 objects may be used from several threads at once.
const RE2& titulo_es() {
    // `[^>]*` keeps the search for the locale inside one opening tag. The group is lazy, so the
    // `\s*` after it takes the trailing blanks and the title comes out without them.
    static const RE2 r(R"re(<gameTitle[^>]*locale="es_ES"[^>]*>\s*([^<]+?)\s*</gameTitle>)re", opciones());
    return r;
}
const RE2& titulo_en() {
    static const RE2 r(R"re(<gameTitle[^>]*locale="en_US"[^>]*>\s*([^<]+?)\s*</gameTitle>)re", opciones());
    return r;
}
// Takes the first title in the text that carries a locale at all, so it belongs after the two
// fixed languages.
const RE2& titulo_cualquiera() {
    static const RE2 r(R"re(<gameTitle[^>]*locale="[^"]*"[^>]*>\s*([^<]+?)\s*</gameTitle>)re", opciones());
    return r;
}
const RE2& contenido() {
    static const RE2 r(R"re(<contentID>\s*([^<\s]+)\s*</contentID>)re", opciones());
    return r;
}

// Games without a folder are passed over. The registry pass asks for an exact match; the app pass
// ignores ASCII case, so "C:\Games\X" and "C:\games\x" are one game there.
bool carpeta_ya_vista(const std::vector<Juego>& juegos, const std::string& carpeta, bool sin_mayusculas) {
    for (const auto& j : juegos) {
        if (!j.carpeta) continue;
        if (sin_mayusculas ? nucleo::texto::iguales_sin_mayusculas_ascii(*j.carpeta, carpeta) : *j.carpeta == carpeta)
            return true;
    }
    return false;
}

// Each subkey of each path, in both registry views, may give one game. It needs a folder value
// that leads to an existing folder, and then either an offer id or a program that `buscar` finds.
void juegos_del_registro(const lanzador::BuscarPrograma& buscar, std::vector<Juego>& juegos) {
    for (auto ruta : kRutasRegistro) {
        const bool de_origin = ruta.ends_with("Origin Games");
        for (const auto& vista : lanzador::en_ambas_vistas(ruta)) {
            for (const auto& nombre : vista.subclaves()) {
                auto sub = vista.abrir(nombre);
                if (!sub) continue;
                auto valor_carpeta = primer_valor_registro(sub, {"Install Dir", "InstallDir", "InstallLocation"});
                if (!valor_carpeta) continue;
                // The final separators go first: with one left, filename() below would be empty
                // and the same folder could appear under two texts.
                auto texto = std::string(lanzador::sin_separadores_finales(*valor_carpeta));
                auto carpeta = lanzador::ruta_de(texto);
                if (!carpeta || !lanzador::es_carpeta(*carpeta)) continue;
                const std::string carpeta_texto = carpeta->string();
                // The same installation can show up in both views or under two keys; only its
                // first appearance is kept.
                if (carpeta_ya_vista(juegos, carpeta_texto, false)) continue;

                std::string titulo;
                if (auto n = primer_valor_registro(sub, {"DisplayName", "Display Name", "GameName"}))
                    titulo = *n;
                else if (auto ultimo = carpeta->filename().string(); !ultimo.empty())
                    titulo = ultimo;
                else
                    titulo = nombre;

                // Under "Origin Games" the subkey's own name serves as the offer when no value
                // gives one, so games from there always get a link and no program is searched for.
                std::optional<std::string> oferta = primer_valor_registro(sub, {"OfferId", "ContentId"});
                if (!oferta && de_origin) oferta = nombre;

                Juego j;
                if (oferta) {
                    j.lanzador = Enlace{enlace_oferta(*oferta)};
                } else {
                    // No offer, so the program is started directly. The install folder itself is
                    // tried first, then its usual subfolders, and the first hit ends the search.
                    std::optional<fs::path> programa;
                    for (auto s : kSubcarpetasPrograma) {
                        programa = buscar(s.empty() ? *carpeta : *carpeta / s);
                        if (programa) break;
                    }
                    // With neither an offer nor a program there is nothing to launch.
                    if (!programa) continue;
                    j.lanzador = Ejecutable{*programa, lanzador::carpeta_de(*programa), {}};
                }
                j.id = "ea:" + nombre;
                j.tienda = Tienda::ea;
                j.id_tienda = nombre;
                j.nombre = std::move(titulo);
                j.carpeta = carpeta_texto;
                j.instalado = true;
                juegos.push_back(std::move(j));
            }
        }
    }
}

// The folders of machine.ini come first and "EA Games" last. Without a readable machine.ini only
// the latter remains.
std::vector<fs::path> carpetas_biblioteca() {
    std::vector<fs::path> lista;
    auto datos = lanzador::bajo_variable("ProgramData", "EA Desktop\\machine.ini", "C:\\ProgramData");
    if (auto texto = datos ? lanzador::leer_texto(*datos) : std::nullopt) {
        for (const auto& c : carpetas_machine_ini(*texto)) {
            // An empty folder cannot be listed: it stays in the list and adds nothing.
            lista.push_back(lanzador::ruta_de(c).value_or(fs::path()));
        }
    }
    auto ea_games = lanzador::bajo_variable("ProgramFiles", "EA Games", "C:\\Program Files");
    lista.push_back(ea_games.value_or(fs::path()));

    // Only neighbours are compared: A, A, B, A becomes A, B, A. Games met again in the second A
    // are dropped by carpeta_ya_vista.
    std::vector<fs::path> sin_repetir;
    for (auto& c : lista)
        if (sin_repetir.empty() || !(sin_repetir.back() == c)) sin_repetir.push_back(std::move(c));
    return sin_repetir;
}

void juegos_de_la_app(const lanzador::BuscarPrograma& buscar, std::vector<Juego>& juegos) {
    for (const auto& biblio : carpetas_biblioteca()) {
        for (const auto& candidata : lanzador::listar(biblio, lanzador::Tipo::carpetas)) {
            // A missing or unreadable file becomes the empty text, which es_juego_instalador turns
            // down, so ordinary folders are passed over.
            const std::string xml = lanzador::leer_texto(candidata / "__Installer" / "installerdata.xml").value_or("");
            if (!es_juego_instalador(xml)) continue;
            auto titulo = titulo_instalador(xml);
            auto id = contenido_instalador(xml);
            const std::string carpeta_texto = candidata.string();
            // Tested before `buscar`, so no program is searched for in a folder whose game the
            // registry pass has already added.
            if (carpeta_ya_vista(juegos, carpeta_texto, true)) continue;
            auto programa = buscar(candidata);
            if (!programa) continue;
            // The folder's name stands in for a missing content id and for a missing title.
            const std::string propio = lanzador::texto_valido(candidata.filename().string());
            Juego j;
            j.id_tienda = id ? *id : propio;
            j.id = "ea:" + j.id_tienda;
            j.tienda = Tienda::ea;
            j.nombre = titulo ? *titulo : propio;
            j.carpeta = carpeta_texto;
            j.instalado = true;
            j.lanzador = Ejecutable{*programa, candidata, {}};
            juegos.push_back(std::move(j));
        }
    }
}

}  // namespace

// A line "  machine.downloadinplacedir=D:\Juegos " gives "D:\Juegos". The key must match in case,
// and a key with no value still adds an empty text.
std::vector<std::string> carpetas_machine_ini(std::string_view texto) {
    std::vector<std::string> v;
    for (auto l : lanzador::lineas(texto)) {
        auto t = nucleo::texto::recortar(l);
        if (t.size() < kPrefijoCarpeta.size() || !t.starts_with(kPrefijoCarpeta)) continue;
        v.emplace_back(nucleo::texto::recortar(t.substr(kPrefijoCarpeta.size())));
    }
    return v;
}

// A plain search, not an XML parse: "<gameTitle" matches as well as "<game>".
bool es_juego_instalador(std::string_view texto) { return texto.find("<game") != std::string_view::npos; }

// The first pattern that matches decides; the later ones are tried only when it finds no tag.
std::optional<std::string> titulo_instalador(std::string_view texto) {
    for (const RE2* r : {&titulo_es(), &titulo_en(), &titulo_cualquiera()}) {
        re2::StringPiece grupo;
        if (RE2::PartialMatch(re2::StringPiece(texto.data(), texto.size()), *r, &grupo)) {
            auto t = nucleo::texto::recortar(std::string_view(grupo.data(), grupo.size()));
            // A title of white space alone (the group may take line breaks) names nothing.
            if (t.empty()) return std::nullopt;
            return lanzador::texto_valido(t);
        }
    }
    return std::nullopt;
}

// The group is a view into `texto`, so the id is copied out before returning.
std::optional<std::string> contenido_instalador(std::string_view texto) {
    re2::StringPiece grupo;
    if (!RE2::PartialMatch(re2::StringPiece(texto.data(), texto.size()), contenido(), &grupo)) return std::nullopt;
    return lanzador::texto_valido(std::string_view(grupo.data(), grupo.size()));
}

// "A:1,B:2" stays as it is, while "a&b" becomes "a%26b".
std::string enlace_oferta(std::string_view oferta) {
    // ":" and "," are legal inside a query value and common in EA's ids; "&", "#", "=" and the
    // rest could end the value or the link, so they are encoded.
    return "origin2://game/launch?offerIds=" + nucleo::http::codificar(oferta, ":,") + "&autoDownload=1";
}

}  // namespace ea

// The registry pass must run first: a game known to both sources then keeps its registry entry,
// with the offer link if it has one.
std::vector<biblioteca::Juego> leer_ea(const lanzador::BuscarPrograma& buscar) {
    std::vector<biblioteca::Juego> juegos;
    ea::juegos_del_registro(buscar, juegos);
    ea::juegos_de_la_app(buscar, juegos);
    return juegos;
}

}  // namespace tiendas
