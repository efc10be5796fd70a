/*
 * Turns game names into folder names, finds a game's copies under the backups root, and moves them
 * when the game's name changes. A folder name comes from the game's entry in `separadas` when that
 * is usable, and otherwise from the cleaned current name. The settings also keep, in `nombres`,
 * the name a folder was last recorded under, and migration compares it with the current one to see
 * a rename. The rest checks names and paths given as text before they are used, and edits the list
 * of save locations left out of the copies.
 */
#include "savevyr/carpetas.hpp"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/rutas.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/seguro.hpp"

namespace savevyr {

namespace {

namespace arch = plataforma::archivos;

bool prohibido(char32_t c) {
    switch (c) {
        case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
            return true;
        default:
            // The two ranges of control characters, with DEL (0x7F) at the start of the second.
            return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    }
}

// Windows opens a device, not a file, for these names, with or without an extension.
bool nombre_de_dispositivo(std::string_view base) {
    auto b = nucleo::texto::minusculas_ascii(base);
    static constexpr std::array<std::string_view, 4> fijos = {"con", "prn", "aux", "nul"};
    if (std::find(fijos.begin(), fijos.end(), b) != fijos.end()) return true;
    // Exactly four characters with a digit from 1 to 9: "com1" matches, "com0" and "com10" do not.
    return b.size() == 4 && (b.starts_with("com") || b.starts_with("lpt")) && b[3] >= '1' && b[3] <= '9';
}

}  // namespace

std::string nombre_limpio(std::string_view nombre) {
    std::u32string t;
    // A refused character becomes a space instead of vanishing, so the words around it stay apart:
    // "A/B" gives "A B".
    for (char32_t c : nucleo::utf8::a_u32(nombre)) t.push_back(prohibido(c) ? U' ' : c);
    std::string s(nucleo::texto::recortar(nucleo::utf8::a_utf8(t)));
    // Windows drops trailing dots and spaces from a name, so a folder made with them would not
    // be found again under the name it was asked for.
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    s = std::string(nucleo::texto::recortar(s));
    // A name such as "..." is empty by now. Joined to the root, an empty component would stand for
    // the root itself.
    if (s.empty()) return "Juego";
    // The device test looks at the part before the first dot, without the spaces in front of that
    // dot. The mark goes right after that part: "CON.txt" becomes "CON_.txt", and "con .x" becomes
    // "con_ .x".
    auto punto = s.find('.');
    std::string_view base(s.data(), punto == std::string::npos ? s.size() : punto);
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (nombre_de_dispositivo(base)) s.insert(base.size(), "_");
    return s;
}

fs::path unir_nombre_limpio(const fs::path& base, std::string_view nombre) {
    auto limpio = nombre_limpio(nombre);
    return base.empty() ? fs::path(limpio) : base / limpio;
}

fs::path carpeta_copias(Estado& e) { return fs::path(e.ajustes().carpeta); }

std::string nombre_carpeta_con_ajustes(const Ajustes& a, const biblioteca::Juego& j) {
    if (auto it = a.separadas.find(j.id); it != a.separadas.end()) {
        const auto& s = it->second;
        // The stored name is used only when cleaning leaves it as it is. An empty entry or ".."
        // cleans to "Juego", differs from itself, and the game's own name is used instead.
        if (nombre_limpio(s) == s && s.find('/') == std::string::npos && s.find('\\') == std::string::npos) return s;
    }
    return nombre_limpio(j.nombre);
}

std::string nombre_carpeta_juego(Estado& e, const biblioteca::Juego& j) {
    return nombre_carpeta_con_ajustes(e.ajustes(), j);
}

fs::path carpeta_copias_juego(Estado& e, const biblioteca::Juego& j) {
    // Root and folder name come from one copy of the settings, so a change made meanwhile cannot
    // pair an old root with a new name.
    auto a = e.ajustes();
    return arch::buscar_sin_mayusculas(fs::path(a.carpeta) / nombre_carpeta_con_ajustes(a, j));
}

void migrar_carpeta_juego(Estado& e, const biblioteca::Juego& j, bool registrar) {
    auto a = e.ajustes();
    // A folder named in `separadas` does not depend on the game's name, so a rename has nothing to
    // move.
    if (a.separadas.count(j.id)) return;
    // Unrecorded, the name is recorded again at the next look: the folder it names is already there.
    auto registrar_nombre = [&] {
        if (auto r = e.cambiar_ajustes([&](Ajustes& x) { x.nombres[j.id] = j.nombre; }); !r)
            nucleo::diag("savevyr", "nombre de carpeta de {} sin guardar: {}", j.id, r.mensaje());
    };
    fs::path raiz(a.carpeta);
    auto viejo = a.nombres.find(j.id);
    if (viejo == a.nombres.end()) {
        // With no earlier name there is nothing to compare. The current one is noted only on
        // request and only when its folder exists.
        if (registrar && arch::es_carpeta(arch::buscar_sin_mayusculas(unir_nombre_limpio(raiz, j.nombre))))
            registrar_nombre();
        return;
    }
    if (viejo->second == j.nombre) return;
    fs::path de = arch::buscar_sin_mayusculas(unir_nombre_limpio(raiz, viejo->second));
    fs::path a_ruta = arch::buscar_sin_mayusculas(unir_nombre_limpio(raiz, j.nombre));
    // The plain case: the new place is free and the whole folder moves at once. `de` is then gone,
    // and the merge below is skipped.
    if (arch::es_carpeta(de) && !arch::existe(a_ruta)) {
        if (auto r = arch::renombrar(de, a_ruta); !r) {
            nucleo::diag("savevyr", "no se pudo mover {} a {}: {}", de.string(), a_ruta.string(), r.mensaje());
            // The old name stays recorded, so the next call tries the move again.
            return;
        }
    }
    // Both folders exist, so their contents are merged. The comparison keeps a folder from being
    // merged into itself: after a rename from "Zelda" to "ZELDA" both searches can find the same
    // folder, and only the new name is recorded.
    if (arch::es_carpeta(de) && arch::es_carpeta(a_ruta) &&
        nucleo::texto::minusculas(de.string()) != nucleo::texto::minusculas(a_ruta.string())) {
        if (auto lista = arch::listar(de)) {
            for (const auto& ent : *lista) {
                if (ent.tipo != arch::Tipo::archivo || !ent.nombre.ends_with(".zip")) continue;
                // Two games can share a folder name, so copies whose index names another game
                // stay. A copy that cannot be read is not known to be another's and moves along.
                if (copias::es_de_otro_juego(e, de / ent.nombre, j.id)) continue;
                fs::path destino = a_ruta / ent.nombre;
                // Drops the four characters of ".zip" to number a name already taken: "x.zip"
                // becomes "x (2).zip", then "x (3).zip", and no existing copy is replaced.
                auto base = ent.nombre.substr(0, ent.nombre.size() - 4);
                for (int n = 2; arch::existe(destino); ++n) destino = a_ruta / fmt::format("{} ({}).zip", base, n);
                // A rename within one root never copies: the copy is in one place or the other, and
                // one left behind is still found by the id in its index.
                if (auto r = arch::renombrar(de / ent.nombre, destino); !r)
                    nucleo::diag("savevyr", "{} se queda en {}: {}", ent.nombre, de.string(), r.mensaje());
            }
        }
        // The slots folder moves whole or not at all; when the destination has its own, this one
        // stays.
        if (arch::es_carpeta(de / "Huecos") && !arch::existe(a_ruta / "Huecos"))
            if (auto r = arch::renombrar(de / "Huecos", a_ruta / "Huecos"); !r)
                nucleo::diag("savevyr", "huecos de {} se quedan en {}: {}", j.id, de.string(), r.mensaje());
        std::error_code ec;
        fs::remove(de, ec);  // only when empty
    }
    // Also reached when some files stayed behind or the old folder no longer exists; once the name
    // is recorded, later calls stop at the name comparison.
    registrar_nombre();
}

bool nombre_valido(std::string_view nombre) {
    // The ending is compared with its letter case, so "a.ZIP" is refused.
    return !nombre.empty() && nombre.find_first_of("/\\:") == std::string_view::npos &&
           nombre.find("..") == std::string_view::npos && nombre.ends_with(".zip");
}

Resultado<fs::path> copia_de_juego(const fs::path& carpeta, std::string_view nombre) {
    // The name is checked before it is joined, so no separator or ".." becomes part of the path.
    if (!nombre_valido(nombre)) return nucleo::fallo(idioma::traducir("Copia no válida"));
    fs::path ruta = carpeta / std::string(nombre);
    if (!arch::es_archivo(ruta)) return nucleo::fallo(idioma::traducir("Esa copia ya no existe"));
    return ruta;
}

fs::path carpeta_copias_existente(Estado& e, const biblioteca::Juego* j) {
    if (j) {
        auto c = carpeta_copias_juego(e, *j);
        if (arch::es_carpeta(c)) return c;
    }
    auto raiz = carpeta_copias(e);
    std::error_code ec;
    // A failure to create the root is ignored and its path is returned all the same, so the caller
    // may receive a folder that does not exist.
    fs::create_directories(raiz, ec);
    return raiz;
}

Resultado<biblioteca::Juego> juego_de_biblioteca(biblioteca::Biblioteca& b, std::string_view id) {
    auto g = b.mapa().bloquear();
    if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
    auto it = g->find(std::string(id));
    if (it == g->end()) return nucleo::fallo(idioma::traducir("No se encuentra el juego {id}", {{"id", id}}));
    // The game is copied out while the lock is held, so the caller keeps a value that later
    // changes to the library do not touch.
    return it->second;
}

Resultado<Json> carpeta_copiar(Estado& e, biblioteca::Biblioteca& b, std::string_view id, std::string_view ruta,
                               bool copiar) {
    auto juego = juego_de_biblioteca(b, id);
    if (!juego) return juego.error();
    auto r = e.cambiar_ajustes([&](Ajustes& a) {
        auto lista = a.sin_copiar.count(juego->id) ? a.sin_copiar[juego->id] : std::vector<std::string>{};
        // Earlier entries for this location go first, whatever their ASCII letter case. Leaving a
        // location out twice therefore keeps one entry, in the latest spelling.
        std::erase_if(lista, [&](const std::string& x) { return nucleo::texto::iguales_sin_mayusculas_ascii(x, ruta); });
        if (!copiar) lista.emplace_back(ruta);
        // A game with nothing left out loses its key, so no empty list is stored.
        if (lista.empty()) a.sin_copiar.erase(juego->id);
        else a.sin_copiar[juego->id] = std::move(lista);
    });
    if (!r) return r.error();
    // Sent only once the settings change has succeeded.
    nucleo::emitir("savevyr", Json{{"id", juego->id}});
    return Json(nullptr);
}

std::optional<std::string> carpeta_de_otra_maquina(std::string_view texto) {
    // A drive path written out in full: no network share, no device path, no variable to expand,
    // nothing relative to a drive's current folder.
    bool unidad = texto.size() >= 3 && ((texto[0] >= 'A' && texto[0] <= 'Z') || (texto[0] >= 'a' && texto[0] <= 'z')) &&
                  texto[1] == ':' && (texto[2] == '\\' || texto[2] == '/');
    if (!unidad || texto.find('%') != std::string_view::npos || !nucleo::utf8::es_valido(texto)) return std::nullopt;
    auto local = plataforma::ruta_local(texto);
    // The protected-folder test runs on the translated local path, which is also the form
    // returned, not on the text received.
    if (!local || seguro::carpeta_protegida(*local)) return std::nullopt;
    return local->string();
}

}  // namespace savevyr
