/*
 * Recognises game engines by the files in an install folder and turns each fingerprint into save
 * folders inside the install or the user's profile. The cached entry point checks the folder,
 * looks for a recent answer under a mutex and otherwise runs the scan with no lock held. The scan
 * reads the install tree through one Arbol and tries the engines in a fixed order. Results are
 * gathered by agregar, which drops repeats, so the first engine to name a folder gives it its
 * origin. Folders must exist to be added, except one named outright by a Ren'Py script.
 */
#include "savevyr/bd/adivinar.hpp"

#include <algorithm>
#include <fstream>
#include <map>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/nombres.hpp"
#include "savevyr/bd/reglas.hpp"

namespace savevyr::bd {

namespace {

namespace ar = plataforma::archivos;
using bd_vornelle::normalizar_nombre;

// Limits for the descent into the install folder: entries looked at in one folder, and folders
// kept per level. A subfolder listed in place 401 is not seen.
constexpr std::size_t kEntradasPorCarpeta = 400;
constexpr std::size_t kCarpetasPorNivel = 2000;
constexpr std::size_t kEntradasRenpy = 300;
// Bounds on the engines' files: app.info is two short lines; scripts are text of modest size.
constexpr std::size_t kMaximoAppInfo = 4096;
constexpr std::size_t kMaximoScript = 4u << 20;

// Reads at most `maximo` bytes. A longer file is cut rather than refused, so its last line may be
// incomplete. A shorter file sets the stream's fail and end flags, which is normal here, so only
// bad() counts as an error and gcount() gives the real length.
std::optional<std::string> leer_acotado(const fs::path& ruta, std::size_t maximo) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::string r(maximo, '\0');
    f.read(r.data(), static_cast<std::streamsize>(maximo));
    if (f.bad()) return std::nullopt;
    r.resize(static_cast<std::size_t>(f.gcount()));
    return r;
}

// The views point into `t`, so the text must outlive them. A final line break adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lineas(std::string_view t) {
    std::vector<std::string_view> r;
    while (!t.empty()) {
        auto p = t.find('\n');
        std::string_view l = t.substr(0, p);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        r.push_back(l);
        if (p == std::string_view::npos) break;
        t.remove_prefix(p + 1);
    }
    return r;
}

// The name is later joined to a user folder and a registry key, where a separator or a dot name
// would lead to a different place.
bool nombre_de_carpeta_valido(std::string_view s) {
    if (s.empty() || s.size() > 119 || s == "." || s == "..") return false;
    return s.find_first_of("/\\:*?\"<>|") == std::string_view::npos;
}

// Listing entries, at most `maximo`, in the system's order.
std::vector<ar::Entrada> entradas(const fs::path& carpeta, std::size_t maximo) {
    // A folder that cannot be listed counts as empty. Passing SIZE_MAX means no limit.
    auto l = ar::listar(carpeta);
    if (!l) return {};
    if (l->size() > maximo) l->resize(maximo);
    return std::move(*l);
}

// The install folder's tree as one scan sees it: each folder listed at most once, and every
// engine check answered from those listings instead of asking the disk again per fingerprint.
// Lives for one scan only, so nothing it holds outlasts the call.
class Arbol {
public:
    // A failed listing is stored as an empty one, so it is not tried again. References stay valid
    // while other folders are added, because a std::map does not move its elements.
    const std::vector<ar::Entrada>& listado(const fs::path& carpeta) {
        auto it = listados_.find(carpeta);
        if (it == listados_.end()) {
            auto l = ar::listar_tipos(carpeta);
            it = listados_.emplace(carpeta, l ? std::move(*l) : std::vector<ar::Entrada>{}).first;
        }
        return it->second;
    }

    std::vector<ar::Entrada> primeras(const fs::path& carpeta, std::size_t maximo) {
        const auto& l = listado(carpeta);
        return {l.begin(), l.begin() + static_cast<std::ptrdiff_t>(std::min(maximo, l.size()))};
    }

    // `base` (a folder listed here) joined with `partes`, each found without regard to letter
    // case as the file layer finds it: the name as written when it is there, else the first entry
    // in listing order with the same lower-case form; from the first missing part on, the rest
    // stays as written and the result has no type.
    struct Hallada {
        fs::path ruta;
        std::optional<ar::Tipo> tipo;
    };
    Hallada buscar(const fs::path& base, std::initializer_list<const char*> partes) {
        Hallada h{base, ar::Tipo::carpeta};
        for (const char* parte : partes) {
            // A link to a folder is walked through, as the system walks it in a path.
            if (!h.tipo || (*h.tipo != ar::Tipo::carpeta && *h.tipo != ar::Tipo::enlace_carpeta)) {
                // A file found part way ends the walk just as a missing name does: it has no
                // entries to search, so the remaining parts are only appended.
                h.ruta /= parte;
                h.tipo.reset();
                continue;
            }
            const ar::Entrada* e = ar::entrada_sin_mayusculas(listado(h.ruta), parte);
            h.ruta /= e ? e->nombre : std::string(parte);
            h.tipo = e ? std::optional<ar::Tipo>(e->tipo) : std::nullopt;
        }
        return h;
    }
    // A link to a folder is followed in the middle of the path but does not count as the last
    // part. A missing part leaves the type empty, which compares unequal and gives false.
    bool es_carpeta(const fs::path& base, std::initializer_list<const char*> partes) {
        return buscar(base, partes).tipo == ar::Tipo::carpeta;
    }
    bool es_archivo(const fs::path& base, std::initializer_list<const char*> partes) {
        return buscar(base, partes).tipo == ar::Tipo::archivo;
    }

private:
    std::map<fs::path, std::vector<ar::Entrada>> listados_;
};

// Repeats are found by comparing normalized path text, without asking the disk, so two spellings
// that differ in letter case count as two places.
void agregar(Adivinanza& a, const fs::path& ruta, const char* origen, bool exigir_carpeta = true) {
    if (exigir_carpeta && !ar::es_carpeta(ruta)) return;
    for (const auto& u : a.ubicaciones)
        if (u.ruta.lexically_normal() == ruta.lexically_normal()) return;
    a.ubicaciones.push_back({ruta, origen});
}

std::string nombre_de(const fs::path& p) { return p.filename().string(); }

}  // namespace

// Lines after the second are ignored. Both names have to pass, since company and product together
// form the folder and the key: "Acme" and "My Game" are accepted, while "Game: Two" is refused for
// its colon and gives nothing at all.
std::optional<std::pair<std::string, std::string>> leer_app_info(std::string_view texto) {
    auto ls = lineas(texto);
    if (ls.size() < 2) return std::nullopt;
    std::string empresa(nucleo::texto::recortar(ls[0]));
    std::string producto(nucleo::texto::recortar(ls[1]));
    if (!nombre_de_carpeta_valido(empresa) || !nombre_de_carpeta_valido(producto)) return std::nullopt;
    return std::make_pair(std::move(empresa), std::move(producto));
}

namespace {

// One folder name that stays inside the folder it is joined to: no separator or drive, no step
// up, and not a name Windows would resolve to the folder itself or the one above (only dots and
// spaces: "." would make the whole RenPy folder one game's saves). Control characters and the
// characters Windows refuses in a name make no folder either.
bool nombre_de_carpeta_simple(std::string_view v) {
    if (v.find_first_of("/\\:<>\"|?*") != std::string_view::npos || v.find("..") != std::string_view::npos) return false;
    if (v.find_first_not_of(". ") == std::string_view::npos) return false;
    // Without the cast, bytes of non-ASCII UTF-8 letters would be negative where char is signed
    // and would be taken for control characters.
    return std::none_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

std::optional<std::string> leer_save_directory(std::string_view texto) {
    for (auto l : lineas(texto)) {
        l = nucleo::texto::recortar(l);
        // The line is already trimmed, so an indented setting counts, while one behind a "#" does
        // not match. The first matching line decides and later ones are not read.
        if (!l.starts_with("define config.save_directory") && !l.starts_with("config.save_directory")) continue;
        auto igual = l.find('=');
        if (igual == std::string_view::npos) return std::string();
        std::string_view v = nucleo::texto::recortar(l.substr(igual + 1));
        while (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
        // Text after the closing quote makes the value fail here: "Foo" # note loses its first
        // quote, keeps the inner one and is refused. The empty answer still tells the caller that
        // a line was found.
        if (v.empty() || v == "None" || !nombre_de_carpeta_simple(v)) return std::string();
        return std::string(v);
    }
    return std::nullopt;
}

Adivinanza buscar_ubicaciones_probables(const biblioteca::Juego& juego, const fs::path& instalacion,
                                        const MarcadoresRuta& marcadores) {
    Adivinanza a;
    Arbol arbol;
    // 1. The install folder and two levels below it, bounded.
    std::vector<fs::path> carpetas{instalacion};
    std::vector<fs::path> nivel{instalacion};
    for (int n = 0; n < 2; ++n) {
        std::vector<fs::path> nuevo;
        for (const auto& f : nivel) {
            for (const auto& e : arbol.primeras(f, kEntradasPorCarpeta)) {
                // The limit is checked in both loops: here it ends the current folder, and after
                // the loop it keeps the remaining folders of the level from being listed. Links to
                // folders are not descended into.
                if (nuevo.size() >= kCarpetasPorNivel) break;
                if (e.tipo == ar::Tipo::carpeta) nuevo.push_back(f / e.nombre);
            }
            if (nuevo.size() >= kCarpetasPorNivel) break;
        }
        carpetas.insert(carpetas.end(), nuevo.begin(), nuevo.end());
        nivel = std::move(nuevo);
    }

    // 2. The user's folders.
    auto local = ruta_de_marcador(marcadores, "<winLocalAppData>");
    auto roaming = ruta_de_marcador(marcadores, "<winAppData>");
    auto documentos = ruta_de_marcador(marcadores, "<winDocuments>");
    auto home = ruta_de_marcador(marcadores, "<home>");
    // Looked up only when a Unity game asks for it.
    std::optional<std::optional<fs::path>> locallow_hallada;
    // The outer optional tells whether the lookup was made, the inner one whether there is a home
    // folder, so a missing home is remembered too.
    auto locallow = [&]() -> const std::optional<fs::path>& {
        if (!locallow_hallada)
            locallow_hallada = home ? std::optional<fs::path>(unir_sin_mayusculas(*home, {"AppData", "LocalLow"})) : std::nullopt;
        return *locallow_hallada;
    };

    // 3. Unity and Unreal.
    for (const auto& f : carpetas) {
        const std::string n = nombre_de(f);
        if (n.size() >= 5 && n.ends_with("_Data")) {
            // With "Acme" and "Foo" in Foo_Data/app.info, the candidates are
            // AppData\LocalLow\Acme\Foo and the key HKCU\Software\Acme\Foo. The folder must exist
            // to be added; the key is judged separately by its contents.
            if (auto texto = leer_acotado(f / "app.info", kMaximoAppInfo)) {
                auto info = leer_app_info(*texto);
                if (info && !es_nombre_generico(info->second)) {
                    if (const auto& ll = locallow()) agregar(a, ar::buscar_sin_mayusculas(*ll / info->first / info->second), "unity");
                    std::string clave = "HKCU\\Software\\" + info->first + "\\" + info->second;
                    if (!a.clave_registro) {
                        // A key without bytes or values is passed over, so another data folder can
                        // still supply one. The first key with contents is kept.
                        auto [bytes, valores] = tamano_clave_registro(clave);
                        if (bytes > 0 || valores > 0) a.clave_registro = std::move(clave);
                    }
                }
            }
        }
        // The folder that holds Binaries/Win64 gives the project name: Foo/Binaries/Win64 leads to
        // Foo\Saved\SaveGames under the local data folder and under Documents\My Games. The
        // install folder itself is left out.
        if (!es_nombre_generico(n) && f != instalacion && arbol.es_carpeta(f, {"Binaries", "Win64"})) {
            if (local) agregar(a, ar::buscar_sin_mayusculas(*local / n / "Saved" / "SaveGames"), "unreal");
            if (documentos)
                agregar(a, ar::buscar_sin_mayusculas(*documentos / "My Games" / n / "Saved" / "SaveGames"), "unreal");
        }
    }

    // 4. Ren'Py.
    const auto juego_renpy_h = arbol.buscar(instalacion, {"game"});
    const fs::path& juego_renpy = juego_renpy_h.ruta;
    if (arbol.es_carpeta(instalacion, {"renpy"}) && juego_renpy_h.tipo == ar::Tipo::carpeta) {
        agregar(a, arbol.buscar(juego_renpy, {"saves"}).ruta, "renpy");
        if (roaming) {
            const fs::path raiz = unir_sin_mayusculas(*roaming, {"RenPy"});
            std::optional<std::string> valor;
            for (const auto& e : arbol.primeras(juego_renpy, kEntradasRenpy)) {
                auto punto = e.nombre.rfind('.');
                if (punto == std::string::npos || nucleo::texto::minusculas_ascii(e.nombre.substr(punto + 1)) != "rpy")
                    continue;
                auto texto = leer_acotado(juego_renpy / e.nombre, kMaximoScript);
                if (!texto) continue;
                // Stops at the first script with such a line, even when its value was refused: an
                // empty text is still a present optional. The search by name below then takes
                // over.
                if ((valor = leer_save_directory(*texto))) break;
            }
            if (valor && !valor->empty()) {
                // The script names this folder outright, so it is reported even before it exists
                // on disk.
                agregar(a, ar::buscar_sin_mayusculas(raiz / *valor), "renpy", false);
            } else {
                const auto variantes = nombre_normalizado(juego);
                for (const auto& e : entradas(raiz, SIZE_MAX)) {
                    std::string_view n = e.nombre;
                    // A numeric ending after the first dash is ignored for the comparison:
                    // "Foo-1234" is compared as "Foo". "My-Game-12" is compared whole, because
                    // "Game-12" is not all digits. The path added below keeps the full name.
                    if (auto g = n.find('-'); g != std::string_view::npos) {
                        auto resto = n.substr(g + 1);
                        if (std::all_of(resto.begin(), resto.end(), [](char c) { return c >= '0' && c <= '9'; }))
                            n = n.substr(0, g);
                    }
                    const std::string norm = normalizar_nombre(n);
                    if (std::find(variantes.begin(), variantes.end(), norm) != variantes.end())
                        agregar(a, raiz / e.nombre, "renpy");
                }
            }
        }
    }

    // 5. RPG Maker MV and MZ.
    if (arbol.es_carpeta(instalacion, {"www", "js"})) agregar(a, arbol.buscar(instalacion, {"www", "save"}).ruta, "rpgmaker");
    if (arbol.es_archivo(instalacion, {"js", "rmmz_core.js"}) || arbol.es_archivo(instalacion, {"js", "rpg_core.js"}))
        agregar(a, arbol.buscar(instalacion, {"save"}).ruta, "rpgmaker");

    const auto& listado = arbol.listado(instalacion);
    // 6. GameMaker.
    if (local && arbol.es_archivo(instalacion, {"data.win"})) {
        for (const auto& e : listado) {
            // The length test must come first: for a name under four bytes the subtraction would
            // wrap around and substr would throw.
            if (e.nombre.size() < 4 || nucleo::texto::minusculas(e.nombre).substr(e.nombre.size() - 4) != ".exe") continue;
            std::string s = e.nombre.substr(0, e.nombre.size() - 4);
            // Each executable that is not generic offers its own name: Foo.EXE leads to a folder
            // Foo in the local data folder. The extension is put back in lower case for the
            // generic name check.
            if (!es_exe_generico(s + ".exe") && !es_nombre_generico(s)) agregar(a, ar::buscar_sin_mayusculas(*local / s), "gamemaker");
        }
    }
    // 7. Godot.
    std::vector<std::string> pck;
    for (const auto& e : listado)
        if (e.nombre.size() >= 4 && e.nombre.ends_with(".pck")) pck.push_back(e.nombre.substr(0, e.nombre.size() - 4));
    if (!pck.empty() && roaming) {
        const fs::path raiz = unir_sin_mayusculas(*roaming, {"Godot", "app_userdata"});
        // A user data folder is accepted if its normalized name equals one of the game's name
        // forms or the name of a .pck file, so several folders can be added.
        auto aceptados = nombre_normalizado(juego);
        for (const auto& s : pck) aceptados.push_back(normalizar_nombre(s));
        for (const auto& e : entradas(raiz, SIZE_MAX))
            if (std::find(aceptados.begin(), aceptados.end(), normalizar_nombre(e.nombre)) != aceptados.end())
                agregar(a, raiz / e.nombre, "godot");
    }
    return a;
}

Adivinanza adivinar_ubicaciones(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores) {
    if (!juego.carpeta || juego.carpeta->empty()) return {};
    auto instalacion = ar::ruta_de_texto(*juego.carpeta);
    if (!instalacion || !ar::es_carpeta(*instalacion)) return {};
    // The install path is part of the key, so a game moved to another folder is scanned anew.
    const std::string clave = juego.id + "|" + *juego.carpeta;
    {
        std::lock_guard l(c.m_adivinanzas);
        auto it = c.adivinanzas.find(clave);
        if (it != c.adivinanzas.end() && segundos_desde(it->second.cuando) < kSegundosAdivinanza) return it->second.valor;
    }
    // Runs unlocked so that a slow disk does not hold up other games. Two threads that miss
    // together both scan, and the later result replaces the earlier.
    Adivinanza a = buscar_ubicaciones_probables(juego, *instalacion, marcadores);
    std::lock_guard l(c.m_adivinanzas);
    // An empty result is cached as well, so a save folder created just after the scan can stay
    // unnoticed until the 600 seconds are over.
    c.adivinanzas[clave] = {nucleo::reloj::monotono(), a};
    return a;
}

}  // namespace savevyr::bd
