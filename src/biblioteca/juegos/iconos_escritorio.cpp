/*
 * Finds the icon file that the Linux desktop shows for a program. The desktop entries are read
 * into an index with two tables, one by canonical program path and one by Steam app id, and a
 * lookup tries the path first. The entry found gives an icon name or path, which is then resolved
 * to a PNG file. The order of the data folders is precedence in both steps: the first matching
 * entry or file wins. Folders and entries that cannot be read are skipped.
 */
#include "biblioteca/juegos/iconos_escritorio.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>

#include "biblioteca/juegos/lanzador_escritorio.hpp"

namespace iconos::escritorio {

namespace {

// Exec's words: spaces part them outside double quotes; a backslash keeps the next character.
std::vector<std::string> palabras(std::string_view exec) {
    std::vector<std::string> r;
    std::string actual;
    // Whether a word has begun is tracked apart from its text, so an empty pair of quotes still
    // gives an empty word. The line "/opt/My Game/run" -x, with the path quoted, gives two words.
    bool en_palabra = false, comillas = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // A backslash at the very end has nothing to keep and is taken as an ordinary character.
        if (c == '\\' && i + 1 < exec.size()) {
            actual += exec[++i];
            en_palabra = true;
        } else if (c == '"') {
            comillas = !comillas;
            en_palabra = true;
        } else if ((c == ' ' || c == '\t') && !comillas) {
            if (en_palabra) r.push_back(std::move(actual));
            // The moved-from string has an unspecified value, so it is emptied before the next
            // word.
            actual.clear();
            en_palabra = false;
        } else {
            actual += c;
            en_palabra = true;
        }
    }
    if (en_palabra) r.push_back(std::move(actual));
    return r;
}

std::optional<std::uint32_t> app_de(std::string_view palabra) {
    constexpr std::string_view kPrefijo = "steam://rungameid/";
    if (!palabra.starts_with(kPrefijo)) return std::nullopt;
    palabra.remove_prefix(kPrefijo.size());
    std::uint32_t n = 0;
    auto [fin, ec] = std::from_chars(palabra.data(), palabra.data() + palabra.size(), n);
    if (ec != std::errc() || fin == palabra.data() || fin != palabra.data() + palabra.size()) return std::nullopt;
    return n;
}

// Index and lookup both pass through here, so a program reached by a symbolic link meets its entry
// under the same text. If the links cannot be resolved, the path is only tidied as text.
std::string canonica(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return (ec ? p.lexically_normal() : c).string();
}

bool es_png(const fs::path& p) {
    std::string ext = p.extension().string();
    // Taken as unsigned char because tolower is undefined for negative values, which plain char
    // can give for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

bool archivo(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// "<n>x<n>" → n.
std::optional<std::uint32_t> lado_de(std::string_view nombre) {
    // "128x128" splits at 3 into equal halves and gives 128. "128x64" has unequal halves and
    // "scalable" has no x, so both are refused.
    const auto x = nombre.find('x');
    if (x == std::string_view::npos || nombre.substr(0, x) != nombre.substr(x + 1)) return std::nullopt;
    std::uint32_t n = 0;
    auto [fin, ec] = std::from_chars(nombre.data(), nombre.data() + x, n);
    if (ec != std::errc() || fin != nombre.data() + x || n == 0) return std::nullopt;
    return n;
}

// Picks the smallest size of at least 128, else the largest there is, so that an icon is enlarged
// only when it must be: 48, 256 and 512 give 256, while 32 and 48 give 48.
std::optional<fs::path> en_hicolor(const fs::path& tema, const std::string& archivo_png) {
    std::error_code ec;
    std::vector<std::pair<std::uint32_t, fs::path>> hallados;
    // An error while walking ends the loop but keeps the sizes found so far.
    for (fs::directory_iterator it(tema, ec), fin; !ec && it != fin; it.increment(ec)) {
        auto lado = lado_de(it->path().filename().string());
        if (!lado) continue;
        fs::path p = it->path() / "apps" / archivo_png;
        if (archivo(p)) hallados.emplace_back(*lado, std::move(p));
    }
    if (hallados.empty()) return std::nullopt;
    std::sort(hallados.begin(), hallados.end());
    for (const auto& [lado, p] : hallados)
        if (lado >= 128) return p;
    return hallados.back().second;
}

}  // namespace

std::optional<Entrada> leer_entrada(std::string_view texto) {
    auto claves = lanzador_escritorio::grupo_principal(texto);
    if (!claves) return std::nullopt;
    auto clave = [&](const char* k) -> std::optional<std::string> {
        auto it = claves->find(k);
        return it == claves->end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const auto exec = clave("Exec"), icono = clave("Icon"), ruta = clave("Path");
    // A missing Hidden key is no obstacle, but an entry without an icon is of no use here. Exec
    // may be missing; program and app id then stay unset.
    if (clave("Hidden") == "true" || !icono || icono->empty()) return std::nullopt;

    Entrada e;
    e.icono = *icono;
    if (exec) {
        auto p = palabras(*exec);
        std::size_t i = 0;
        // Steps over env with its options and assignments to reach the real program: for "env
        // LANG=C /opt/j/run %U" it stops at index 2.
        if (i < p.size() && p[i] == "env")
            for (++i; i < p.size() && (p[i].find('=') != std::string::npos || p[i].starts_with('-')); ++i) {
            }
        // A word starting with a percent sign is a placeholder the desktop fills in, not a
        // program.
        if (i < p.size() && !p[i].starts_with('%')) {
            fs::path programa = p[i];
            // A relative path is completed from the entry's Path: "./run" with "/opt/j" becomes
            // "/opt/j/run". A bare name such as "steam" stays as it is and is later kept out of
            // the path table.
            if (programa.is_relative() && p[i].find('/') != std::string::npos && ruta && fs::path(*ruta).is_absolute())
                programa = (fs::path(*ruta) / programa).lexically_normal();
            e.programa = programa.string();
        }
        for (const auto& w : p)
            if (auto app = app_de(w)) {
                e.app_steam = app;
                break;
            }
    }
    return e;
}

Indice indexar(const std::vector<fs::path>& carpetas_datos) {
    Indice indice;
    for (const auto& datos : carpetas_datos) {
        std::vector<fs::path> entradas;
        std::error_code ec;
        fs::recursive_directory_iterator it(datos / "applications", fs::directory_options::skip_permission_denied, ec);
        for (fs::recursive_directory_iterator fin; !ec && it != fin; it.increment(ec)) {
            // Entries at the depth limit are still read, but folders there are not entered.
            if (it.depth() >= kProfundidad) it.disable_recursion_pending();
            if (it->path().extension() == ".desktop" && archivo(it->path())) entradas.push_back(it->path());
        }
        // Directory order is unspecified; sorting makes the choice between two entries for the
        // same program the same on each run.
        std::sort(entradas.begin(), entradas.end());
        for (const auto& ruta : entradas) {
            std::error_code e2;
            const auto tam = fs::file_size(ruta, e2);
            if (e2 || tam > kMaxEntrada) continue;
            std::ifstream f(ruta, std::ios::binary);
            std::string texto(kMaxEntrada, '\0');
            f.read(texto.data(), static_cast<std::streamsize>(texto.size()));
            // Cut to the bytes really read; a file that could not be opened leaves an empty text.
            texto.resize(static_cast<std::size_t>(f.gcount()));
            auto entrada = leer_entrada(texto);
            if (!entrada) continue;
            // emplace keeps an existing key, so an entry from an earlier folder is not replaced by
            // a later one. One entry may go into both tables.
            if (fs::path(entrada->programa).is_absolute()) indice.por_programa.emplace(canonica(entrada->programa), entrada->icono);
            if (entrada->app_steam) indice.por_app_steam.emplace(*entrada->app_steam, entrada->icono);
        }
    }
    return indice;
}

std::optional<fs::path> archivo_icono(std::string_view icono, const std::vector<fs::path>& carpetas_datos) {
    // A value with a slash is a path and is used only if it is an absolute, existing PNG; the
    // themes are not searched for it.
    if (icono.find('/') != std::string_view::npos) {
        const fs::path p(icono);
        if (p.is_absolute() && es_png(p) && archivo(p)) return p;
        return std::nullopt;
    }
    std::string nombre(icono);
    // The ending is removed and added again, so "juego" and "juego.png" lead to the same file.
    if (es_png(nombre)) nombre.resize(nombre.size() - 4);
    if (nombre.empty() || nombre == "." || nombre == "..") return std::nullopt;
    const std::string png = nombre + ".png";
    for (const auto& datos : carpetas_datos) {
        // Both places in one folder are tried before the next folder, so a small icon of the
        // user's wins over a larger one of the system's.
        if (auto p = en_hicolor(datos / "icons" / "hicolor", png)) return p;
        if (archivo(datos / "pixmaps" / png)) return datos / "pixmaps" / png;
    }
    return std::nullopt;
}

std::optional<fs::path> icono_de(const Indice& indice, const fs::path& programa, std::optional<std::uint32_t> app_steam,
                                 const std::vector<fs::path>& carpetas_datos) {
    // Points into the index, which outlives this call, so the text is not copied.
    const std::string* icono = nullptr;
    if (auto it = indice.por_programa.find(canonica(programa)); it != indice.por_programa.end()) icono = &it->second;
    if (!icono && app_steam)
        if (auto it = indice.por_app_steam.find(*app_steam); it != indice.por_app_steam.end()) icono = &it->second;
    if (!icono) return std::nullopt;
    // The chosen entry is final: if its icon file is not found, the app id is not tried as a
    // second chance.
    return archivo_icono(*icono, carpetas_datos);
}

}  // namespace iconos::escritorio
