/*
 * Builds the list of Xbox games the user owns from JSON caches in the Store's folder and the
 * SQLite cache of the Xbox app. leer_propios compares a fingerprint of these files with the one
 * kept in Estado and rebuilds only when they differ. A rebuild parses the entitlement lists, joins
 * titles and package families by product id, merges duplicates and makes one Juego for each game
 * left. It also refills the Game Pass list in Estado, which lista_game_pass hands out. The two
 * shared fields have separate locks, and neither is held while files are read.
 */
#include "tiendas/xbox_biblioteca.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "tiendas/estado.hpp"
#include "nucleo/fechas.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "tiendas/texto_tienda.hpp"

namespace tiendas {

namespace {

namespace fs = std::filesystem;
using biblioteca::Enlace;
using biblioteca::Juego;
using biblioteca::Tienda;

}  // namespace

// The id of one game changes from the product form to the package form once the app's cache
// supplies its family name.
std::string id_xbox(const PropioXbox& p) { return "xbox:" + (p.paquete ? *p.paquete : p.producto); }

std::string clave_nombre(std::string_view texto) { return nucleo::identidad::normalizar_nombre_simple(texto); }

// Cleaning comes first so that editions meet: "Halo (PC)" and "Halo" both give "halo", where the
// key alone would keep the "pc".
std::string clave_titulo(std::string_view titulo) { return clave_nombre(xbox_biblioteca::limpiar_titulo(titulo)); }

// Copies the list while the lock is held, so the caller can use it freely afterwards. An empty
// list means that no game comes through Game Pass, which is not the same as nullopt.
std::optional<std::vector<std::string>> lista_game_pass(Estado& estado) {
    auto g = estado.game_pass.bloquear();
    if (g.envenenado()) return std::nullopt;
    return *g;
}

}  // namespace tiendas

namespace tiendas::xbox_biblioteca {

namespace {

namespace fs = std::filesystem;
using biblioteca::Enlace;
using biblioteca::Juego;
using biblioteca::Tienda;

using Base = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Consulta = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// 64 MiB, the limit passed for each Store JSON file; the database is not read through it.
constexpr std::uintmax_t kTamanoMaximoCache = 64u << 20;

// The pointer leads into `j` and is good only while that value lives unchanged. A value that is
// not an object gives null too, so callers need no type check first.
const Json* miembro(const Json& j, std::string_view clave) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(clave);
    return it == j.end() ? nullptr : &*it;
}

// A missing key, a JSON null and a number all give nullopt; nothing is converted to text.
std::optional<std::string> texto(const Json& j, std::string_view clave) {
    const Json* m = miembro(j, clave);
    if (!m || !m->is_string()) return std::nullopt;
    return m->get<std::string>();
}

// Needed after each cut in limpiar_titulo: a space left at the end would stop the next suffix from
// matching.
std::u32string recortar_final(std::u32string s) {
    while (!s.empty() && nucleo::utf8::es_espacio(s.back())) s.pop_back();
    return s;
}

// Drops a leading UTF-8 byte order mark, three bytes, before parsing.
std::optional<Json> json_de(std::string_view t) {
    if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
    auto j = nucleo::json::analizar(t);
    if (!j) return std::nullopt;
    return std::move(*j);
}

using Huella = HuellaArchivo;

// The write-ahead log is listed beside the database because SQLite in that mode puts new commits
// there first; watching the main file alone would miss them.
struct Rutas {
    fs::path tienda;
    fs::path base_datos;
    fs::path wal;
    fs::path app;
};

// Gives nullopt when LOCALAPPDATA is unset, empty or cannot be mapped to a local path. The folders
// themselves are not checked here: a missing one later reads as empty.
std::optional<Rutas> rutas() {
    auto v = plataforma::entorno()->variable("LOCALAPPDATA");
    if (!v || v->empty()) return std::nullopt;
    auto base = plataforma::ruta_local(*v);
    if (!base) return std::nullopt;
    const fs::path paquetes = *base / "Packages";
    const fs::path app = paquetes / "Microsoft.GamingApp_8wekyb3d8bbwe";
    return Rutas{paquetes / "Microsoft.WindowsStore_8wekyb3d8bbwe" / "LocalCache", app / "LocalState" / "AsyncCache.db",
                 app / "LocalState" / "AsyncCache.db-wal", app};
}

// Lists one level only, in no particular order. A folder that cannot be opened gives an empty
// list, and an error midway keeps the entries read so far.
std::vector<fs::path> entradas(const fs::path& carpeta) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) r.push_back(it->path());
    return r;
}

// Covers every entry of the Store folder, not just the caches that are parsed, so an unrelated
// change there also causes a rebuild.
std::vector<Huella> huella_actual(const Rutas& r) {
    std::vector<Huella> h;
    for (auto& p : entradas(r.tienda)) {
        auto s = sello_archivo(p);
        h.push_back({std::move(p), s});
    }
    h.push_back({r.base_datos, sello_archivo(r.base_datos)});
    h.push_back({r.wal, sello_archivo(r.wal)});
    // Directory order is unspecified; unsorted, the same files could compare as different and
    // defeat the cache.
    std::sort(h.begin(), h.end());
    return h;
}

// Rows of one scope of the Gaming app's cache: key → value text.
void filas(sqlite3* bd, const char* sql, const std::function<void(const std::string&, const std::string&)>& f) {
    sqlite3_stmt* bruto = nullptr;
    // A statement that cannot be prepared, for instance because the table is missing, counts as no
    // rows.
    if (sqlite3_prepare_v2(bd, sql, -1, &bruto, nullptr) != SQLITE_OK) {
        sqlite3_finalize(bruto);
        return;
    }
    Consulta c(bruto, &sqlite3_finalize);
    while (sqlite3_step(c.get()) == SQLITE_ROW) {
        // The types are checked before the values are fetched, since fetching as text may convert
        // a column. NULL and blob values are skipped.
        if (sqlite3_column_type(c.get(), 0) != SQLITE_TEXT || sqlite3_column_type(c.get(), 1) != SQLITE_TEXT) continue;
        auto col = [&](int i) {
            auto p = reinterpret_cast<const char*>(sqlite3_column_text(c.get(), i));
            // The size is asked after the text so that it counts the UTF-8 bytes, and it keeps any
            // NUL inside the value.
            return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(c.get(), i)));
        };
        f(col(0), col(1));
    }
}

struct DatosApp {
    std::map<std::string, std::string> resumen;  // product id → title
    std::map<std::string, std::string> familias;  // product id → package family name
};

// Opens the database read-only. On failure both maps stay empty, and construir goes on with the
// Store's titles and no packages.
DatosApp leer_app(const fs::path& ruta) {
    DatosApp d;
    sqlite3* bruto = nullptr;
    int rc = sqlite3_open_v2(ruta.c_str(), &bruto, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails, and it must still be closed; hence
    // the owner is made before `rc` is looked at.
    Base bd(bruto, &sqlite3_close);
    if (rc != SQLITE_OK) return d;
    // Waits up to half a second for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(bd.get(), 500);
    filas(bd.get(), "SELECT key, value FROM AsyncCache WHERE scope = 'product_summary'",
          [&](const std::string& k, const std::string& v) {
              auto j = json_de(v);
              if (!j) return;
              const Json* datos = miembro(*j, "data");
              // The title may sit under "data" or directly at the top level.
              const Json& objeto = datos ? *datos : *j;
              auto t = texto(objeto, "title");
              if (!t || nucleo::texto::recortar(*t).empty()) return;
              d.resumen.insert_or_assign(k, *t);
          });
    filas(bd.get(), "SELECT key, value FROM AsyncCache WHERE scope = 'product_altid_pfn'",
          [&](const std::string& k, const std::string& v) {
              auto j = json_de(v);
              if (!j) return;
              // The row is stored the other way round: key "Contoso.Juego_abc" with
              // {"data":"9XYZ"} becomes familias["9XYZ"] = "Contoso.Juego_abc".
              if (auto p = texto(*j, "data")) d.familias.insert_or_assign(*p, k);
          });
    return d;
}

bool contiene(const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Works in stages: read the Store files, add the app's data, choose and merge games list by list,
// publish the Game Pass ids, then make the records. Passes and related products are matched within
// one list, while duplicates are merged across all of them.
std::vector<Juego> construir(Estado& estado, const Rutas& r) {
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    std::vector<std::vector<Derecho>> listas;
    std::map<std::string, std::string> titulos;
    for (const auto& p : entradas(r.tienda)) {
        const std::string nombre = p.filename().string();
        const bool derechos = nombre.ends_with("_PersistentEntitlementsCache.json");
        const bool biblio = nombre.ends_with("_MinimalLibraryCache.json");
        if (!derechos && !biblio) continue;
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) continue;
        auto t = leer_archivo_lanzador(p, kTamanoMaximoCache);
        if (!t) continue;
        if (derechos) {
            if (auto l = derechos_de_texto(*t, ahora)) listas.push_back(std::move(*l));
        } else {
            titulos_de_texto(*t, titulos);
        }
    }
    // With no entitlement list there is no ownership to report; the database is not opened and the
    // Game Pass list stays as it was.
    if (listas.empty()) return {};

    DatosApp app = leer_app(r.base_datos);
    // try_emplace keeps a title the Store files already gave; the app only fills the gaps.
    for (const auto& [pid, t] : app.resumen) titulos.try_emplace(pid, t);
    auto familia = [&](const std::string& pid) -> const std::string* {
        auto it = app.familias.find(pid);
        return it == app.familias.end() ? nullptr : &it->second;
    };

    std::vector<PropioXbox> propios;
    for (const auto& lista : listas) {
        std::vector<std::string> pases;
        for (const auto& d : lista)
            if (d.tipo == "Pass") pases.push_back(d.producto);
        std::vector<const Derecho*> juegos;
        std::vector<std::string> productos_juego;
        for (const auto& d : lista) {
            // Applied before the comparisons below, so expired, inactive and trial entries cannot
            // stand for another game or lend it a title.
            if (!d.vigente || d.tipo != "Game") continue;
            juegos.push_back(&d);
            productos_juego.push_back(d.producto);
        }
        for (const Derecho* g : juegos) {
            // A product without a package is dropped when another current game names it among its
            // satisfying products. If A lists B and B has no package, B is skipped and A stays to
            // represent both.
            if (!familia(g->producto)) {
                bool parte = false;
                for (const Derecho* otro : juegos)
                    if (otro != g && contiene(otro->productos, g->producto)) parte = true;
                if (parte) continue;
            }
            std::optional<std::string> titulo;
            // Continues the same case: A takes the title of B, the first related current game
            // without a package. The search stops there even if B has no title, and A's own title
            // is tried next.
            for (const auto& p : g->productos) {
                if (!contiene(productos_juego, p) || familia(p)) continue;
                if (auto it = titulos.find(p); it != titulos.end()) titulo = it->second;
                break;
            }
            if (!titulo)
                if (auto it = titulos.find(g->producto); it != titulos.end()) titulo = it->second;
            // A game that no cache can name is left out.
            if (!titulo) continue;

            PropioXbox n;
            n.producto = g->producto;
            // Two signs mark a game: a satisfying product that is a pass in the same list, or a
            // satisfying title containing "game pass" in any letter case.
            for (const auto& p : g->productos)
                if (contiene(pases, p)) n.game_pass = true;
            for (const auto& t : g->titulos)
                if (nucleo::texto::minusculas(t).find("game pass") != std::string::npos) n.game_pass = true;
            // "Contoso.Juego_abc" gives "Contoso.Juego"; without a "_" the whole text is kept.
            if (const std::string* f = familia(g->producto)) n.paquete = f->substr(0, f->find('_'));
            n.titulo = limpiar_titulo(*titulo);

            const std::string clave = clave_titulo(n.titulo);
            // Either the same package or the same title key makes two entries one game, so an
            // entry without a package can still meet its twin.
            auto igual = std::find_if(propios.begin(), propios.end(), [&](const PropioXbox& o) {
                return (o.paquete && n.paquete && *o.paquete == *n.paquete) || clave_titulo(o.titulo) == clave;
            });
            if (igual == propios.end()) {
                propios.push_back(std::move(n));
            } else if (igual->paquete || !n.paquete) {
                // The kept entry already has a package, or neither has one. The mark survives only
                // if both carry it: one entry outside Game Pass means the game does not depend on
                // the pass.
                igual->game_pass = igual->game_pass && n.game_pass;
            } else {
                // The new entry brings the package the old one lacked, so it takes its place under
                // the same rule for the mark.
                n.game_pass = igual->game_pass && n.game_pass;
                *igual = std::move(n);
            }
        }
    }

    {
        // Cleared and refilled under one lock, so a reader cannot see a half-filled list.
        auto g = estado.game_pass.bloquear();
        if (!g.envenenado()) {
            g->clear();
            for (const auto& p : propios)
                if (p.game_pass) g->push_back(id_xbox(p));
        }
    }

    std::error_code ec;
    // The app's package folder decides which program opens the game's page, the Xbox app or the
    // Store.
    const bool app_xbox = fs::is_directory(r.app, ec);
    std::vector<Juego> resultado;
    for (const auto& p : propios) {
        Juego j;
        j.id = id_xbox(p);
        j.tienda = Tienda::xbox;
        j.id_tienda = p.paquete ? *p.paquete : p.producto;
        j.nombre = p.titulo;
        // These caches tell what is owned, not what is on disk.
        j.instalado = false;
        // Both links need the product id, even when the game's own id is made from the package.
        j.lanzador = Enlace{(app_xbox ? "msxbox://game/?productId=" : "ms-windows-store://pdp/?ProductId=") +
                            pieza_enlace(p.producto)};
        resultado.push_back(std::move(j));
    }
    return resultado;
}

}  // namespace

// Cuts suffixes from the end until none matches: "Halo™ (PC)" loses " (PC)", then "™", and gives
// "Halo". Each round shortens the text, so the loop ends. The letter case of what remains is kept.
std::string limpiar_titulo(std::string_view titulo) {
    // Entries must be in lower case, because only the title's characters are lowered for the
    // comparison.
    static const std::u32string kSufijos[] = {
        U" (pc)", U" - pc", U" for pc", U" para pc", U" (windows)", U" - windows", U" for windows",
        U" standard edition", U" edición estándar", U" edicion estandar", U" - edición estándar",
        U": edición estándar", U":", U" -", U"™", U"®",
    };
    const std::string recortado(nucleo::texto::recortar(titulo));
    std::u32string t = nucleo::utf8::a_u32(recortado);
    for (bool seguir = true; seguir;) {
        seguir = false;
        for (const auto& s : kSufijos) {
            if (t.size() < s.size()) continue;
            // Character by character: a lower-cased form of another length cannot move the cut.
            bool encaja = true;
            for (std::size_t i = 0; i < s.size() && encaja; ++i)
                encaja = nucleo::utf8::minuscula(t[t.size() - s.size() + i]) == s[i];
            if (!encaja) continue;
            t = recortar_final(t.substr(0, t.size() - s.size()));
            seguir = true;
            break;
        }
    }
    // A title made up only of suffixes, such as ":", is returned trimmed instead of empty.
    if (t.empty()) return recortado;
    return nucleo::utf8::a_utf8(t);
}

std::optional<Derecho> leer_derecho(const Json& elemento, std::int64_t ahora) {
    if (!elemento.is_object()) return std::nullopt;
    Derecho d;
    std::optional<std::int64_t> fin;
    // Without an end date `fin` stays empty and no time limit applies.
    if (auto t = texto(elemento, "EndDateUtc")) fin = nucleo::fechas::segundos_rfc3339(*t);
    if (const Json* s = miembro(elemento, "SatisfyingProducts"); s && s->is_array()) {
        // Ids and titles are added independently, so the same index in `productos` and `titulos`
        // need not mean the same product.
        for (const auto& p : *s) {
            if (auto id = texto(p, "ProductId"); id && !id->empty()) d.productos.push_back(*id);
            if (auto t = texto(p, "Title"); t && !t->empty()) d.titulos.push_back(*t);
        }
    }
    d.producto = texto(elemento, "ProductId").value_or("");
    d.tipo = texto(elemento, "ProductKind").value_or("");
    if (d.producto.empty()) return std::nullopt;
    const Json* prueba = miembro(elemento, "IsTrial");
    // The end is exclusive: with `fin` 1000, an entitlement is current at 999 and over at 1000.
    // Only a boolean true in "IsTrial" rules it out.
    d.vigente = texto(elemento, "Status") == std::optional<std::string>("Active") && (!fin || ahora < *fin) &&
                !(prueba && prueba->is_boolean() && prueba->get<bool>());
    return d;
}

// JSON without an "Entitlements" array gives an empty list, not nullopt, and construir still
// counts it as a list found. Elements without a product are skipped.
std::optional<std::vector<Derecho>> derechos_de_texto(std::string_view texto_archivo, std::int64_t ahora) {
    auto j = json_de(texto_archivo);
    if (!j) return std::nullopt;
    std::vector<Derecho> lista;
    const Json* e = miembro(*j, "Entitlements");
    if (!e || !e->is_array()) return lista;
    for (const auto& el : *e)
        if (auto d = leer_derecho(el, ahora)) lista.push_back(std::move(*d));
    return lista;
}

// Adds to the map it is given: a later title for the same product replaces the earlier one, while
// a blank or "N/A" title leaves it in place.
void titulos_de_texto(std::string_view texto_archivo, std::map<std::string, std::string>& titulos) {
    auto j = json_de(texto_archivo);
    if (!j) return;
    const Json* items = miembro(*j, "Items");
    if (!items || !items->is_array()) return;
    for (const auto& it : *items) {
        auto pid = texto(it, "ProductId");
        auto t = texto(it, "Title");
        if (!pid || !t) continue;
        if (nucleo::texto::recortar(*t).empty() || *t == "N/A") continue;
        titulos.insert_or_assign(*pid, *t);
    }
}

std::vector<Juego> leer_propios(Estado& estado) {
    auto r = rutas();
    if (!r) return {};
    // Taken before the files are read: if one changes during the build, the stored fingerprint is
    // already old and the next call builds again.
    auto huella = huella_actual(*r);
    {
        // The lock is released at the end of this block, before the slow build.
        auto g = estado.propios_xbox.bloquear();
        if (g->hay && g->huella == huella) return g->juegos;
    }
    // Built without the lock: two scans at once may both build, and the later store wins.
    auto juegos = construir(estado, *r);
    auto g = estado.propios_xbox.bloquear();
    *g = CachePropiosXbox{true, std::move(huella), juegos};
    return juegos;
}

}  // namespace tiendas::xbox_biblioteca
