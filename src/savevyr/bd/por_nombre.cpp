/*
 * Finds a game's save folders and registry keys by comparing its name variants with the names of
 * what exists on this machine. The folder search takes its roots from the placeholders, indexes
 * the folders one and two levels below them, and checks for files only in those whose name
 * matches. The registry search matches keys under HKCU\Software in the same way and keeps those
 * that hold something. The folder index, the library's names and the key list live in Contexto,
 * each behind its own mutex and with its own time stamp, and are shared between games.
 */
#include "savevyr/bd/por_nombre.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/registro.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/listados.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/nombres.hpp"
#include "savevyr/bd/reglas.hpp"

namespace savevyr::bd {

namespace {

namespace ar = plataforma::archivos;
using bd_vornelle::normalizar_nombre;

// The three ages are compared differently: the folder index is still used at exactly this age,
// while the key and name lists are rebuilt on reaching theirs.
constexpr int kSegundosVistas = 59;
constexpr int kSegundosClaves = 60;
constexpr int kSegundosNombres = 61;

// Keys directly below Software, in lower case, whose subkeys are not listed. The key itself still
// enters the list.
constexpr std::array<std::string_view, 19> kEmpresasGenericas = {
    "microsoft", "classes", "policies", "wow6432node", "appdatalow", "clients", "registeredapplications",
    "mozilla", "google", "nvidia corporation", "intel", "amd", "ati", "realtek", "logitech", "razer", "corsair",
    "discord", "spotify"};

bool contiene(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// A value under four characters is refused, which keeps a bare drive such as "C:/" (three
// characters) from being walked as a root.
std::optional<fs::path> raiz(const MarcadoresRuta& m, std::string_view nombre) {
    auto v = valor_marcador(m.pares, nombre);
    if (!v || v->size() < 4) return std::nullopt;
    return ar::buscar_sin_mayusculas(fs::path(*v));
}

// Folders directly below a root carry no parent name; those one level deeper carry their parent's
// normalised name, which the matching uses to skip a folder inside one that already matches.
std::vector<CarpetaVista> listar_vistas(const std::vector<fs::path>& primer, const std::vector<fs::path>& segundo) {
    std::vector<CarpetaVista> r;
    for (const auto& raiz : primer)
        for (auto& x : subcarpetas(raiz)) r.push_back({normalizar_nombre(x.filename().string()), std::nullopt, x});
    for (const auto& raiz : segundo)
        for (const auto& x : subcarpetas(raiz)) {
            const std::string nx = normalizar_nombre(x.filename().string());
            // A noise folder is not entered, as its subfolders belong to no game. "mygames" is in
            // the noise table too but is a usual home of saves, hence the exception.
            if (es_carpeta_ruido(x.filename().string()) && nx != "mygames") continue;
            for (auto& y : subcarpetas(x)) r.push_back({normalizar_nombre(y.filename().string()), nx, y});
        }
    return r;
}

// The five roots walked two levels deep are also in the one-level list, so the parent of a
// second-level entry has an entry of its own. The matching relies on this when it drops the child
// and keeps the parent.
Vistas vistas_de(const MarcadoresRuta& marcadores) {
    auto home = raiz(marcadores, "<home>");
    auto documentos = raiz(marcadores, "<winDocuments>");
    auto roaming = raiz(marcadores, "<winAppData>");
    auto local = raiz(marcadores, "<winLocalAppData>");
    std::optional<fs::path> saved, locallow, mygames, godot;
    if (home) saved = unir_sin_mayusculas(*home, {"Saved Games"}), locallow = unir_sin_mayusculas(*home, {"AppData", "LocalLow"});
    if (documentos) mygames = unir_sin_mayusculas(*documentos, {"My Games"});
    if (roaming) godot = unir_sin_mayusculas(*roaming, {"Godot", "app_userdata"});
    std::vector<fs::path> primer, segundo;
    // My Games and the Godot folder are listed here only, so the walk goes one level below them.
    // The children of My Games turn up again through Documents, and buscar_por_nombre removes such
    // repeats at its end.
    for (const auto* r : {&mygames, &documentos, &saved, &roaming, &local, &locallow, &godot})
        if (*r) primer.push_back(**r);
    for (const auto* r : {&documentos, &saved, &roaming, &local, &locallow})
        if (*r) segundo.push_back(**r);
    Vistas v;
    v.carpetas = listar_vistas(primer, segundo);
    // The index holds positions, not copies, so carpetas must not be reordered or shortened once
    // it is filled. Several folders may share one name.
    for (std::size_t i = 0; i < v.carpetas.size(); ++i) v.por_nombre[v.carpetas[i].nombre].push_back(i);
    return v;
}

}  // namespace

// A folder that cannot be listed gives an empty result, the same as one without subfolders. The
// cap counts folders kept, not entries read.
std::vector<fs::path> subcarpetas(const fs::path& carpeta) {
    std::vector<fs::path> r;
    auto l = ar::listar_tipos(carpeta);
    if (!l) return r;
    for (const auto& e : *l) {
        if (e.tipo != ar::Tipo::carpeta) continue;
        r.push_back(carpeta / e.nombre);
        if (r.size() >= kMaximoSubcarpetas) break;
    }
    return r;
}

namespace {

// Works on a listing already made, so the caller's listing is not read twice; tiene_partidas lists
// each subfolder and calls back here. Starting from depth 0 it goes down to depth 3, and the first
// file that counts ends the search.
bool tiene_partidas_en(const savevyr::Estado& e, const fs::path& carpeta, const std::vector<ar::Entrada>& l,
                       int profundidad) {
    std::size_t vistas = 0;
    for (const auto& en : l) {
        // Counted before the filters, so skipped entries use up the 500 as well. The limit is per
        // folder, not for the whole search.
        if (++vistas > kEntradasTienePartidas) break;
        const std::string n = nucleo::texto::minusculas(en.nombre);
        const bool d = en.tipo == ar::Tipo::carpeta;
        // Anything whose name starts with "crash" is passed over, file or folder, so a folder
        // holding only crash dumps does not pass for one with saves.
        if ((n.size() >= 5 && n.starts_with("crash")) || e.excluido(n, d)) continue;
        if (en.tipo == ar::Tipo::archivo) return true;
        if (d && profundidad < 3 && tiene_partidas(e, carpeta / en.nombre, profundidad + 1)) return true;
    }
    return false;
}

// The folder's "Saved\SaveGames" when that is a real folder, else the folder itself; found from the
// folder's one listing, which the check for saves reuses. Nothing when the folder holds no saves.
// The listing kept is the one the configuration search starts from: the folder's own, or for
// "Saved\SaveGames" the "Saved" folder's.
std::optional<fs::path> carpeta_con_partidas(const savevyr::Estado& e, const fs::path& carpeta, ListadosHechos* hechos) {
    auto l = ar::listar_tipos(carpeta);
    if (!l) return std::nullopt;
    const ar::Entrada* saved = ar::entrada_sin_mayusculas(*l, "Saved");
    // "Saved" may be a link to a folder, but "SaveGames" inside it must be a real one. If either
    // is absent or "Saved" cannot be listed, the search goes on with the folder itself.
    if (saved && (saved->tipo == ar::Tipo::carpeta || saved->tipo == ar::Tipo::enlace_carpeta)) {
        const fs::path dentro = carpeta / saved->nombre;
        if (auto ls = ar::listar_tipos(dentro))
            if (const ar::Entrada* sg = ar::entrada_sin_mayusculas(*ls, "SaveGames"); sg && sg->tipo == ar::Tipo::carpeta) {
                fs::path cand = dentro / sg->nombre;
                // Once "SaveGames" exists it decides alone: when it holds no saves the outer
                // folder is not tried, even if it has files of its own.
                if (!tiene_partidas(e, cand, 0)) return std::nullopt;
                // The listing is moved out only after cand is built, because sg points into it.
                if (hechos) hechos->carpetas.emplace_back(dentro, std::move(*ls));
                return cand;
            }
    }
    if (!tiene_partidas_en(e, carpeta, *l, 0)) return std::nullopt;
    if (hechos) hechos->carpetas.emplace_back(carpeta, std::move(*l));
    return carpeta;
}

}  // namespace

bool tiene_partidas(const savevyr::Estado& e, const fs::path& carpeta, int profundidad) {
    auto l = ar::listar_tipos(carpeta);
    return l && tiene_partidas_en(e, carpeta, *l, profundidad);
}

std::vector<fs::path> buscar_por_nombre(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores,
                                        ListadosHechos* hechos) {
    // 1. Names.
    std::vector<std::string> nombres = nombre_normalizado(juego);
    std::vector<std::string> extra;
    // A leading "the" is dropped when more than three characters remain: theforest also gives
    // forest, while theice adds nothing, as ice has only three.
    for (const auto& n : nombres)
        if (n.starts_with("the") && largo_caracteres(n.substr(3)) > 3) extra.push_back(n.substr(3));
    std::optional<std::string> prefijo;
    if (juego.carpeta && !juego.carpeta->empty()) {
        if (auto inst = ar::ruta_de_texto(*juego.carpeta)) {
            // Kept in lower case so that folders whose path starts with the install folder's can
            // be left out of the matches below.
            prefijo = nucleo::texto::minusculas(inst->string());
            std::string n = normalizar_nombre(inst->filename().string());
            if (largo_caracteres(n) > 3) extra.push_back(std::move(n));
        }
    }
    nombres.insert(nombres.end(), extra.begin(), extra.end());
    // A name that equals a noise folder would match system folders. If this removes every name,
    // the search ends with no result and touches no disk.
    std::erase_if(nombres, [](const std::string& n) { return es_carpeta_ruido(n); });
    std::sort(nombres.begin(), nombres.end());
    nombres.erase(std::unique(nombres.begin(), nombres.end()), nombres.end());
    if (nombres.empty()) return {};

    // 3, 4. Roots and the folders seen below them, shared by every game for a minute. The roots
    // come from the placeholders' values alone, so those values are the key.
    std::string clave;
    // One value per line, a missing one as an empty line, so that values cannot run together into
    // the same key.
    for (const char* m : {"<home>", "<winDocuments>", "<winAppData>", "<winLocalAppData>"})
        clave += valor_marcador(marcadores.pares, m).value_or("") + '\n';
    std::shared_ptr<const Vistas> vistas;
    {
        // The lock covers only the check and the copy of the shared pointer. That pointer keeps
        // this index alive even if another thread replaces it during the matching.
        std::lock_guard l(c.m_vistas);
        if (c.vistas_clave && c.vistas_clave->first == clave && segundos_desde(c.vistas_clave->second) <= kSegundosVistas)
            vistas = c.vistas;
    }
    if (!vistas) {
        // Built without the lock, since it walks the disk. Two threads may build it at the same
        // time, and the later one to finish is kept. There is one slot, so a game with other
        // roots, such as one in its own Wine prefix, displaces the index.
        vistas = std::make_shared<const Vistas>(vistas_de(marcadores));
        std::lock_guard l(c.m_vistas);
        c.vistas_clave = std::make_pair(clave, nucleo::reloj::monotono());
        c.vistas = vistas;
    }

    // 5. Matching: only the folders that bear one of the game's names.
    const std::unordered_set<std::string> buscados(nombres.begin(), nombres.end());
    // Each folder is indexed under one name and buscados has no repeats, so no position is
    // collected twice.
    std::vector<std::size_t> posiciones;
    for (const auto& n : buscados)
        if (auto it = vistas->por_nombre.find(n); it != vistas->por_nombre.end())
            posiciones.insert(posiciones.end(), it->second.begin(), it->second.end());
    // In the listing's order, as a walk over all of it would meet them.
    std::sort(posiciones.begin(), posiciones.end());
    std::vector<fs::path> r;
    for (std::size_t i : posiciones) {
        const auto& v = vistas->carpetas[i];
        // With the name lunarforest, Roaming/LunarForest is kept and
        // Roaming/LunarForest/LunarForest is skipped: the check for saves in the outer folder
        // looks inside it anyway.
        if (v.padre && buscados.count(*v.padre)) continue;
        if (prefijo && nucleo::texto::minusculas(v.ruta.string()).starts_with(*prefijo)) continue;
        if (auto cand = carpeta_con_partidas(c.estado(), v.ruta, hechos)) r.push_back(std::move(*cand));
    }
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

// The two lists are refreshed under separate locks, one after the other and never both held. The
// matching then runs on copies, so opening the candidate keys blocks no other game.
std::vector<std::string> claves_por_nombre(Contexto& c, const biblioteca::Juego& juego) {
    const auto propias = nombre_normalizado(juego);
    std::vector<std::string> otros;
    {
        std::lock_guard l(c.m_nombres);
        if (!c.nombres_cuando || segundos_desde(*c.nombres_cuando) >= kSegundosNombres) {
            c.nombres_biblioteca.clear();
            if (auto* b = c.biblioteca())
                if (auto juegos = b->copia())
                    for (const auto& j : *juegos) c.nombres_biblioteca.emplace_back(j.id, nombre_normalizado(j));
            // Stamped even when the library gave nothing, so an empty list also stands until it
            // expires.
            c.nombres_cuando = nucleo::reloj::monotono();
        }
        otros = primera_nueva_de_otro_juego(c.nombres_biblioteca, juego.id, propias);
    }
    std::vector<std::pair<std::string, std::string>> claves;
    {
        std::lock_guard l(c.m_claves);
        if (!c.claves_cuando || segundos_desde(*c.claves_cuando) >= kSegundosClaves) {
            c.claves_software.clear();
            if (auto software = plataforma::registro()->abrir(plataforma::Raiz::hkcu, "Software")) {
                for (const auto& emp : software.subclaves()) {
                    c.claves_software.emplace_back(normalizar_nombre(emp), "HKCU\\Software\\" + emp);
                    const std::string em = nucleo::texto::minusculas(emp);
                    if (std::find(kEmpresasGenericas.begin(), kEmpresasGenericas.end(), em) != kEmpresasGenericas.end())
                        continue;
                    auto sub = software.abrir(emp);
                    if (!sub) continue;
                    for (const auto& p : sub.subclaves())
                        c.claves_software.emplace_back(normalizar_nombre(p), "HKCU\\Software\\" + emp + "\\" + p);
                }
            }
            c.claves_cuando = nucleo::reloj::monotono();
        }
        // Copied while the lock is held, because another thread may clear and refill the list as
        // soon as it is released.
        claves = c.claves_software;
    }
    std::vector<std::string> elegidas;
    for (const auto& [n, k] : claves) {
        // Key names under four characters are too short to tell games apart, and a game without
        // name variants matches no key.
        if (propias.empty() || largo_caracteres(n) < 4) continue;
        bool coincide = false;
        for (const auto& v : propias) {
            if (n == v) coincide = true;
            for (auto s : kSufijosEdicion)
                if (n.size() == v.size() + s.size() && n.starts_with(v) && n.ends_with(s)) coincide = true;
            // The key's name may also be just a part of the game's: lunarforest fits lunarforest2.
            // Both need six characters, and a name found in otros is refused, as it may point to
            // another game.
            if (largo_caracteres(n) >= 6 && largo_caracteres(v) >= 6 && v.find(n) != std::string::npos && !contiene(otros, n))
                coincide = true;
            if (coincide) break;
        }
        if (!coincide) continue;
        // The list may be up to a minute old, so the key is opened again; one that has gone or is
        // empty is dropped.
        auto clave = abrir_clave_registro(k);
        if (clave && (!clave->valores().empty() || !clave->subclaves().empty())) elegidas.push_back(k);
    }
    // Done in a second pass because whether a key is outermost depends on the complete set of
    // chosen keys.
    std::vector<std::string> r;
    for (const auto& k : elegidas)
        if (fuera_de_todas(elegidas, k)) r.push_back(k);
    return r;
}

}  // namespace savevyr::bd
