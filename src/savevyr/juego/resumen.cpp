/*
 * Works out for each game the size of its live saves, the number of its copies and the date of the
 * latest, and separates games whose copies would land in one folder. resumen first lets
 * mantener_carpetas move archives, told apart by the id in their index and not by folder, and then
 * measures. resumen_pagina answers from a cache file when it can be read and refreshes it in the
 * background, one refresh at a time; otherwise the caller waits for the calculation. The library
 * map is copied out under its lock, and archives are moved under the copies lock.
 */
#include "savevyr/juego/resumen.hpp"

#include <algorithm>
#include <mutex>
#include <set>

#include <fmt/core.h>
#include <zip.h>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/juego/juego.hpp"

namespace savevyr {

namespace {

namespace arch = plataforma::archivos;
using biblioteca::Juego;
using biblioteca::Tienda;

bool es_zip_suelto(const arch::Entrada& ent) { return ent.tipo == arch::Tipo::archivo && ent.nombre.ends_with(".zip"); }

// Ids named by the copies directly inside a folder (files without an id left out).
std::vector<std::string> ids_en_carpeta(Estado& e, const fs::path& carpeta) {
    // An id appears once for each copy that names it, and mantener_carpetas counts these repeats
    // to choose an owner. A folder that cannot be listed gives an empty list.
    std::vector<std::string> r;
    auto lista = arch::listar(carpeta);
    if (!lista) return r;
    for (const auto& ent : *lista)
        if (es_zip_suelto(ent))
            if (auto id = id_de_copia(e, carpeta / ent.nombre)) r.push_back(std::move(*id));
    return r;
}

// A folder a separated game may take: missing, or holding only its own copies or copies that
// name no game.
bool carpeta_libre_para(Estado& e, const fs::path& carpeta, std::string_view id) {
    auto lista = arch::listar(carpeta);
    if (!lista) return true;
    for (const auto& ent : *lista) {
        // Anything besides a loose zip, a subfolder included, makes the folder taken.
        if (!es_zip_suelto(ent)) return false;
        if (auto otro = id_de_copia(e, carpeta / ent.nombre); otro && *otro != id) return false;
    }
    return true;
}

// For a game named Juego with id x1 from GOG, the order is Juego (GOG), Juego (x1), Juego (x1) 2
// and so on up to 99. If all are taken, the current time in seconds goes at the end, and that last
// name is not checked.
std::string elegir_nombre(Estado& e, const fs::path& raiz, const Juego& g, const std::set<std::string>& tomados) {
    std::vector<std::string> candidatos;
    candidatos.push_back(nombre_limpio(fmt::format("{} ({})", g.nombre, etiqueta_tienda(g.tienda))));
    candidatos.push_back(nombre_limpio(fmt::format("{} ({})", g.nombre, g.id)));
    for (int n = 2; n <= 99; ++n) candidatos.push_back(nombre_limpio(fmt::format("{} ({}) {}", g.nombre, g.id, n)));
    // The names in tomados are in lower case, so two that differ only in case count as the same
    // folder.
    for (const auto& c : candidatos)
        if (!tomados.count(nucleo::texto::minusculas(c)) && carpeta_libre_para(e, raiz / c, g.id)) return c;
    return nombre_limpio(fmt::format("{} ({}) {}", g.nombre, g.id, nucleo::reloj::segundos_utc()));
}

}  // namespace

void to_json(Json& j, const Resumen& r) {
    j = Json::object();
    j["tamano"] = r.tamano;
    j["copias"] = r.copias;
    // The key is written even when there are no copies, as null, because from_json passes all
    // three names to exigir_claves.
    j["ultima"] = r.ultima ? Json(*r.ultima) : Json(nullptr);
}

void from_json(const Json& j, Resumen& r) {
    nucleo::json::exigir_claves(j, {"tamano", "copias", "ultima"});
    nucleo::json::Lector{j}("tamano", r.tamano)("copias", r.copias)("ultima", r.ultima).fin();
}

std::string escribir_resumenes(const Resumenes& r) {
    Json j = Json::object();
    for (const auto& [id, res] : r) nucleo::json::anadir_nueva(j, id, res);
    return nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

// Text that does not parse gives nothing, which resumen_pagina treats like a missing cache.
std::optional<Resumenes> leer_resumenes(std::string_view texto) {
    auto r = nucleo::json::registro_de_texto<Resumenes>(texto);
    if (!r) return std::nullopt;
    return std::move(*r);
}

// The label ends up in folder names through elegir_nombre. The names listed here need more than a
// capital first letter; for the rest, a leading a to z is raised, so steam would become Steam.
std::string etiqueta_tienda(Tienda t) {
    switch (t) {
        case Tienda::ea: return "EA";
        case Tienda::battlenet: return "Battle.net";
        case Tienda::gog: return "GOG";
        default: {
            std::string s = biblioteca::nombre_tienda(t);
            if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
            return s;
        }
    }
}

// A file that will not open, an index that fails its check and an empty id all give nothing, and
// callers treat the three alike, as a copy that names no game.
std::optional<std::string> id_de_copia(Estado& e, const fs::path& copia) {
    int codigo = 0;
    zip* z = zip_open(copia.c_str(), ZIP_RDONLY, &codigo);
    if (!z) return std::nullopt;
    auto indice = copias::comprobar_copia(e, z);
    // The archive was only read, so it is closed without writing anything; this comes before the
    // returns so that the handle is freed on each path.
    zip_discard(z);
    if (!indice || indice->id.empty()) return std::nullopt;
    return indice->id;
}

// Moves the copies with this id from one folder to the other, looking only at zips directly inside
// and not in subfolders. One failed move does not stop the rest: the first error is kept and
// returned at the end. A source that cannot be listed counts as nothing to move.
nucleo::Resultado<void> mover_copias_de_juego(Estado& e, const fs::path& de, const fs::path& a, std::string_view id,
                                              bool copiar_sin_id) {
    std::error_code ec;
    fs::create_directories(a, ec);
    if (ec) return nucleo::fallo(ec.message());
    auto lista = arch::listar(de);
    if (!lista) return nucleo::hecho();
    Resultado<void> r = nucleo::hecho();
    for (const auto& ent : *lista) {
        if (!es_zip_suelto(ent)) continue;
        const fs::path origen = de / ent.nombre;
        auto suyo = id_de_copia(e, origen);
        if (suyo && *suyo == id) {
            fs::path destino = a / ent.nombre;
            const std::string base = ent.nombre.substr(0, ent.nombre.size() - 4);
            // An existing file is never overwritten: if uno.zip is there already, the copy arrives
            // as uno (2).zip, then uno (3).zip. The 4 characters cut from the name are the .zip
            // that es_zip_suelto has checked.
            for (int n = 2; arch::existe(destino); ++n) destino = a / fmt::format("{} ({}).zip", base, n);
            // A copy that stays is still found by the id in its index; the caller hears of it.
            if (auto m = arch::renombrar(origen, destino); !m && r) r = m;
        } else if (!suyo && copiar_sin_id && !arch::existe(a / ent.nombre)) {
            // Copied, not moved: every separated game of the group gets the copies that name no game.
            fs::path parcial = a / (ent.nombre + ".parcial");
            // Written under another name and renamed once its size matches the source, so an
            // incomplete file never carries a .zip name. On failure the partial file is deleted
            // and the original stays where it was.
            std::error_code c;
            fs::copy_file(origen, parcial, fs::copy_options::overwrite_existing, c);
            const auto tam = c ? 0 : fs::file_size(parcial, c);
            if (c || tam != ent.tamano || !arch::renombrar(parcial, a / ent.nombre)) fs::remove(parcial, c);
        }
    }
    return r;
}

void mantener_carpetas(VecinosJuego& v) {
    Estado& e = *v.estado;
    // From here on, the structures below keep pointers into this vector, so it must not grow or be
    // reordered once it is filled.
    std::vector<Juego> todos;
    {
        auto g = v.biblioteca->mapa().bloquear();
        if (g.envenenado()) return;
        for (const auto& par : *g) todos.push_back(par.second);
    }
    const Ajustes s = e.ajustes();
    const fs::path raiz(s.carpeta);
    auto bajo = [](std::string_view t) { return nucleo::texto::minusculas(t); };

    struct Traslado {
        const Juego* juego;
        fs::path de, a;
    };
    std::vector<Traslado> propios;
    std::map<std::string, std::vector<const Juego*>> grupos;
    for (const auto& g : todos) {
        // A game already given its own folder may still have copies under the plain name; those
        // are moved again. The others are grouped by folder name in lower case, and a group with
        // more than one member may need separating.
        if (s.separadas.count(g.id)) {
            fs::path nombre = unir_nombre_limpio(raiz, g.nombre);
            fs::path propio = raiz / nombre_carpeta_con_ajustes(s, g);
            auto ids = ids_en_carpeta(e, nombre);
            if (nombre != propio && std::find(ids.begin(), ids.end(), g.id) != ids.end())
                propios.push_back({&g, nombre, propio});
        } else {
            grupos[bajo(nombre_carpeta_con_ajustes(s, g))].push_back(&g);
        }
    }
    // Two emulated games give one empty entry and do not collide; an emulated game and one with id
    // a give two entries and do. The # keeps a real id from ever equalling the empty entry.
    auto colisiona = [](const std::vector<const Juego*>& grupo) {
        std::set<std::string> distintos;
        // Every emulated game counts as one: their folders are shared on purpose.
        for (const Juego* g : grupo) distintos.insert(g->tienda == Tienda::emuvyr ? std::string() : "#" + g->id);
        return distintos.size() > 1;
    };

    std::lock_guard lk(e.candado_copias());
    for (const auto& t : propios)
        if (auto r = mover_copias_de_juego(e, t.de, t.a, t.juego->id, false); !r)
            nucleo::diag("savevyr", "copias de {} sin mover a su carpeta: {}", t.juego->id, r.mensaje());

    // Folder names in use by all the games, separated or not, so that a newly chosen name does not
    // land on one of them.
    std::set<std::string> tomados;
    for (const auto& g : todos) tomados.insert(bajo(nombre_carpeta_con_ajustes(s, g)));

    for (const auto& [clave, grupo] : grupos) {
        if (!colisiona(grupo)) continue;
        const fs::path compartida = unir_nombre_limpio(raiz, grupo.front()->nombre);
        const bool con_emulado =
            std::any_of(grupo.begin(), grupo.end(), [](const Juego* g) { return g->tienda == Tienda::emuvyr; });
        // The one game that keeps the shared folder while the others leave. With an emulated game
        // in the group there is no owner, and all the games that are not emulated move out.
        const Juego* dueno = nullptr;
        if (!con_emulado) {
            // A game with copies under Huecos comes first as owner, because mover_copias_de_juego
            // does not enter subfolders and would leave those copies behind.
            auto en_huecos = ids_en_carpeta(e, compartida / "Huecos");
            for (const Juego* g : grupo)
                if (std::find(en_huecos.begin(), en_huecos.end(), g->id) != en_huecos.end()) {
                    dueno = g;
                    break;
                }
            if (!dueno) {
                auto ids = ids_en_carpeta(e, compartida);
                // Starting at -1 makes the first game win even with no copies, so dueno is set
                // before a tie looks at its id. With a at 2 copies, and b and c at 5 each, b
                // stays: most copies, then the smaller id.
                std::ptrdiff_t mejor = -1;
                for (const Juego* g : grupo) {
                    const auto n = std::count(ids.begin(), ids.end(), g->id);
                    if (n > mejor || (n == mejor && g->id < dueno->id)) {
                        dueno = g;
                        mejor = n;
                    }
                }
            }
        }
        for (const Juego* g : grupo) {
            if (g->tienda == Tienda::emuvyr || g == dueno) continue;
            const std::string elegido = elegir_nombre(e, raiz, *g, tomados);
            if (auto r = mover_copias_de_juego(e, unir_nombre_limpio(raiz, g->nombre), raiz / elegido, g->id, true); !r)
                nucleo::diag("savevyr", "copias de {} sin mover a su carpeta: {}", g->id, r.mensaje());
            // No folder means it could not be created. The setting is then left alone, so that it
            // does not name a folder that is not there.
            if (!arch::es_carpeta(raiz / elegido)) continue;
            // Added at once so that the next game of the group cannot choose the same name.
            tomados.insert(bajo(elegido));
            // Unrecorded, the next pass finds the group colliding again and names the same folder.
            if (auto r = e.cambiar_ajustes([&](Ajustes& a) { a.separadas[g->id] = elegido; }); !r)
                nucleo::diag("savevyr", "carpeta propia de {} sin guardar: {}", g->id, r.mensaje());
        }
    }
    nucleo::emitir("savevyr", Json::object());
}

Resumenes resumen(VecinosJuego& v, const std::vector<Juego>& juegos) {
    Estado& e = *v.estado;
    mantener_carpetas(v);

    // Counts how many of these games use each folder. Only where two or more do is each archive
    // opened to see whose it is, which saves that reading in the usual case.
    std::map<std::string, int> por_carpeta;
    std::vector<std::string> carpetas;
    for (const auto& g : juegos) {
        carpetas.push_back(nucleo::texto::minusculas(carpeta_copias_juego(e, g).string()));
        ++por_carpeta[carpetas.back()];
    }
    Resumenes r;
    for (std::size_t i = 0; i < juegos.size(); ++i) {
        const Juego& g = juegos[i];
        {
            // Renaming a game's folder moves copies: never while a backup or restore works there.
            std::lock_guard lk(e.candado_copias());
            migrar_carpeta_juego(e, g, false);
        }
        std::vector<Ubicacion> ubicaciones;
        for (auto& u : bd::ubicaciones_de_juego(*v.contexto, g)) ubicaciones.push_back(std::move(u.lugar));
        auto lista = copias::listar_copias(carpeta_copias(e), nombre_carpeta_juego(e, g));
        if (por_carpeta[carpetas[i]] >= 2) {
            const fs::path carpeta = carpeta_copias_juego(e, g);
            std::erase_if(lista, [&](const Copia& c) { return copias::es_de_otro_juego(e, carpeta / c.archivo, g.id); });
        }
        // A game with neither save locations nor copies gets no entry at all, rather than one full
        // of zeros.
        if (ubicaciones.empty() && lista.empty()) continue;
        Resumen res;
        for (const auto& u : ubicaciones) res.tamano += copias::medir_ubicacion(e, u).first;
        for (const auto& c : lista) {
            // Copies made before a restore are not counted and do not set the date. The first of
            // the others gives the latest date, which relies on the listing being newest first.
            if (c.motivo == MotivoCopia::antes_de_restaurar) continue;
            if (!res.ultima) res.ultima = c.fecha;
            ++res.copias;
        }
        r[g.id] = res;
    }
    return r;
}


// ---- the page's summary command -------------------------------------------------------------

namespace {

constexpr const char* kArchivoResumen = "savevyr_resumen.json";

Json a_json(const Resumenes& r) {
    Json j = Json::object();
    for (const auto& [id, res] : r) nucleo::json::anadir_nueva(j, id, res);
    return j;
}

// The summary is a cache: an unwritten one only makes the next call compute it again.
void guardar_resumen(VecinosJuego& v, const Resumenes& r) {
    auto ruta = ruta_resumen(v);
    if (!ruta) return;
    if (auto w = nucleo::escribir_atomico(*ruta, escribir_resumenes(r)); !w)
        nucleo::diag("savevyr", "{} sin guardar: {}", kArchivoResumen, w.mensaje());
}

// A missing file, a failed read and text that does not parse all end the same way: there is no
// cache and the caller computes afresh.
std::optional<Resumenes> leer_archivo_resumen(VecinosJuego& v) {
    auto ruta = ruta_resumen(v);
    if (!ruta) return std::nullopt;
    auto b = nucleo::leer_bytes(*ruta);
    if (b.estado != nucleo::Carga::leido) return std::nullopt;
    return leer_resumenes(b.datos);
}

}  // namespace

std::optional<fs::path> ruta_resumen(VecinosJuego& v) {
    const auto& datos = v.estado->carpeta_datos();
    if (!datos) return std::nullopt;
    return *datos / kArchivoResumen;
}

Resultado<Json> resumen_pagina(const std::shared_ptr<VecinosJuego>& v) {
    std::vector<Juego> juegos;
    {
        auto g = v->biblioteca->mapa().bloquear();
        if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
        for (const auto& [id, j] : *g) juegos.push_back(j);
    }
    // The stored summary is returned straight away even if it is out of date; the fresh one
    // follows in the savevyr_resumen event once the job has finished.
    if (auto leido = leer_archivo_resumen(*v)) {
        // exchange returns the earlier value, so of several simultaneous calls only the one that
        // finds false starts a refresh. An empty library starts none.
        if (!juegos.empty() && !v->resumen_en_curso.exchange(true)) {
            // The flag clears when the work is done or dropped unrun, or no refresh would ever
            // start again.
            std::shared_ptr<void> bajar(nullptr, [v](void*) { v->resumen_en_curso.exchange(false); });
            auto trabajo = [v, juegos = std::move(juegos), bajar = std::move(bajar)]() mutable {
                const Resumenes r = resumen(*v, juegos);
                guardar_resumen(*v, r);
                nucleo::emitir("savevyr_resumen", a_json(r));
                // Clears the flag as soon as the event is out, without waiting for the job object
                // to be destroyed. Changing a captured value is why the lambda is mutable.
                bajar.reset();
            };
            v->trabajos->lanzar("savevyr_resumen", std::move(trabajo));
        }
        return a_json(*leido);
    }
    // Reached only without a readable cache, so the list of games has not been moved into a job.
    // The caller waits while the folders are tidied and the saves measured.
    const Resumenes r = resumen(*v, juegos);
    guardar_resumen(*v, r);
    return a_json(r);
}

}  // namespace savevyr
