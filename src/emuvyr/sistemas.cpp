/*
 * Tells which system a file belongs to, from its extension, the names of the folders around it
 * and, where those are not enough, its content. detectar_sistema drops unknown extensions first,
 * then asks for the folder hint, then takes the branch of the extension, each with its own rule on
 * whether hint or content wins. Content checks go through a cache in Estado, keyed by path and
 * valid while size and date stay the same. Load that cache before saving it, since a save writes
 * just the entries in memory. Returned ids are views into the constant table, so they never
 * dangle.
 */
#include "emuvyr/sistemas.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "emuvyr/discos.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/nombres.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr {

namespace {

using sv = std::string_view;

// Extensions are lower-case and have no dot, because extension_de delivers them that way; an entry
// written otherwise would never match.
constexpr sv kNes[] = {"nes", "fds", "unf"}, kNesN[] = {"mesen", "nestopia", "fceumm"};
constexpr sv kSnes[] = {"sfc", "smc"}, kSnesN[] = {"snes9x", "bsnes"};
constexpr sv kN64[] = {"n64", "z64", "v64"}, kN64N[] = {"mupen64plus_next", "parallel_n64"};
constexpr sv kGb[] = {"gb"}, kGbc[] = {"gbc"}, kGbN[] = {"gambatte", "sameboy", "mgba"};
constexpr sv kGba[] = {"gba"}, kGbaN[] = {"mgba", "vba_next"};
constexpr sv kNds[] = {"nds"}, kNdsN[] = {"melonds", "desmume"};
constexpr sv k3ds[] = {"3ds", "cci", "cxi"}, k3dsN[] = {"citra"};
constexpr sv kGc[] = {"gcm", "rvz", "wbfs", "ciso", "gcz"}, kGcN[] = {"dolphin"};
constexpr sv kWiiu[] = {"wux", "wua", "rpx"};
constexpr sv kSwitch[] = {"nsp", "xci"};
constexpr sv kPs1[] = {"cue", "pbp", "m3u"}, kPs1N[] = {"swanstation", "mednafen_psx_hw", "mednafen_psx", "pcsx_rearmed"};
constexpr sv kPs2N[] = {"pcsx2"};
constexpr sv kPsp[] = {"cso"}, kPspN[] = {"ppsspp"};
constexpr sv kMd[] = {"md", "gen", "smd"}, kSegaN[] = {"genesis_plus_gx", "picodrive"};
constexpr sv kSms[] = {"sms"};
constexpr sv kGg[] = {"gg"}, kGgN[] = {"genesis_plus_gx"};

// Each extension belongs to a single row, so por_extension has one possible answer. PlayStation 2
// has none of its own and is told by content or folder.
const Sistema kSistemas[] = {
    {"nes", "NES", kNes, kNesN},
    {"snes", "Super Nintendo", kSnes, kSnesN},
    {"n64", "Nintendo 64", kN64, kN64N},
    {"gb", "Game Boy", kGb, kGbN},
    {"gbc", "Game Boy Color", kGbc, kGbN},
    {"gba", "Game Boy Advance", kGba, kGbaN},
    {"nds", "Nintendo DS", kNds, kNdsN},
    {"3ds", "Nintendo 3DS", k3ds, k3dsN},
    {"gc_wii", "GameCube / Wii", kGc, kGcN},
    {"wiiu", "Wii U", kWiiu, {}},
    {"switch", "Nintendo Switch", kSwitch, {}},
    {"ps1", "PlayStation", kPs1, kPs1N},
    {"ps2", "PlayStation 2", {}, kPs2N},
    {"psp", "PSP", kPsp, kPspN},
    {"megadrive", "Mega Drive", kMd, kSegaN},
    {"mastersystem", "Master System", kSms, kSegaN},
    {"gamegear", "Game Gear", kGg, kGgN},
};

// These name no system by themselves, so they are absent from the table above and detectar_sistema
// has a branch for each.
constexpr sv kCompartidas[] = {"iso", "chd", "bin", "zip", "7z"};

// Extensions that other kinds of file use too (Markdown texts, 3D Studio models): such a file is a
// game only inside a folder of its system, or when its header carries the system's mark.
struct Ajena {
    sv extension;
    sv sistema;
    std::size_t desde;  // where the mark may begin, at most `holgura` bytes further
    std::size_t holgura;
    sv marca;
};
constexpr Ajena kAjenas[] = {
    {"md", "megadrive", 0x100, 1, "SEGA"},  // "SEGA MEGA DRIVE", "SEGA GENESIS", " SEGA …"
    {"3ds", "3ds", 0x100, 0, "NCSD"},
};
// Systems accepted from inside a .zip or .7z; a packed disc image such as .rvz is not a game here.
constexpr sv kDeArchivo[] = {"nes", "snes", "n64", "gb", "gbc", "gba", "nds", "megadrive", "mastersystem", "gamegear"};

struct Pista {
    sv sistema;
    std::initializer_list<sv> nombres;
};
// Names are compared whole against a folder name reduced to lower-case letters and digits: "Game
// Boy Color" becomes "gameboycolor" and gives gbc, while "GBA Roms" becomes "gbaroms" and gives
// nothing.
const Pista kPistas[] = {
    {"nes", {"nes", "famicom", "nintendo"}},
    {"snes", {"snes", "superfami", "superfamicom", "supernintendo"}},
    {"n64", {"n64", "nintendo64"}},
    {"gb", {"gb", "gameboy"}},
    {"gbc", {"gbc", "gameboycolor"}},
    {"gba", {"gba", "gameboyadvance"}},
    {"nds", {"ds", "nds", "nintendods"}},
    {"3ds", {"3ds", "n3ds", "nintendo3ds"}},
    {"gc_wii", {"gc", "ngc", "wii", "gamecube", "nintendowii", "gamecubewii"}},
    {"wiiu", {"wiiu"}},
    {"switch", {"switch", "nintendoswitch"}},
    {"ps1", {"ps1", "psx", "psone", "playstation", "playstation1"}},
    {"ps2", {"ps2", "playstation2"}},
    {"psp", {"psp", "playstationportable"}},
    {"megadrive", {"md", "genesis", "megadrive", "segagenesis", "segamegadrive"}},
    {"mastersystem", {"sms", "mastersystem", "segamastersystem"}},
    {"gamegear", {"gg", "gamegear", "segagamegear"}},
};

template <class C>
bool contiene(const C& lista, sv x) {
    return std::find(std::begin(lista), std::end(lista), x) != std::end(lista);
}

const Sistema* por_extension(sv ext) {
    for (const auto& s : kSistemas)
        if (contiene(s.extensiones, ext)) return &s;
    return nullptr;
}

// Turns a cached string into the table's own id, which stays valid after the string is gone. A
// string that is no known id, as a cache file might hold, gives nothing.
std::optional<sv> id_estatico(const std::optional<std::string>& dato) {
    if (!dato) return std::nullopt;
    if (const auto* s = sistema_por_id(*dato)) return s->id;
    return std::nullopt;
}

std::string extension_de(const fs::path& ruta) {
    std::string e = ruta.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return nucleo::texto::minusculas(e);
}

std::optional<sv> pista_sin_memoria(const fs::path& ruta, const fs::path& raiz);

// A walk asks this for every file of a folder in turn, and the answer depends on the folder and
// the root alone: the last answer is kept for the next file of the same folder.
std::optional<sv> pista_de_carpeta(const fs::path& ruta, const fs::path& raiz) {
    struct Ultima {
        std::string carpeta, raiz;
        std::optional<sv> pista;
        bool hay = false;
    };
    // One per thread, so no lock is needed. A folder without a hint is remembered too; `hay` tells
    // that from having no answer yet.
    thread_local Ultima ultima;
    const std::string& texto = ruta.native();
    const auto corte = texto.rfind('/');
    // The slash is kept for a file directly under "/", so that its folder is "/" and not the empty
    // text of a path without any folder.
    const std::string_view carpeta =
        corte == std::string::npos ? std::string_view() : std::string_view(texto).substr(0, corte == 0 ? 1 : corte);
    if (ultima.hay && ultima.carpeta == carpeta && ultima.raiz == raiz.native()) return ultima.pista;
    ultima.pista = pista_sin_memoria(ruta, raiz);
    ultima.carpeta.assign(carpeta);
    ultima.raiz = raiz.native();
    ultima.hay = true;
    return ultima.pista;
}

std::optional<sv> pista_sin_memoria(const fs::path& ruta, const fs::path& raiz) {
    fs::path raiz_n = raiz.lexically_normal();
    // A trailing slash survives normalising: "/roms/" has no file name, and its parent_path is
    // "/roms". The root "/" has no relative part and is left alone.
    if (!raiz_n.has_filename() && raiz_n.has_relative_path()) raiz_n = raiz_n.parent_path();
    fs::path carpeta = ruta.parent_path();
    // Tries the file's folder and the two above it, nearest first. With root /roms,
    // /roms/psx/Game/Disc 1/a.cue tries "disc1", "game" and "psx", and gives ps1.
    for (int paso = 0; paso < 3; ++paso) {
        fs::path c = carpeta.lexically_normal();
        if (!c.has_filename() && c.has_relative_path()) c = c.parent_path();
        // Inside the root by whole components, and not the root itself.
        const fs::path rel = c.lexically_relative(raiz_n);
        // Empty means the two paths cannot be related, "." is the root itself and ".." lies
        // outside it. The root's own name therefore gives no hint.
        if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
        std::string normal;
        for (char ch : nucleo::texto::minusculas(c.filename().string()))
            if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) normal += ch;
        for (const auto& p : kPistas)
            if (contiene(p.nombres, normal)) return p.sistema;
        carpeta = c.parent_path();
    }
    return std::nullopt;
}

// The content check through the cache: nothing outside when the file's size and time cannot be
// read; inside, the check's answer (null when it told nothing).
template <class F>
std::optional<std::optional<std::string>> con_cache(Estado& e, const fs::path& ruta, F&& comprobar) {
    const auto tf = partidas::tamano_y_fecha_propios(ruta);
    if (!tf) return std::nullopt;
    const std::string clave = nucleo::texto::minusculas(ruta.string());
    auto& c = e.deteccion;
    {
        std::lock_guard g(c.m);
        if (auto it = c.mapa.find(clave); it != c.mapa.end()) {
            const Vista& v = it->second;
            // A null answer is returned as well, so an unrecognised file is not opened again until
            // it changes. A record with another `v` is treated as absent.
            if (v.v == 1 && v.bytes == tf->bytes && v.fecha == tf->fecha) return v.dato;
        }
    }
    // Runs without the lock, so a slow read does not hold up other threads. Two threads may check
    // the same file at once; the later one overwrites the entry.
    std::optional<std::string> dato = comprobar();
    std::lock_guard g(c.m);
    c.mapa[clave] = Vista{tf->bytes, tf->fecha, dato, 1};
    c.cambiada = true;
    return dato;
}

std::optional<std::string> sondear(std::unique_ptr<discos::Imagen> im, bool cd) {
    if (!im) return std::nullopt;
    auto s = discos::sistema_de_disco(*im, cd);
    if (!s) return std::nullopt;
    return std::string(*s);
}

std::optional<std::string> pbp_sin_cache(const fs::path& ruta) {
    auto f = discos::fuente_de_archivo(ruta);
    if (!f) return std::nullopt;
    const auto c = discos::leer_en(*f, 0, 40);
    static constexpr std::uint8_t kMagia[4] = {0, 'P', 'B', 'P'};
    if (c.size() < 40 || std::memcmp(c.data(), kMagia, 4) != 0) return std::nullopt;
    // A little-endian offset: bytes 00 00 02 00 give 0x20000. The last byte is cast before its
    // shift so that a value of 0x80 or more does not land in an int's sign bit.
    const std::uint32_t psar = c[36] | c[37] << 8 | c[38] << 16 | static_cast<std::uint32_t>(c[39]) << 24;
    const auto d = discos::leer_en(*f, psar, 16);
    const auto empieza = [&](const char* t) {
        const std::size_t n = std::strlen(t);
        return d.size() >= n && std::memcmp(d.data(), t, n) == 0;
    };
    // Once the header is valid there is always an answer: psp unless the block begins with one of
    // the two PlayStation marks. A block cut short also gives psp, as `empieza` checks the length
    // first.
    return std::string(empieza("PSISOIMG") || empieza("PSTITLEIMG") ? "ps1" : "psp");
}

bool es_una(std::optional<sv> s, std::initializer_list<sv> ids) { return s && contiene(ids, *s); }

const Ajena* ajena(sv ext) {
    for (const auto& a : kAjenas)
        if (a.extension == ext) return &a;
    return nullptr;
}

std::optional<std::string> marca_sin_cache(const fs::path& ruta, const Ajena& a) {
    auto f = discos::fuente_de_archivo(ruta);
    if (!f) return std::nullopt;
    // For "md" this reads 5 bytes from 0x100 and tries the mark at 0 and at 1, so "SEGA" and "
    // SEGA" both match. A file that ends earlier fails the size test in the loop.
    const auto c = discos::leer_en(*f, a.desde, a.holgura + a.marca.size());
    for (std::size_t i = 0; i <= a.holgura && i + a.marca.size() <= c.size(); ++i)
        if (std::memcmp(c.data() + i, a.marca.data(), a.marca.size()) == 0) return std::string(a.sistema);
    return std::nullopt;
}

}  // namespace

std::span<const Sistema> sistemas() { return kSistemas; }

const Sistema* sistema_por_id(sv id) {
    for (const auto& s : kSistemas)
        if (s.id == id) return &s;
    return nullptr;
}

// gb and gbc stand in for each other, so a .gb file in a Game Boy Color folder is taken as gbc.
bool pista_encaja(sv pista, sv extension) {
    if (const auto* s = sistema_por_id(pista); s && contiene(s->extensiones, extension)) return true;
    const auto gb = [](sv x) { return x == "gb" || x == "gbc"; };
    return gb(pista) && gb(extension);
}

std::optional<sv> sistema_de_pbp(Estado& e, const fs::path& ruta) {
    auto r = con_cache(e, ruta, [&] { return pbp_sin_cache(ruta); });
    return r ? id_estatico(*r) : std::nullopt;
}

std::optional<sv> detectar_sistema(Estado& est, const fs::path& ruta, const fs::path& raiz) {
    if (!ruta.has_extension()) return std::nullopt;
    const std::string ext = extension_de(ruta);
    // Rejects by name alone, before any folder hint is worked out or file opened.
    if (!contiene(kCompartidas, ext) && !por_extension(ext)) return std::nullopt;
    const std::optional<sv> pista = pista_de_carpeta(ruta, raiz);

    if (ext == "bin") return std::nullopt;  // reached through its .cue only
    if (ext == "iso") {
        auto r = con_cache(est, ruta, [&] { return sondear(discos::imagen_plana(discos::fuente_de_archivo(ruta)), false); });
        // Content beats the folder for .iso; the hint serves when the file cannot be checked or
        // its content told nothing.
        if (!r) return pista;
        if (auto s = id_estatico(*r)) return s;
        return pista;
    }
    if (ext == "chd") {
        // Here the folder wins, which spares opening the image. Under any other hint the content
        // alone decides, with no return to the hint.
        if (es_una(pista, {"ps1", "ps2", "psp"})) return pista;
        auto r = con_cache(est, ruta, [&] { return sondear(discos::imagen_chd(discos::fuente_de_archivo(ruta)), false); });
        return r ? id_estatico(*r) : std::nullopt;
    }
    if (ext == "cso") {
        auto r = con_cache(est, ruta, [&] { return sondear(discos::imagen_cso(discos::fuente_de_archivo(ruta)), false); });
        if (r) {
            auto s = id_estatico(*r);
            if (es_una(s, {"psp", "ps2"})) return s;
        }
        // A .cso always gets a system: ps2 when the folder says so, otherwise psp, also when there
        // is no hint, as an empty optional equals no value.
        return pista == sv("ps2") ? sv("ps2") : sv("psp");
    }
    if (ext == "cue" || ext == "m3u") {
        const bool pista_ps = es_una(pista, {"ps1", "ps2"});
        auto r = con_cache(est, ruta, [&]() -> std::optional<std::string> {
            const auto datos = partidas::archivo_de_datos(ruta);
            if (!datos) return std::nullopt;
            const std::string e = extension_de(*datos);
            // If following the list leads back to itself or to another list, there is no image to
            // open, and that null answer is cached.
            if (*datos == ruta || e == "cue" || e == "m3u") return std::nullopt;
            return sondear(discos::abrir_imagen(*datos), true);
        });
        if (r) {
            auto s = id_estatico(*r);
            if (es_una(s, {"ps1", "ps2"})) return s;
        }
        // Without a PlayStation folder or content, a .cue or .m3u is not a game: the table's ps1
        // entry for these extensions is not used as a fallback.
        return pista_ps ? pista : std::nullopt;
    }
    if (ext == "pbp") {
        if (auto s = sistema_de_pbp(est, ruta)) return s;
        return es_una(pista, {"ps1", "psp"}) ? pista : std::nullopt;
    }
    if (ext == "zip" || ext == "7z") {
        auto r = con_cache(est, ruta, [&]() -> std::optional<std::string> {
            auto unico = nombres::leer_de_archivo(ruta);
            if (!unico) return std::nullopt;
            // What is cached here is the extension of the packed file, not a system id, so
            // id_estatico must not be applied to it. The folder hint is applied afresh on each
            // call.
            return extension_de(fs::path(unico->nombre));
        });
        if (!r || !*r) return std::nullopt;
        const std::string& interna = **r;
        const Sistema* primero = nullptr;
        for (const auto& s : kSistemas)
            if (contiene(kDeArchivo, s.id) && contiene(s.extensiones, interna)) {
                primero = &s;
                break;
            }
        if (!primero) return std::nullopt;
        if (pista && pista_encaja(*pista, interna)) return pista;
        // Never null: the loop above has just found a system with this extension.
        return por_extension(interna)->id;
    }
    // Must come before the plain extension lookup below, which would take any .md text for a Mega
    // Drive game. In a folder of its system the file is accepted unread.
    if (const auto* a = ajena(ext)) {
        if (pista == a->sistema) return pista;
        auto r = con_cache(est, ruta, [&] { return marca_sin_cache(ruta, *a); });
        return r ? id_estatico(*r) : std::nullopt;
    }
    if (pista && pista_encaja(*pista, ext)) return pista;
    if (const auto* s = por_extension(ext)) return s->id;
    return std::nullopt;
}

std::optional<fs::path> ruta_consolas() { return nucleo::ruta_datos(kArchivoConsolas); }

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

// `dato` may be left out of an object, never out of the array form.
constexpr std::array kCamposVista{
    campo<&Vista::bytes>("bytes", requerido),
    campo<&Vista::fecha>("fecha", requerido),
    campo<&Vista::dato>("dato"),
    campo<&Vista::v>("v", requerido),
};

}  // namespace

void to_json(Json& j, const Vista& v) { nucleo::json::escribir_campos(j, v, kCamposVista); }

// Uses the same field table as to_json, so a field added there is both written and read.
void from_json(const Json& j, Vista& v) { nucleo::json::leer_campos(j, v, kCamposVista); }

namespace movidos {

void leer_cache(Estado& e) {
    auto& c = e.deteccion;
    std::lock_guard g(c.m);
    if (c.cargada) return;
    // Set before the file is read, so a missing path or file is not tried again. The lock is held
    // throughout, and detection waits for the load.
    c.cargada = true;
    const auto ruta = ruta_consolas();
    if (!ruta) return;
    auto leido = nucleo::cargar_registro<std::map<std::string, Vista>>(*ruta);
    // Entries the detection made before the load are newer than the file's.
    for (auto& [clave, v] : leido.valor) c.mapa.emplace(clave, std::move(v));
}

void guardar_cache(Estado& e) {
    auto& c = e.deteccion;
    // Held until the file is written: an entry added in between would miss the file and then lose
    // its mark when `cambiada` is cleared.
    std::lock_guard g(c.m);
    if (!c.cambiada) return;
    const auto ruta = ruta_consolas();
    if (!ruta) return;
    Json j = Json::object();
    for (const auto& [clave, v] : c.mapa) nucleo::json::anadir_nueva(j, clave, Json(v));
    // On failure `cambiada` stays set, so the next call tries again.
    if (auto r = nucleo::guardar_json(*ruta, j, nucleo::json::Formato::compacto); !r) {
        nucleo::diag("emuvyr", "{} sin guardar: {}", kArchivoConsolas, r.mensaje());
        return;
    }
    c.cambiada = false;
}

}  // namespace movidos

// Returns a copy taken under the lock, which the caller can read while detection goes on.
std::map<std::string, Vista> cache_deteccion(Estado& e) {
    auto& c = e.deteccion;
    std::lock_guard g(c.m);
    return c.mapa;
}

}  // namespace emuvyr
