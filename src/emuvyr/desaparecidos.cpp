/*
 * Compares the id table with the files on disk to find the games whose file is gone, and edits
 * single entries when the player finds a file again or drops a game. `desaparecidos` only reads
 * the table, while `localizar` and `quitar_desaparecido` change it inside `movidos::cambiar_ids`,
 * whose callback returns true when it has altered an entry. That callback can only answer yes or
 * no, so both carry the reason for a refusal out in a local variable and turn it into a message
 * afterwards. Table paths are matched against other paths in lower case, so a difference in case
 * alone does not make another file.
 */
#include "emuvyr/desaparecidos.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_set>

#include "emuvyr/ajustes.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/capacidades.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/huellas.hpp"
#include "emuvyr/identificar.hpp"
#include "emuvyr/movidos.hpp"
#include "emuvyr/nombres.hpp"
#include "emuvyr/sistemas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"

namespace emuvyr {

namespace {

namespace fs = std::filesystem;
namespace archivos = plataforma::archivos;

// An empty path is answered without asking the disk, and the error_code overload reports a failed
// check without throwing.
bool existe(const std::string& ruta) {
    std::error_code ec;
    return !ruta.empty() && fs::exists(fs::path(ruta), ec);
}

// The name the library showed: the one the names databases gave, else the file's title.
std::string nombre_de(const std::map<std::string, nombres::Hallado>& hallados, const std::string& id, const std::string& ruta) {
    if (auto it = hallados.find(id); it != hallados.end() && it->second.nombre)
        return nombres::nombre_de_archivo(fs::path(*it->second.nombre + ".x"));
    return titulo_de_archivo(fs::path(ruta).stem().string());
}

// The games folder of the settings that a scan walks down to the file, if any.
std::optional<std::string> carpeta_que_lo_tiene(const std::vector<std::string>& carpetas, const std::string& ruta) {
    const std::string r = nucleo::texto::minusculas(ruta);
    for (const auto& c : carpetas) {
        const std::string n = movidos::normalizar_carpeta(c);
        // The character after the prefix must be a separator: "/juegos" holds "/juegos/a.iso" but
        // not "/juegos2/a.iso". The size test comes first, so r[n.size()] is within the text and
        // something follows the separator.
        if (r.size() <= n.size() + 1 || !r.starts_with(n) || (r[n.size()] != '/' && r[n.size()] != '\\')) continue;
        const std::string_view resto = std::string_view(r).substr(n.size() + 1);
        // Each separator left after the folder is one level down: "psp/rol/a.iso" counts 2. A file
        // too deep for this folder may still be within reach of a later, nested one, so the loop
        // goes on.
        const auto subcarpetas =
            static_cast<unsigned>(std::count_if(resto.begin(), resto.end(), [](char x) { return x == '/' || x == '\\'; }));
        if (subcarpetas <= kProfundidadJuegos) return c;
    }
    return std::nullopt;
}

// The checks a scan makes of a moved file, for a file the player picked: what its content was
// known by must match; with nothing read from it, its size must.
bool mismo_juego(Estado& e, const std::string& id, const movidos::Ficha& antigua, const JuegoEncontrado& archivo) {
    const auto claves = nombres::cache_claves(e);
    if (auto it = claves.find(id); it != claves.end()) {
        const auto& g = it->second;
        // A recorded serial settles the matter alone: if the picked file gives another serial or
        // none, the answer is no, without falling back to the hash or the size.
        if (g.serie) {
            auto serie = nombres::serie_de_juego(e.identificadores, archivo.sistema, fs::path(archivo.ruta));
            return serie && *serie == *g.serie;
        }
        // Only keys with ":h:" hold a content hash, built as console, ":h:" and the sha. A key of
        // another kind proves nothing about the content and falls through to the size.
        if (g.clave && g.clave->find(":h:") != std::string::npos) {
            auto h = nombres::huellas(archivo.sistema, fs::path(archivo.ruta));
            return h && h->sha && archivo.sistema + ":h:" + *h->sha == *g.clave;
        }
    }
    return antigua.bytes == archivo.bytes;
}

}  // namespace

void to_json(Json& j, const Desaparecido& d) {
    j = Json::object();
    j["id"] = d.id;
    j["nombre"] = d.nombre;
    j["ruta"] = d.ruta;
    j["consola"] = d.consola;
}

std::vector<Desaparecido> desaparecidos(Estado& e, const std::vector<JuegoEncontrado>& vistos) {
    const auto tabla = movidos::tabla_ids_cargada(e);
    std::unordered_set<std::string> de_alguna;
    // Entries the player took off count here too, so a file that belongs to one of them is not
    // offered as the new place of another game.
    for (const auto& [id, f] : tabla) de_alguna.insert(nucleo::texto::minusculas(f.ruta));
    std::unordered_set<std::string> rutas;
    std::vector<const JuegoEncontrado*> sueltos;  // files no entry holds: where a moved game may be
    for (const auto& v : vistos) {
        auto m = nucleo::texto::minusculas(v.ruta);
        // The lookup has to come before the move into `rutas` below, which leaves `m` without its
        // text.
        if (!de_alguna.count(m)) sueltos.push_back(&v);
        rutas.insert(std::move(m));
    }
    std::vector<Desaparecido> r;
    // Filled at the first game that is really missing, so a list with nothing missing never builds
    // the names map.
    std::optional<std::map<std::string, nombres::Hallado>> hallados;
    for (const auto& par : tabla) {
        const auto& [id, f] = par;
        if (r.size() >= kMaxDesaparecidos) break;
        // The tests in memory go first; the disk is asked only about files the scan did not see. A
        // file that exists outside the scanned folders is therefore not missing.
        if (f.quitada || rutas.count(nucleo::texto::minusculas(f.ruta)) || existe(f.ruta)) continue;
        const auto lo_tiene = [&](const JuegoEncontrado* v) { return movidos::mismo_archivo(par.first, par.second, *v); };
        if (std::any_of(sueltos.begin(), sueltos.end(), lo_tiene)) continue;
        if (!hallados) hallados = nombres::mapa_nombres(e);
        r.push_back({id, nombre_de(*hallados, id, f.ruta), f.ruta, nombres::sistema_de_id(id).value_or("")});
    }
    return r;
}

nucleo::Resultado<bool> localizar(Estado& e, DialogoCarpeta& dialogo, const std::string& id) {
    const auto tabla = movidos::tabla_ids_cargada(e);
    const auto it = tabla.find(id);
    const auto sistema = nombres::sistema_de_id(id);
    if (it == tabla.end() || !sistema) return nucleo::fallo_traducible("No se encuentra el juego {id}", {{"id", id}});
    // A copy of the entry as it was before the picker opened; the comparison with the chosen file
    // uses these values.
    const movidos::Ficha antigua = it->second;
    std::string extension = fs::path(antigua.ruta).extension().string();
    // The picker gets the extension without its dot: ".iso" becomes "iso", and a file without one
    // passes empty text.
    if (!extension.empty()) extension.erase(0, 1);
    const std::string nombre = nombre_de(nombres::mapa_nombres(e), id, antigua.ruta);
    auto elegido = dialogo.elegir_archivo(idioma::traducir("Busca el archivo de «{nombre}»", {{"nombre", nombre}}),
                                          idioma::traducir("Juego"), extension);
    // Three outcomes: a failure of the picker is passed on, a closed picker gives false, and a
    // chosen path goes on to the checks.
    if (!elegido) return elegido.error();
    if (!*elegido) return false;
    const std::string texto = **elegido;
    // Only what a scan lists: a plain file, not a link (the walk never follows one).
    const auto detalles = texto.empty() ? std::nullopt : archivos::detalles_propios(fs::path(texto), false);
    if (!detalles || detalles->tipo != archivos::Tipo::archivo)
        return nucleo::fallo_traducible("No se encuentra el archivo del juego", {});

    const auto carpetas = leer_ajustes(e).carpetas;
    const auto raiz = carpeta_que_lo_tiene(carpetas, texto);
    const fs::path ruta(texto);
    movidos::leer_cache(e);
    // Detection is given the games folder that reaches the file or, outside all of them, the
    // file's own folder. The cache is loaded before it and saved right after, so it is kept even
    // if the file is then refused.
    const auto detectado = detectar_sistema(e, ruta, raiz ? fs::path(*raiz) : ruta.parent_path());
    movidos::guardar_cache(e);
    JuegoEncontrado archivo;
    archivo.ruta = texto;
    archivo.nombre = titulo_de_archivo(ruta.stem().string());
    archivo.sistema = detectado ? std::string(*detectado) : std::string();
    archivo.bytes = detalles->tamano;
    // Nanoseconds become whole seconds, and a negative time becomes 0 because the field is
    // unsigned: 1'500'000'000 gives 1.
    archivo.fecha = detalles->escrito_ns < 0 ? 0 : static_cast<std::uint64_t>(detalles->escrito_ns / 1'000'000'000);
    if (archivo.sistema != *sistema || !mismo_juego(e, id, antigua, archivo))
        return nucleo::fallo_traducible("Ese archivo no es el mismo juego", {});

    enum class Pega { ninguna, sin_juego, ocupado } pega = Pega::ninguna;
    const std::uint64_t ahora = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    auto r = movidos::cambiar_ids(e, [&](movidos::TablaIds& t) {
        // The table is searched again because the entry may have gone while the picker was open;
        // `tabla` is only a picture from before.
        const auto f = t.find(id);
        if (f == t.end()) {
            pega = Pega::sin_juego;
            return false;
        }
        const std::string m = nucleo::texto::minusculas(texto);
        // Two ids must not point at one file. Entries taken off the list are compared as well, and
        // finding one stops the change before anything is written to this entry.
        for (const auto& [otro, x] : t)
            if (otro != id && nucleo::texto::minusculas(x.ruta) == m) {
                pega = Pega::ocupado;
                return false;
            }
        movidos::mover_ficha(f->second, archivo, ahora);
        return true;
    });
    // A failure of the table itself goes before the refusals noted in `pega`. The settings below
    // are touched only once the entry has been moved.
    if (!r) return r.error();
    if (pega == Pega::sin_juego) return nucleo::fallo_traducible("No se encuentra el juego {id}", {{"id", id}});
    if (pega == Pega::ocupado) return nucleo::fallo_traducible("Ese archivo ya está en tu lista como otro juego", {});
    // Out of every games folder a scan would not see it: its folder becomes one.
    if (!raiz) {
        const std::string carpeta = ruta.parent_path().string();
        cambiar_ajustes(e, [&](Ajustes& a) {
            // Checked against the settings as they are at the time of the change, so a folder
            // already listed, in whatever ASCII case, is not added twice.
            for (const auto& c : a.carpetas)
                if (nucleo::texto::iguales_sin_mayusculas_ascii(c, carpeta)) return;
            a.carpetas.push_back(carpeta);
        });
    }
    return true;
}

nucleo::Resultado<void> quitar_desaparecido(Estado& e, const std::string& id) {
    // The callback returns false both for an unknown id and for a game already taken off. This
    // flag tells them apart: the first is an error, the second succeeds with nothing to change.
    bool esta = false;
    auto r = movidos::cambiar_ids(e, [&](movidos::TablaIds& t) {
        const auto f = t.find(id);
        if (f == t.end()) return false;
        esta = true;
        if (f->second.quitada) return false;
        f->second.quitada = true;
        return true;
    });
    if (!r) return r;
    if (!esta) return nucleo::fallo_traducible("No se encuentra el juego {id}", {{"id", id}});
    return nucleo::hecho();
}

}  // namespace emuvyr
