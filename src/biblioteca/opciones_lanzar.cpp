/*
 * Decides whether a path can be started as a game, turns option text into program arguments, and
 * keeps both options and CPU settings in opciones_lanzar.json. Path questions go through examinar,
 * except desktop entries, which clase_de_juego settles beforehand. Stored options travel from leer
 * to argumentos_extra, which splits the active ones with partir_argumentos. The limpiar_ functions
 * put values within bounds, but guardar does not call them, so a caller has to clean before
 * saving.
 */
#include "biblioteca/opciones_lanzar.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"

namespace opciones_lanzar {

namespace {

namespace fs = std::filesystem;

// Compares part by part, so "/usrlocal/x" is not inside "/usr", and a path counts as inside
// itself. Both paths should be normalized, since ".." is not resolved here.
bool dentro_de(const fs::path& ruta, const fs::path& raiz) {
    auto r = ruta.begin();
    for (auto it = raiz.begin(); it != raiz.end(); ++it, ++r)
        if (r == ruta.end() || *r != *it) return false;
    return true;
}

}  // namespace

// Splits on white space outside double quotes. Quotes are dropped and may open in mid-word: -n "My
// PC" gives -n and My PC, and a"b c"d gives ab cd. There is no escape for a quote, and an unclosed
// one runs to the end of the text.
std::vector<std::string> partir_argumentos(std::string_view texto) {
    std::vector<std::string> argumentos;
    std::string actual;
    bool empezado = false;
    bool entre_comillas = false;
    std::size_t i = 0;
    while (i < texto.size()) {
        std::size_t inicio = i;
        char32_t c = nucleo::utf8::siguiente(texto, i);
        if (c == U'"') {
            entre_comillas = !entre_comillas;
            // Marks an argument even with no characters in it, so "" yields an empty argument
            // instead of vanishing.
            empezado = true;
        } else if (!entre_comillas && nucleo::utf8::es_espacio(c)) {
            if (empezado) argumentos.push_back(std::move(actual));
            // The string may have been moved from just above, and clear() gives it a known state
            // again.
            actual.clear();
            empezado = false;
        } else {
            // The bytes as they came, so text that is not valid UTF-8 is not changed.
            actual.append(texto.substr(inicio, i - inicio));
            empezado = true;
        }
    }
    if (empezado) argumentos.push_back(std::move(actual));
    return argumentos;
}

namespace {

bool termina_en(std::string_view nombre, std::string_view fin) {
    // Strictly longer, so a file named just ".exe" has no name before the ending and does not
    // match.
    return nombre.size() > fin.size() && nombre.substr(nombre.size() - fin.size()) == fin;
}

struct Examen {
    std::optional<fs::path> ruta;  // the file, when it passes
    Motivo motivo = Motivo::ninguno;
};

// A Windows .exe is a game only in a folder of its own, never in the system's. A native program
// or script has no such rule: Linux installs games where it installs every program (/usr/games,
// /usr/bin), and the user runs them from there.
Examen examinar(std::string_view texto, bool exe) {
    if (texto.empty()) return {std::nullopt, Motivo::no_existe};
    auto ruta = plataforma::ruta_local(texto);
    if (!ruta || !ruta->is_absolute()) return {std::nullopt, Motivo::no_existe};
    // Removes ".." before the folder tests, so "/opt/../usr/x" is judged as "/usr/x".
    fs::path p = ruta->lexically_normal();
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return {std::nullopt, Motivo::no_existe};
    const std::string nombre = nucleo::texto::minusculas_ascii(p.filename().string());

    if (exe) {
        // Folders between the drive (or the host's root) and the file, as the text names them.
        std::size_t carpetas = 0;
        std::string_view resto = texto;
        if (resto.size() >= 2 && resto[1] == ':') resto.remove_prefix(2);
        bool en_nombre = false;
        for (char c : resto) {
            if (c == '\\' || c == '/') {
                // A folder counts when its name ends at a separator, so doubled separators add
                // nothing and the file name is not counted. "C:\Games\Foo\foo.exe" gives 2 and
                // passes, "C:\Games\foo.exe" gives 1 and is too near the root.
                if (en_nombre) ++carpetas;
                en_nombre = false;
            } else {
                en_nombre = true;
            }
        }
        if (carpetas < 2) return {std::nullopt, Motivo::cerca_de_la_raiz};
        for (const char* sistema : {"/usr", "/etc", "/bin", "/sbin", "/boot", "/proc", "/sys", "/dev", "/lib", "/lib64"})
            if (dentro_de(p, sistema)) return {std::nullopt, Motivo::del_sistema};
        // The Windows folder comes from the environment, and the test is skipped when that is
        // unknown or relative.
        if (auto windows = plataforma::entorno()->carpeta(plataforma::Carpeta::systemroot);
            windows && windows->is_absolute() && dentro_de(p, windows->lexically_normal()))
            return {std::nullopt, Motivo::del_sistema};
    } else {
        // What the kernel shows as files is no program.
        for (const char* sistema : {"/proc", "/sys", "/dev"})
            if (dentro_de(p, sistema)) return {std::nullopt, Motivo::del_sistema};
    }

    // Parts of words, looked for in the lower-cased file name only: "updat" covers both update and
    // updater, and "unins" matches "unins000.exe". Native programs and scripts are held to it too.
    for (const char* marca : {"unins", "setup", "install", "updat", "redist", "crashhandler", "crashreport"})
        if (nombre.find(marca) != std::string::npos) return {std::nullopt, Motivo::instalador};
    return {p, Motivo::ninguno};
}

bool es_exe(std::string_view texto) {
    auto r = plataforma::ruta_local(texto);
    return r && termina_en(nucleo::texto::minusculas_ascii(r->filename().string()), ".exe");
}

}  // namespace

bool exe_de_juego_valido(std::string_view texto) { return es_exe(texto) && examinar(texto, true).ruta.has_value(); }

// The order of the tests matters: the name settles desktop entries, .exe files and AppImages, and
// only what remains is opened and read.
ClaseJuego clase_de_juego(std::string_view texto) {
    if (auto r = plataforma::ruta_local(texto);
        r && r->is_absolute() && termina_en(nucleo::texto::minusculas_ascii(r->filename().string()), ".desktop")) {
        std::error_code ec;
        // A desktop entry needs only to exist here. The folder and installer-name rules are not
        // applied to it.
        return fs::is_regular_file(*r, ec) ? ClaseJuego::escritorio : ClaseJuego::ninguna;
    }
    const bool exe = es_exe(texto);
    auto p = examinar(texto, exe).ruta;
    if (!p) return ClaseJuego::ninguna;
    const std::string nombre = nucleo::texto::minusculas_ascii(p->filename().string());
    if (exe) return ClaseJuego::exe;
    // Must come before the bytes are read, because an AppImage is itself an ELF file and would be
    // classed as nativo.
    if (termina_en(nombre, ".appimage")) return ClaseJuego::appimage;
    // The first bytes tell a program from a document whatever its name.
    char cabeza[4] = {};
    std::ifstream f(*p, std::ios::binary);
    f.read(cabeza, sizeof cabeza);
    // gcount says how much was really read. A file that cannot be opened gives an empty view and
    // ends as ninguna, and a two-byte "#!" is still recognized.
    const std::string_view leido(cabeza, static_cast<std::size_t>(std::max<std::streamsize>(0, f.gcount())));
    // The literal is in two pieces because E is a hex digit and would otherwise be taken into the
    // \x escape.
    if (leido.starts_with("\x7f" "ELF")) return ClaseJuego::nativo;
    if (leido.starts_with("#!")) return ClaseJuego::guion;
    return ClaseJuego::ninguna;
}

// Gives the verdict on the path alone. A text document that passes has the motive ninguno,
// although clase_de_juego refuses it after reading its bytes.
Motivo motivo_no_es_juego(std::string_view texto) { return examinar(texto, es_exe(texto)).motivo; }

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposOpcion{
    campo<&Opcion::texto>("texto", requerido),
    campo<&Opcion::activa>("activa", requerido),
};

constexpr std::array kCamposCpu{
    campo<&Cpu::prioridad>("prioridad"),
    campo<&Cpu::hilos>("hilos"),
};

constexpr std::array kCamposArchivo{
    campo<&Archivo::juegos>("juegos"),
    campo<&Archivo::cpu>("cpu"),
};

}  // namespace

void to_json(Json& j, const Opcion& o) { nucleo::json::escribir_campos(j, o, kCamposOpcion); }

void from_json(const Json& j, Opcion& o) {
    Opcion r;
    nucleo::json::leer_campos(j, r, kCamposOpcion);
    o = std::move(r);
}

void to_json(Json& j, const Cpu& c) { nucleo::json::escribir_campos(j, c, kCamposCpu); }

void from_json(const Json& j, Cpu& c) {
    Cpu r;
    nucleo::json::leer_campos(j, r, kCamposCpu);
    c = std::move(r);
}

void to_json(Json& j, const Archivo& a) { nucleo::json::escribir_campos(j, a, kCamposArchivo); }

void from_json(const Json& j, Archivo& a) {
    // Checked first so that an array or a bare value is refused with a message naming the file.
    if (!j.is_object()) throw nucleo::json::ErrorJson("opciones_lanzar.json is not an object");
    Archivo r;
    nucleo::json::leer_campos(j, r, kCamposArchivo);
    a = std::move(r);
}

Archivo leer(const std::optional<fs::path>& carpeta_datos) {
    if (!carpeta_datos) return {};
    return nucleo::cargar_registro<Archivo>(*carpeta_datos / kArchivo).valor;
}

nucleo::Resultado<void> guardar(const fs::path& carpeta_datos, const Archivo& a) {
    std::error_code ec;
    // A failure here is not reported by itself; it shows in the result of the write that follows.
    fs::create_directories(carpeta_datos, ec);
    return nucleo::guardar_registro(carpeta_datos / kArchivo, a, nucleo::json::Formato::compacto);
}

std::vector<Opcion> limpiar_opciones(const std::vector<Opcion>& opciones) {
    std::vector<Opcion> r;
    for (const auto& o : opciones) {
        // Counts the options kept, so blank ones do not use up the 20. Trimming comes before the
        // cut to 200, so leading spaces do not take room either.
        if (r.size() >= 20) break;
        auto texto = nucleo::utf8::primeros(nucleo::texto::recortar(o.texto), 200);
        if (texto.empty()) continue;
        r.push_back({std::move(texto), o.activa});
    }
    return r;
}

// Keeps valid processor numbers, sorted and without repeats: with 8 processors, {3, 9, 1, 3}
// becomes {1, 3}.
std::vector<std::uint32_t> limpiar_hilos(std::vector<std::uint32_t> hilos, std::uint32_t procesadores) {
    std::erase_if(hilos, [&](std::uint32_t h) { return h >= procesadores; });
    std::sort(hilos.begin(), hilos.end());
    hilos.erase(std::unique(hilos.begin(), hilos.end()), hilos.end());
    // Naming every processor is stored as naming none. The size proves it only because repeats and
    // numbers out of range are already gone.
    if (hilos.size() == procesadores) hilos.clear();
    return hilos;
}

std::string limpiar_prioridad(const std::string& p) {
    for (const char* n : {"alta", "sobre_normal", "normal", "bajo_normal", "baja"})
        if (p == n) return p;
    // Unknown names become empty text. The match is exact, capitals included.
    return "";
}

std::vector<std::string> argumentos_extra(const Archivo& a, std::string_view id) {
    std::vector<std::string> r;
    auto it = a.juegos.find(std::string(id));
    if (it == a.juegos.end()) return r;
    for (const auto& o : it->second) {
        if (!o.activa) continue;
        // Each option is split by itself, so an unclosed quote cannot swallow the next one. Active
        // "-w 800" and "-nolog" give -w, 800, -nolog, in the stored order.
        for (auto& x : partir_argumentos(o.texto)) r.push_back(std::move(x));
    }
    return r;
}

}  // namespace opciones_lanzar
