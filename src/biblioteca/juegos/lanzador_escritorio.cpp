/*
 * Turns the text of a desktop entry into a launcher in stages: leer_archivo reads a capped buffer,
 * leer checks the entry and picks keys from the map grupo_principal builds, and partir_exec makes
 * the argument list. Quoting is undone in two layers whose order matters: string escapes while the
 * group is read, then Exec's own quoting in trocear. trocear marks each character as quoted or
 * not, which is how partir_exec tells a field code from a literal percent sign. No state is kept
 * between calls.
 */
#include "biblioteca/juegos/lanzador_escritorio.hpp"

#include <fstream>
#include <utility>

#include "idioma/idioma.hpp"
#include "nucleo/utf8.hpp"

namespace lanzador_escritorio {

namespace {

// Also drops a trailing '\r', so a file with Windows line ends still matches "[Desktop Entry]"
// exactly. The result is a view into the caller's text and lives no longer than it.
std::string_view recortar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The string escapes of a value: \s \n \t \r \\; any other backslash stays for Exec's quoting.
std::string sin_escapes(std::string_view v) {
    std::string r;
    r.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (v[i] != '\\' || i + 1 == v.size()) {
            r += v[i];
            continue;
        }
        switch (v[++i]) {
            case 's': r += ' '; break;
            case 'n': r += '\n'; break;
            case 't': r += '\t'; break;
            case 'r': r += '\r'; break;
            case '\\': r += '\\'; break;
            default: r += '\\'; r += v[i];
        }
    }
    return r;
}

// One character of an argument, and whether quotes held it (field codes count only outside).
struct Letra {
    char c;
    bool citada;
};

// en_palabra is kept apart from actual because a word can exist and be empty: a "" b gives three
// words, the middle one with no characters. Quotes need not wrap a whole word: x"y z"w is the
// single word xy zw.
std::optional<std::vector<std::vector<Letra>>> trocear(std::string_view exec) {
    std::vector<std::vector<Letra>> r;
    std::vector<Letra> actual;
    bool en_palabra = false, comillas = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (comillas) {
            if (c == '"') {
                comillas = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
                actual.push_back({exec[++i], true});
            } else {
                actual.push_back({c, true});
            }
        } else if (c == '"') {
            comillas = true;
            en_palabra = true;
        } else if (c == '\\' && i + 1 < exec.size()) {
            actual.push_back({exec[++i], true});
            en_palabra = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // A moved-from vector has no promised content, so the clear() below is what makes the
            // next word start empty.
            if (en_palabra) r.push_back(std::move(actual));
            actual.clear();
            en_palabra = false;
        } else {
            actual.push_back({c, false});
            en_palabra = true;
        }
        // Stops a long line early. The last word is pushed after the loop, and partir_exec counts
        // its own list again.
        if (r.size() > kMaxArgumentos) return std::nullopt;
    }
    if (comillas) return std::nullopt;
    if (en_palabra) r.push_back(std::move(actual));
    return r;
}

// True when the whole word is one unquoted field code; a code inside a longer word is left to
// partir_exec's character loop.
bool solo(const std::vector<Letra>& t, char codigo) {
    return t.size() == 2 && t[0].c == '%' && !t[0].citada && t[1].c == codigo && !t[1].citada;
}

}  // namespace

std::optional<std::map<std::string, std::string>> grupo_principal(std::string_view texto) {
    bool en_grupo = false, visto = false;
    std::map<std::string, std::string> claves;
    while (!texto.empty()) {
        const auto fin = texto.find('\n');
        std::string_view linea = recortar(texto.substr(0, fin));
        // Without a final newline the whole rest is removed. fin + 1 would wrap to 0 there,
        // nothing would be removed and the loop would never end.
        texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
        if (linea.empty() || linea.front() == '#') continue;
        if (linea.front() == '[') {
            // Only the first group of that name counts.
            en_grupo = !visto && linea == "[Desktop Entry]";
            visto = visto || en_grupo;
            continue;
        }
        if (!en_grupo) continue;
        const auto igual = linea.find('=');
        if (igual == std::string_view::npos) continue;
        // emplace leaves an existing key alone, which is what makes the first line count. A
        // translated key such as Name[es] is a different key and does not touch Name. Trimming
        // comes before unescaping, so a space written as \s at either end of a value survives.
        claves.emplace(std::string(recortar(linea.substr(0, igual))), sin_escapes(recortar(linea.substr(igual + 1))));
    }
    if (!visto) return std::nullopt;
    return claves;
}

std::optional<std::vector<std::string>> partir_exec(std::string_view exec, std::string_view icono, std::string_view nombre,
                                                    std::string_view archivo) {
    auto trozos = trocear(exec);
    if (!trozos) return std::nullopt;
    std::vector<std::string> r;
    for (const auto& t : *trozos) {
        if (solo(t, 'f') || solo(t, 'F') || solo(t, 'u') || solo(t, 'U')) continue;
        // A lone %i has to become two arguments, while the loop below builds exactly one, so it is
        // settled here. Within a longer word %i falls to the default case and vanishes.
        if (solo(t, 'i')) {
            if (!icono.empty()) {
                r.emplace_back("--icon");
                r.emplace_back(icono);
            }
            continue;
        }
        std::string a;
        bool quitado = false;
        for (std::size_t i = 0; i < t.size(); ++i) {
            // The percent sign is literal when it is quoted, ends the word or stands before a
            // quoted character: 100% and "%c" both come out unchanged.
            if (t[i].c != '%' || t[i].citada || i + 1 == t.size() || t[i + 1].citada) {
                a += t[i].c;
                continue;
            }
            // Words are already split, so an inserted text stays in one argument whatever blanks
            // it holds: --title=%c with the name "Mi juego" gives the single argument --title=Mi
            // juego.
            switch (t[++i].c) {
                case '%': a += '%'; break;
                case 'c': a += nombre; break;
                case 'k': a += archivo; break;
                // Files, addresses and the deprecated codes: this start passes none.
                default: quitado = true;
            }
        }
        // "%d" alone leaves nothing; a quoted "" stays an empty argument.
        if (a.empty() && quitado) continue;
        r.push_back(std::move(a));
        if (r.size() > kMaxArgumentos) return std::nullopt;
    }
    // The first argument is the program to start, so an Exec that begins with "" is refused even
    // when more words follow.
    if (r.empty() || r.front().empty()) return std::nullopt;
    return r;
}

nucleo::Resultado<Lanzador> leer(std::string_view texto, std::string_view archivo) {
    if (texto.size() > kMaxEntrada) return nucleo::fallo(idioma::traducir("Ese archivo es demasiado grande para ser un acceso directo."));
    auto claves = grupo_principal(texto);
    if (!claves) return nucleo::fallo(idioma::traducir("Ese archivo no es un acceso directo de escritorio."));
    // A missing key reads as an empty string, so the checks below treat absent and empty alike; an
    // entry without Type is refused as not being an application.
    auto valor = [&](const char* clave) {
        auto it = claves->find(clave);
        return it == claves->end() ? std::string() : it->second;
    };
    if (valor("Type") != "Application")
        return nucleo::fallo(idioma::traducir("Ese acceso directo no abre un programa (es un enlace o una carpeta)."));
    if (valor("Hidden") == "true") return nucleo::fallo(idioma::traducir("Ese acceso directo está borrado: el sistema ya no lo muestra."));
    Lanzador l;
    // Converted before partir_exec runs, because the same text is handed on there for %c.
    l.nombre = nucleo::utf8::con_sustitucion(valor("Name"));
    l.icono = valor("Icon");
    l.carpeta = valor("Path");
    auto argumentos = partir_exec(valor("Exec"), l.icono, l.nombre, archivo);
    if (!argumentos) return nucleo::fallo(idioma::traducir("Ese acceso directo no dice qué programa abrir, o lo dice de una forma que no se entiende."));
    l.argumentos = std::move(*argumentos);
    // Filled in after partir_exec, so %c stands for the Name key alone. For /x/juego.desktop the
    // name becomes juego.
    if (l.nombre.empty()) l.nombre = fs::path(std::string(archivo)).stem().string();
    return l;
}

nucleo::Resultado<Lanzador> leer_archivo(const fs::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    if (!f) return nucleo::fallo(idioma::traducir("No se puede leer ese acceso directo."));
    // The extra byte is how leer notices a file over the limit: it receives 65537 bytes and
    // refuses them. A buffer of exactly kMaxEntrada would cut the file and let its first part pass
    // as a whole entry.
    std::string texto(kMaxEntrada + 1, '\0');
    f.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    // A file shorter than the buffer ends the read in a failed state, which is the normal case
    // here; gcount tells how many bytes really arrived.
    texto.resize(static_cast<std::size_t>(f.gcount()));
    return leer(texto, archivo.string());
}

bool es_entrada(const fs::path& ruta) {
    std::string ext = ruta.extension().string();
    // Lower-cases ASCII letters by hand, so the locale plays no part and .DESKTOP matches too.
    for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".desktop";
}

}  // namespace lanzador_escritorio
