/*
 * Turns a game's name into normalised variants, tests names and folders against fixed tables of
 * generic words, and reads placeholder values out of a list of pairs. Both searches in
 * por_nombre.cpp start from nombre_normalizado and compare its variants with folder or
 * registry-key names put through the same normalizar_nombre, so the two sides must keep one form.
 * The tables are constant; the only state built at run time is a normalised copy of the folder
 * table, made on first use.
 */
#include "savevyr/bd/nombres.hpp"

#include <algorithm>
#include <array>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/bd/reglas.hpp"

namespace savevyr::bd {

namespace {

using bd_vornelle::normalizar_nombre;

constexpr std::array<std::string_view, 30> kNombresGenericos = {
    "game", "games", "client", "project", "myproject", "main", "app", "win64", "win32", "binaries",
    "engine", "content", "shipping", "release", "build", "windows", "windowsnoeditor", "x64", "bin", "data",
    "unity", "unreal", "default", "defaultcompany", "newunityproject", "myproject1", "template", "demo", "test",
    "launcher"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kAbreviaturas = {{
    {"grandtheftauto", "gta"}, {"reddeadredemption", "rdr"}, {"callofduty", "cod"}}};

// Compared directly with normalised names, so a new row must already have that form: appuserdata,
// with no separator.
constexpr std::array<std::string_view, 28> kPalabrasRuido = {
    "content", "live", "saved", "savegames", "saves", "save", "config", "settings", "godot", "appuserdata",
    "unity", "unrealengine", "epicgames", "epicgameslauncher", "steamapps", "common", "mygames", "savedgames",
    "documents", "documentos", "locallow", "roaming", "local", "profiles", "users", "user", "player",
    "nvidiacorporation"};

// Kept in lower case with its spaces and dots because two tests read it: es_carpeta_ruido_exacta
// compares the rows as they stand, es_carpeta_ruido a normalised copy of them.
constexpr std::array<std::string_view, 104> kCarpetasRuido = {
    "microsoft", "windows", "packages", "temp", "tmp", "programs", "cache", "caches", "logs", "crashdumps",
    "d3dscache", "nvidia", "nvidia corporation", "amd", "intel", "google", "mozilla", "bravesoftware",
    "opera software", "discord", "spotify", "obs-studio", "steam", "epicgameslauncher", "unrealengine",
    "unreal engine", "ubisoft game launcher", "ea desktop", "origin", "battle.net", "blizzard entertainment",
    "amazon games", "gog.com", "galaxyclient", "teamspeak 3 client", "ts3client", "code", "npm", "npm-cache", "pip",
    "claude", "anthropic", "wallpaper engine", "connecteddevicesplatform", "comms", "peerdistrepub", "squirreltemp",
    "cef", "crashreportclient", "vornelle kestrun", "vornelle savevyr", "com.vornelle.kestrun", "desktop.ini",
    "overwolf", "medal", "rivatuner", "msi afterburner", "razer", "logitech", "corsair", "steelseries",
    "elevated diagnostics", "lenovo", "asus", "asustek", "hp", "hewlett-packard", "dell", "acer", "msi", "gigabyte",
    "alienware", "samsung", "huawei", "publishers", "realtek", "dolby", "waves", "nahimic", "lghub", "mcafee",
    "norton", "avast software", "avg", "kaspersky", "bitdefender", "malwarebytes", "onedrive", "dropbox", "icloud",
    "google drive", "adobe", "zoom", "whatsapp", "slack", "social club", "launcher", "packagemanagement",
    "d3dcache", "fontcache", "crashreporter", "squirrel", "electron", "virtualstore"};

template <std::size_t N>
bool en(const std::array<std::string_view, N>& t, std::string_view s) {
    return std::find(t.begin(), t.end(), s) != t.end();
}

}  // namespace

std::filesystem::path unir_sin_mayusculas(const std::filesystem::path& base, std::initializer_list<const char*> partes) {
    std::filesystem::path p = base;
    for (const char* c : partes) p /= c;
    return plataforma::archivos::buscar_sin_mayusculas(p);
}

std::size_t largo_caracteres(std::string_view texto) { return nucleo::utf8::caracteres(texto); }

// Suffixes and abbreviations are both tried on the full base, not on each other's results. A base
// of lunarforestgoty gives lunarforest from the suffix and lunarforestgameoftheyear from the
// spelled-out form, next to the base itself.
std::vector<std::string> nombre_normalizado(const biblioteca::Juego& juego) {
    const std::string base = normalizar_nombre(juego.nombre);
    std::vector<std::string> r{base};
    for (auto s : kSufijosEdicion)
        if (base.ends_with(s)) r.push_back(base.substr(0, base.size() - s.size()));
    for (auto [largo, corto] : kAbreviaturas)
        if (base.starts_with(largo)) r.push_back(std::string(corto) + base.substr(largo.size()));
    // The count is fixed before the loop because the loop appends to r; the spelled-out forms it
    // adds are not visited again.
    const std::size_t hasta = r.size();
    for (std::size_t i = 0; i < hasta; ++i) {
        if (r[i].find("goty") == std::string::npos) continue;
        // A copy, since the push_back below may move the vector's storage and leave a reference
        // into r dangling.
        std::string t = r[i];
        // The search resumes 13 characters on, the length of the inserted text, so it goes on
        // behind the replacement.
        for (auto p = t.find("goty"); p != std::string::npos; p = t.find("goty", p + 13)) t.replace(p, 4, "gameoftheyear");
        r.push_back(std::move(t));
    }
    if (juego.tienda == biblioteca::Tienda::rockstar) r.push_back(normalizar_nombre(juego.id_tienda));
    // Also drops the empty text left when the whole name is an edition suffix. The result can
    // therefore be empty, and callers must cope with that.
    std::erase_if(r, [](const std::string& t) { return largo_caracteres(t) < 3; });
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

// Names under three characters, the empty one included, count as generic: they would match too
// many unrelated folders.
bool es_nombre_generico(std::string_view nombre) {
    const std::string n = normalizar_nombre(nombre);
    return largo_caracteres(n) < 3 || en(kNombresGenericos, n);
}

bool es_exe_generico(std::string_view ruta) { return nucleo::identidad::es_exe_generico_unicode(ruta); }

bool es_carpeta_ruido(std::string_view nombre) {
    if (es_nombre_generico(nombre)) return true;
    const std::string n = normalizar_nombre(nombre);
    if (en(kPalabrasRuido, n)) return true;
    // Built once, by the first call that gets past the two tests above; C++ makes the
    // initialisation of a local static thread-safe. Later calls normalise only the name they test,
    // not the whole table.
    static const std::vector<std::string> normalizadas = [] {
        std::vector<std::string> v;
        for (auto c : kCarpetasRuido) v.push_back(normalizar_nombre(c));
        return v;
    }();
    return std::find(normalizadas.begin(), normalizadas.end(), n) != normalizadas.end();
}

bool es_carpeta_ruido_exacta(std::string_view nombre_minusculas) { return en(kCarpetasRuido, nombre_minusculas); }

std::optional<std::string> valor_marcador(const Pares& pares, std::string_view nombre) {
    for (const auto& [m, v] : pares)
        if (m == nombre) return v;
    return std::nullopt;
}

// Merges the two cases valor_marcador keeps apart, a missing pair and an empty value, so a caller
// never gets an empty path to join onto.
std::optional<std::filesystem::path> ruta_de_marcador(const MarcadoresRuta& marcadores, std::string_view nombre) {
    auto v = valor_marcador(marcadores.pares, nombre);
    if (!v || v->empty()) return std::nullopt;
    return std::filesystem::path(*v);
}

}  // namespace savevyr::bd
