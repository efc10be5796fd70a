/*
 * Reduces a file or folder name to a shape by cutting it into ever smaller pieces. The name loses
 * its extension, the stem is split into words and separators, each word into digits and letters,
 * and letters that are not known whole are tried again as camel-case parts. One refused piece
 * makes the whole stem "*", while the extension is judged apart. The caller first gathers the
 * game's own words and passes them in the context; the only state kept between calls is the fixed
 * vocabulary set.
 */
#include "contribuir/contenido/contenido.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace contribuir_contenido {

namespace {

// Save vocabulary and the usual words of game folders; membership only.
constexpr std::string_view kPalabras[] = {
    "save", "saves", "saved", "savegame", "savegames", "savedata", "savefile", "savefiles", "slot", "slots",
    "autosave", "autosaves", "quicksave", "quick", "auto", "manual", "checkpoint", "checkpoints", "backup",
    "backups", "bak", "old", "new", "temp", "tmp", "profile", "profiles", "player", "players", "playerprefs",
    "prefs", "pref", "preferences", "user", "users", "userdata", "account", "accounts", "local", "global",
    "shared", "common", "default", "defaults", "config", "configs", "configuration", "cfg", "settings",
    "setting", "options", "option", "input", "inputs", "keybinds", "keybindings", "bindings", "binding",
    "keys", "key", "controls", "control", "controller", "gamepad", "graphics", "video", "audio", "sound",
    "display", "engine", "game", "games", "gameusersettings", "scalability", "hardware", "system", "windows",
    "windowsnoeditor", "wingdk", "linux", "steam", "epic", "gog", "unity", "unreal", "data", "datas", "file",
    "files", "info", "meta", "metadata", "manifest", "index", "state", "states", "status", "progress", "stats",
    "statistics", "achievements", "achievement", "trophies", "unlocks", "unlock", "inventory", "world",
    "worlds", "level", "levels", "map", "maps", "region", "regions", "chunk", "chunks", "area", "zone",
    "character", "characters", "char", "hero", "heroes", "team", "party", "campaign", "story", "career",
    "season", "mission", "missions", "quest", "quests", "run", "runs", "replay", "replays", "ghost", "ghosts",
    "photo", "photos", "screenshot", "screenshots", "picture", "pictures", "thumbnail", "thumbnails", "thumb",
    "thumbs", "icon", "icons", "image", "images", "preview", "previews", "log", "logs", "logging", "crash",
    "crashes", "crashdump", "crashdumps", "crashreport", "crashreports", "dump", "dumps", "minidump", "report",
    "reports", "error", "errors", "debug", "trace", "output", "console", "cache", "caches", "cached",
    "gpucache", "codecache", "shadercache", "shader", "shaders", "pipeline", "pipelines", "pso", "dxcache",
    "glcache", "vkcache", "compiled", "webcache", "cef", "browser", "chromium", "cookies", "storage",
    "indexeddb", "leveldb", "session", "sessions", "network", "net", "http", "web", "blob", "launcher",
    "updater", "update", "updates", "patch", "patches", "version", "versions", "install", "installer",
    "download", "downloads", "analytics", "telemetry", "sentry", "metrics", "events", "mod", "mods", "modding",
    "plugin", "plugins", "addon", "addons", "workshop", "content", "custom", "maps", "assets", "resources",
    "packs", "pack", "bundles", "bundle", "dlc", "language", "languages", "locale", "lang", "text", "texts",
    "font", "fonts", "music", "voice", "chat", "friends", "cloud", "sync", "remote", "online", "offline",
    "multiplayer", "singleplayer", "server", "servers", "client", "lobby", "match", "matches", "history",
    "recent", "last", "current", "main", "primary", "secondary", "persistent", "persistentdata", "app",
    "application", "program", "launch", "startup", "boot", "settings", "lock", "pid", "journal", "wal", "db",
    "database", "sqlite", "registry", "machine", "device", "devices", "monitor", "benchmark", "editor",
    "build", "binaries", "win", "win64", "dx", "dx11", "dx12", "vulkan", "opengl", "nvidia", "amd", "intel",
    "my", "documents", "appdata", "roaming", "locallow", "programs", "studio", "studios", "entertainment",
    "interactive", "software", "team", "productions", "media", "test", "tests", "sample", "example", "slot",
    "file", "part", "parts", "list", "lists", "table", "tables", "entry", "entries", "item", "items",
    "options", "general", "advanced", "basic", "night", "day", "easy", "normal", "hard"
};

const std::unordered_set<std::string_view>& palabras() {
    // Built on the first call. The views point into the constant array, so they stay valid, and
    // words the list repeats, such as "slot" and "team", simply collapse.
    static const std::unordered_set<std::string_view> conjunto(std::begin(kPalabras), std::end(kPalabras));
    return conjunto;
}

// Neither "#" nor "*" is here, so a name that holds one in its stem is refused, and those signs in
// a shape can only come from the reduction.
constexpr std::string_view kSeparadores = "-_. ()[]+~";
constexpr std::size_t kMaximoExtension = 12;
constexpr std::size_t kMaximoSeparadores = 3;  // bytes

bool digito_ascii(char32_t c) { return c >= '0' && c <= '9'; }
bool letra_ascii(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool hexadecimal(char32_t c) { return digito_ascii(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// ASCII letters are answered without asking ICU; letters of other scripts count too.
bool alfabetico(char32_t c) { return letra_ascii(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool numerico(char32_t c) {
    const auto tipo = u_charType(static_cast<UChar32>(c));
    return tipo == U_DECIMAL_DIGIT_NUMBER || tipo == U_LETTER_NUMBER || tipo == U_OTHER_NUMBER;
}
bool de_palabra(char32_t c) { return alfabetico(c) || numerico(c); }
bool mayuscula(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE));
}
bool minuscula(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE));
}

// Maximal runs of characters that agree on `clase`, as UTF-8 pieces of the text.
template <class Clase>
std::vector<std::pair<std::string, bool>> tramos(std::u32string_view t, Clase clase) {
    // A new piece starts whenever the answer of `clase` changes, so neighbours always differ in
    // their flag: "ab12c" split by digits gives "ab" false, "12" true, "c" false. Empty text gives
    // no pieces.
    std::vector<std::pair<std::string, bool>> r;
    for (char32_t c : t) {
        const bool es = clase(c);
        if (r.empty() || r.back().second != es) r.emplace_back(std::string(), es);
        nucleo::utf8::agregar(r.back().first, c);
    }
    return r;
}

std::string token_extension(std::string_view ext) {
    // An empty extension, as in "save.", or one longer than 12 bytes says nothing usable.
    if (ext.empty() || ext.size() > kMaximoExtension) return "*";
    if (!std::all_of(ext.begin(), ext.end(), [](char c) { return letra_ascii(static_cast<unsigned char>(c)) || digito_ascii(static_cast<unsigned char>(c)); }))
        return "*";
    // Up to three digits stay, so "mp3" is kept as it is; with four, as in "bak1234", the
    // extension may be a number or an identifier and becomes "#".
    if (std::count_if(ext.begin(), ext.end(), [](char c) { return c >= '0' && c <= '9'; }) > 3) return "#";
    return nucleo::texto::minusculas_ascii(ext);
}

// A word of the stem, or nothing when it may not be shown.
std::optional<std::string> forma_palabra(const std::string& palabra, const ContextoPalabras& contexto) {
    const std::u32string p = nucleo::utf8::a_u32(palabra);
    // Four bytes or more, all hexadecimal with at least one digit, are taken for an identifier:
    // "a1b2" and "2024" become "#". The digit is required so that words like "face" go on to the
    // vocabulary check.
    if (palabra.size() > 3 && std::all_of(p.begin(), p.end(), hexadecimal) && std::any_of(p.begin(), p.end(), digito_ascii))
        return "#";
    std::string forma;
    for (const auto& [trozo, cifras] : tramos(p, digito_ascii)) {
        if (cifras) {
            forma += '#';
            continue;
        }
        const std::u32string t = nucleo::utf8::a_u32(trozo);
        // A piece without ASCII digits may still hold other numeric characters, such as "²", which
        // are not letters: the word is refused.
        if (!std::all_of(t.begin(), t.end(), alfabetico)) return std::nullopt;
        // The whole piece is tried first, then its parts, all of which must pass: "SaveSlot" is
        // not in the vocabulary but "Save" and "Slot" are.
        if (!palabra_permitida(contexto, trozo)) {
            const auto partes = partir_palabra(trozo);
            if (!std::all_of(partes.begin(), partes.end(), [&](const std::string& x) { return palabra_permitida(contexto, x); }))
                return std::nullopt;
        }
        // The original capitals are kept; only the checks work in lower case.
        forma += trozo;
    }
    return forma;
}

void plegar(std::string& forma, std::string_view patron) {
    // Searching again from the start folds chains: "#-#-#" becomes "#-#" and then "#". Each
    // replacement shortens the text by two, so the loop ends.
    for (auto i = forma.find(patron); i != std::string::npos; i = forma.find(patron)) forma.replace(i, patron.size(), "#");
}

}  // namespace

bool palabra_permitida(const ContextoPalabras& contexto, std::string_view palabra) {
    const std::string p = nucleo::texto::minusculas(palabra);
    // The user's name and store id are refused before any rule that accepts, so a user called
    // "player" does not pass through the vocabulary, nor a two-letter name through the length
    // rule.
    if (p == contexto.usuario) return false;
    if (!contexto.id_tienda.empty() && p == contexto.id_tienda) return false;
    // Counted in bytes: two ASCII letters, or one letter that takes two bytes in UTF-8.
    if (p.size() <= 2) return true;
    if (palabras().count(p)) return true;
    return std::find(contexto.extra.begin(), contexto.extra.end(), p) != contexto.extra.end();
}

std::vector<std::string> partir_palabra(std::string_view palabra) {
    const std::u32string p = nucleo::utf8::a_u32(palabra);
    std::vector<std::string> partes;
    std::string actual;
    for (std::size_t k = 0; k < p.size(); ++k) {
        // A capital starts a new part after a small letter, or when it ends a run of capitals and
        // a small letter follows. In "SaveHUDData" the cuts fall before "H" and before the second
        // "D", giving "Save", "HUD" and "Data".
        const bool corta = k > 0 && mayuscula(p[k]) &&
                           (minuscula(p[k - 1]) || (mayuscula(p[k - 1]) && k + 1 < p.size() && minuscula(p[k + 1])));
        if (corta) partes.push_back(std::exchange(actual, std::string()));
        nucleo::utf8::agregar(actual, p[k]);
    }
    // Empty input gives one empty part, so the result always has an element.
    if (!actual.empty() || partes.empty()) partes.push_back(std::move(actual));
    return partes;
}

std::vector<std::string> palabras_del_juego(std::string_view juego, std::string_view plantilla,
                                            std::string_view usuario_minusculas) {
    std::vector<std::string> r;
    auto anadir = [&](const std::string& t) {
        if (!t.empty() && std::find(r.begin(), r.end(), t) == r.end()) r.push_back(t);
    };
    // The name "StarFarm 2" with the template "<base>/Saves" gives "starfarm", "star", "farm",
    // "base" and "saves"; digits and signs only separate words.
    for (std::string_view texto : {juego, plantilla}) {
        for (const auto& [trozo, palabra] : tramos(nucleo::utf8::a_u32(texto), alfabetico)) {
            if (!palabra) continue;
            anadir(nucleo::texto::minusculas(trozo));
            for (const auto& parte : partir_palabra(trozo)) anadir(nucleo::texto::minusculas(parte));
        }
    }
    // Done last, so the user's name goes whether a whole word or a camel-case part brought it in.
    std::erase(r, std::string(usuario_minusculas));
    return r;
}

// "Save_2024-01-02.sav" is cut at its last dot; the stem becomes "Save_#-#-#", folds to "Save_#",
// and the result is "Save_#.sav".
std::string forma_nombre(std::string_view nombre, bool es_carpeta, const ContextoPalabras& contexto) {
    std::string_view tallo = nombre;
    std::optional<std::string> extension;
    // A leading dot does not start an extension, and a folder never has one: the folder "v1.2"
    // keeps its dot as a separator and gives "v#.#".
    if (auto punto = nombre.rfind('.'); punto != std::string_view::npos && punto > 0 && !es_carpeta) {
        tallo = nombre.substr(0, punto);
        extension = token_extension(nombre.substr(punto + 1));
    }
    std::string forma;
    bool fallo = false;
    for (const auto& [trozo, palabra] : tramos(nucleo::utf8::a_u32(tallo), de_palabra)) {
        if (palabra) {
            auto f = forma_palabra(trozo, contexto);
            if (!f) {
                fallo = true;
                break;
            }
            forma += *f;
            continue;
        }
        // Separators are checked byte by byte against an ASCII list, so a run holding any
        // non-ASCII sign is refused, as is one of more than three bytes.
        if (trozo.size() > kMaximoSeparadores ||
            !std::all_of(trozo.begin(), trozo.end(), [](char c) { return kSeparadores.find(c) != std::string_view::npos; })) {
            fallo = true;
            break;
        }
        forma += trozo;
    }
    // Folding waits for the whole stem because the numbers and the separator between them are
    // different pieces. Dashes go first, so a date and time like "#-#-#_#-#" becomes "#_#" and
    // then "#".
    plegar(forma, "#-#");
    plegar(forma, "#_#");
    // An empty stem ends here too, which keeps the result from being empty. The extension survives
    // a refused stem, as in "*.sav".
    if (fallo || forma.empty()) forma = "*";
    if (extension) return forma + "." + *extension;
    return forma;
}

}  // namespace contribuir_contenido
