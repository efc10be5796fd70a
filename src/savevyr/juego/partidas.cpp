/*
 * Builds what the save page shows of a game: its resolved save places, each with size, origin and
 * whether other games use it, then its copies with their pinned and damaged marks.
 * partidas_de_juego drives it: it first lets the game's folder follow a rename, gathers the shared
 * places once, tests each location against them, and lists the copies last, since the notice about
 * a missing memory card depends on the locations already collected. Paths are compared as text in
 * a single normal form, and the JSON converters turn the result into the page's keys.
 */
#include <algorithm>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/revision.hpp"
#include "savevyr/bd/adivinar.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/rutas.hpp"
#include "savevyr/partes.hpp"

namespace savevyr {

namespace {

using T = bd::TipoUbicacion;

// Gives two spellings of a path the same text: "C:/Juegos/Saves//" becomes "c:\juegos\saves". The
// loop stops at one character, so a lone "\" survives, and an empty path stays empty.
std::string comparable(std::string_view ruta) {
    std::string t = nucleo::texto::minusculas(ruta);
    std::replace(t.begin(), t.end(), '/', '\\');
    while (t.size() > 1 && t.back() == '\\') t.pop_back();
    return t;
}

// Strictly below: a folder is not inside itself. The separator test keeps "c:\saves2" out of
// "c:\saves", and the size test before it keeps the index in range. Both arguments must already
// have gone through comparable.
bool empieza_con_carpeta(const std::string& t, const std::string& base) {
    return t.size() > base.size() && t.compare(0, base.size(), base) == 0 && t[base.size()] == '\\';
}

}  // namespace

void to_json(Json& j, const UbicacionVista& u) {
    j = Json::object();
    j["tipo"] = u.tipo;
    j["origen"] = u.origen;
    j["ruta"] = u.ruta;
    j["tamano"] = u.tamano;
    j["archivos"] = u.archivos;
    j["compartida"] = u.compartida;
    j["copiar"] = u.copiar;
}

void to_json(Json& j, const VistaPartidas& v) {
    j = Json::object();
    j["ubicaciones"] = v.ubicaciones;
    j["copias"] = v.copias;
    // The key is left out when there is no notice, so a reader must accept its absence.
    if (v.aviso) j["aviso"] = *v.aviso;
}

std::vector<std::string> lugares_compartidos(VecinosJuego& v, const biblioteca::Juego& j) {
    const bd::MarcadoresRuta marcadores = bd::marcadores_de_juego(j);
    // One built-in template is present even when the rules are not: the callback may receive null,
    // and then nothing is added to it.
    std::vector<std::string> plantillas{"<winDocuments>/Call of Duty"};
    v.contexto->tablas().reglas.leer([&](const bd_vornelle::Reglas* r) {
        if (r) plantillas.insert(plantillas.end(), r->carpetas_excluidas.begin(), r->carpetas_excluidas.end());
    });
    std::vector<std::string> r;
    for (const auto& p : plantillas) {
        // A template that cannot be expanded for this game is skipped; one with wildcards can
        // yield several places.
        auto t = bd::expandir_plantilla(p, marcadores, j.carpeta, j.tienda == biblioteca::Tienda::steam);
        if (!t) continue;
        for (const auto& ruta : bd::expandir_comodines(*t)) r.push_back(comparable(ruta.string()));
    }
    // For an emulated game the memory cards count as shared, and so does a folder that holds one.
    if (j.tienda == biblioteca::Tienda::emuvyr)
        for (const auto& p : v.emuladores->rutas_emulador(j).tarjetas) r.push_back(comparable(p.string()));
    return r;
}

bool carpeta_compartida(VecinosJuego& v, const std::vector<std::string>& compartidas, std::string_view ruta) {
    {
        // The inner block releases the learned data before the text comparison. A folder with a
        // single owner is not settled here: it can still touch a shared place.
        auto g = v.contexto->bloquear_aprendido();
        if (auto it = g.datos.duenos.find(nucleo::texto::minusculas(ruta)); it != g.datos.duenos.end() && it->second.size() > 1)
            return true;
    }
    const std::string t = comparable(ruta);
    return std::any_of(compartidas.begin(), compartidas.end(), [&](const std::string& p) {
        // Checked both ways: with "c:\docs\juego" shared, "c:\docs" and "c:\docs\juego\1" count as
        // shared, "c:\docs\juego2" does not. An empty place is skipped because it would match a
        // path starting with "\", such as a network one.
        return !p.empty() && (t == p || empieza_con_carpeta(t, p) || empieza_con_carpeta(p, t));
    });
}

VistaPartidas partidas_de_juego(VecinosJuego& v, const biblioteca::Juego& j, bool candado_tomado) {
    Estado& e = *v.estado;
    // Moving the game's folder while a backup or restore works in it could split its copies: the
    // view waits for nothing and leaves the move to a later look.
    if (candado_tomado) {
        migrar_carpeta_juego(e, j, true);
    } else if (std::unique_lock g(e.candado_copias(), std::try_to_lock); g.owns_lock()) {
        // The lock lasts only for this branch; measuring and listing below run without it unless
        // the caller holds it.
        migrar_carpeta_juego(e, j, true);
    }
    VistaPartidas vista;

    const bool emulado = j.tienda == biblioteca::Tienda::emuvyr;
    std::vector<bd::UbicacionTienda> tiendas;
    std::optional<std::string> unity;
    if (!emulado) {
        const bd::MarcadoresRuta marcadores = bd::marcadores_de_juego(j);
        tiendas = bd::plantillas_de_tiendas(*v.contexto, j, marcadores);
        unity = bd::adivinar_ubicaciones(*v.contexto, j, marcadores).clave_registro;
    }
    const auto compartidas = lugares_compartidos(v, j);
    // A copy of the settings, so switched-off places, pins and folder names below come from the
    // same moment.
    const Ajustes ajustes = e.ajustes();
    std::vector<std::string> apagadas;
    if (auto it = ajustes.sin_copiar.find(j.id); it != ajustes.sin_copiar.end()) apagadas = it->second;

    for (const auto& u : bd::resolver_ubicaciones(*v.contexto, j)) {
        UbicacionVista l;
        std::tie(l.tamano, l.archivos) = copias::medir_ubicacion(e, u.lugar);
        l.ruta = u.ruta;
        l.compartida = carpeta_compartida(v, compartidas, u.ruta);
        l.tipo = bd::texto_tipo(u.tipo);
        if (u.tipo == T::partida) {
            l.origen = "comunidad";
            if (emulado) {
                l.origen = "emulador";
            } else {
                const auto piezas = componentes_ruta(u.ruta);
                // Compared by path components rather than raw text; the first matching store gives
                // its label, and without a match "comunidad" stays.
                for (const auto& t : tiendas)
                    if (componentes_ruta(t.ruta.string()) == piezas) {
                        l.origen = t.etiqueta;
                        break;
                    }
            }
        } else if (u.tipo == T::registro) {
            l.origen = unity && *unity == u.ruta ? "unity" : "registro";
        } else {
            l.origen = l.tipo;
        }
        // A switched-off place is still listed, only with copiar false. Case is ignored for ASCII
        // letters alone.
        l.copiar = std::none_of(apagadas.begin(), apagadas.end(),
                                [&](const std::string& a) { return nucleo::texto::iguales_sin_mayusculas_ascii(a, u.ruta); });
        vista.ubicaciones.push_back(std::move(l));
    }

    std::vector<std::string> fijadas;
    if (auto it = ajustes.fijadas.find(j.id); it != ajustes.fijadas.end()) fijadas = it->second;
    const std::string nombre = nombre_carpeta_con_ajustes(ajustes, j);
    auto lista = copias::listar_copias(fs::path(ajustes.carpeta), nombre);
    bool compartida = false;
    {
        auto g = v.biblioteca->mapa().bloquear();
        const std::string bajo = nucleo::texto::minusculas(nombre);
        // Names differing only in case mean the same folder on Windows, so "Aventura" and
        // "AVENTURA" share their copies. The library stays locked just for this scan.
        for (const auto& [id, otro] : *g)
            if (id != j.id && nucleo::texto::minusculas(nombre_carpeta_con_ajustes(ajustes, otro)) == bajo) compartida = true;
    }
    const fs::path carpeta = carpeta_copias_juego(e, j);
    for (auto& c : lista) {
        // Two games with one folder name: each sees its own copies and those that name no game.
        if (compartida && copias::es_de_otro_juego(e, carpeta / c.archivo, j.id)) continue;
        // Pins hold file names, matched exactly.
        c.fijada = std::find(fijadas.begin(), fijadas.end(), c.archivo) != fijadas.end();
        c.danada = copia_danada(v.estado->carpeta_datos(), carpeta / c.archivo);
        vista.copias.push_back(std::move(c));
    }

    if (emulado) {
        const auto rutas = v.emuladores->rutas_emulador(j);
        // Concerns only a DuckStation game with saved states but no card found.
        if (rutas.duckstation && rutas.tarjetas.empty() && !rutas.estados.empty()) {
            bool puede_tenerla = false;
            for (const auto& u : vista.ubicaciones) {
                // A switched-off place cannot supply the card, as it is not copied, and a registry
                // key is no file path.
                if (!u.copiar || u.tipo == "registro") continue;
                std::error_code ec;
                const fs::path p(u.ruta);
                const std::string ext = nucleo::texto::minusculas(p.extension().string());
                // A folder might contain the card, so it is enough to silence the notice. The
                // error code overload makes a missing path count as no folder instead of throwing.
                if (fs::is_directory(p, ec) || ext == ".mcd" || ext == ".mcr") puede_tenerla = true;
            }
            if (!puede_tenerla)
                vista.aviso = idioma::traducir(
                    "No encuentro la tarjeta de memoria de este juego en DuckStation (la busco por su nombre y su serie): las copias solo llevan sus estados guardados. Añade a mano su tarjeta (carpeta «memcards» de DuckStation).");
        }
    }
    return vista;
}

}  // namespace savevyr
