/*
 * Works out, for one game and its emulator, which files are the game's own saves, which cards it
 * shares with others, where a restore may write, and which of its files are save states.
 * rutas_partida picks a rule by the emulator's id; the rule reads that emulator's settings,
 * identifies the game by serial, disc header, title id or file name, and appends to one
 * RutasPartida. The lists are then sorted and made unique, stripped of protected places, and
 * cleared of own files that are also shared. The states are picked last, from the own files that
 * remain.
 */
#include "emuvyr/partidas/rutas.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/discos.hpp"
#include "emuvyr/partidas/datos.hpp"
#include "emuvyr/partidas/lectura.hpp"
#include "emuvyr/identificadores.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/seguro.hpp"

namespace emuvyr::partidas {

namespace seguro = savevyr::seguro;

namespace {

bool empieza(std::string_view s, std::string_view p) { return s.starts_with(p); }
bool acaba(std::string_view s, std::string_view p) { return s.ends_with(p); }
// True for empty text as well, so callers that need at least one digit check the length
// themselves.
bool cifras(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The key by which paths are compared here. Being lower-cased, it makes two paths that differ only
// in case count as the same one.
std::string clave(const fs::path& p) { return en_minusculas(p.string()); }

// Letters and digits of any script, lower-cased: how a card named after a title is matched.
std::string solo_letras_y_cifras(std::string_view texto) {
    std::u32string r;
    for (char32_t c : nucleo::utf8::a_u32(texto)) {
        const auto u = static_cast<UChar32>(c);
        // The mask takes in every Unicode number category, not just decimal digits. Spaces and
        // punctuation drop out: "Crash Bandicoot 2" and "crash_bandicoot-2" both become
        // "crashbandicoot2".
        if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(u) & U_GC_N_MASK) != 0) r.push_back(c);
    }
    return nucleo::texto::minusculas(nucleo::utf8::a_utf8(r));
}

void anadir(std::vector<fs::path>& a, std::vector<fs::path> b) { a.insert(a.end(), b.begin(), b.end()); }

// What a rule needs to know about the game, filled by rutas_partida. The ids pointer is borrowed
// from its caller and must be set before a rule runs, because the serial lookups dereference it.
struct Juego {
    fs::path archivo;    // the game file
    fs::path contenido;  // the folder that holds it
    fs::path exe;        // the emulator's program
    fs::path emulador;   // the emulator folder
    std::string nombre;
    CacheIdentificadores* ids = nullptr;  // the serials read before
};

// Looks at both memory card slots, then at the save states. Without a serial no file can be tied
// to the game, so cards are reported as shared and states are not searched.
void regla_pcsx2(const Juego& j, RutasPartida& r) {
    const fs::path datos = carpeta_pcsx2(j.exe);
    const std::string ini = leer_ajustes(datos / "inis" / "PCSX2.ini");
    const fs::path tarjetas = carpeta_de_ini(ini, datos, "MemoryCards", "memcards");
    const fs::path estados = carpeta_de_ini(ini, datos, "Savestates", "sstates");
    std::optional<std::string> serie;
    if (auto s = serie_playstation(*j.ids, j.archivo)) serie = en_minusculas(*s);
    for (const auto& [activa, archivo, defecto] : {std::array<const char*, 3>{"Slot1_Enable", "Slot1_Filename", "Mcd001.ps2"},
                                                  std::array<const char*, 3>{"Slot2_Enable", "Slot2_Filename", "Mcd002.ps2"}}) {
        // Only an explicit "false" turns a slot off; a missing key counts as on, and a missing
        // file name takes the default. A file name that is present but empty skips the slot.
        if (auto v = valor_ini(ini, "MemoryCards", activa); v && nucleo::texto::iguales_sin_mayusculas_ascii(*v, "false"))
            continue;
        const std::string nombre = valor_ini(ini, "MemoryCards", archivo).value_or(defecto);
        if (nombre.empty()) continue;
        const fs::path tarjeta = tarjetas / nombre;
        if (es_carpeta(tarjeta)) {
            // A folder card keeps one sub-folder per game, named with its serial.
            if (serie) {
                // The serial may stand anywhere in the sub-folder's name, as the names can carry
                // more text around it.
                anadir(r.propias, buscar_carpetas(tarjeta, [&](const std::string& n) { return n.find(*serie) != std::string::npos; }));
                r.permitidas.push_back(tarjeta);
            } else {
                r.compartidas.push_back(tarjeta);
            }
        } else if (es_archivo(tarjeta)) {
            r.compartidas.push_back(tarjeta);
        }
    }
    if (serie) {
        // The " (" closes the serial, so a longer one with the same beginning does not match. With
        // "slus-20312", the name "slus-20312 (1a2b3c4d).00.p2s" passes.
        const std::string prefijo = *serie + " (";
        anadir(r.propias, buscar_archivos(estados, 0, [&](const std::string& n) {
                   return empieza(n, prefijo) && (acaba(n, ".p2s") || acaba(n, ".p2s.backup"));
               }));
    }
    // Both folders are allowed whether or not something was found in them.
    r.permitidas.push_back(estados);
    r.permitidas.push_back(tarjetas);
}

void regla_duckstation(const Juego& j, RutasPartida& r) {
    const fs::path datos = carpeta_duckstation(j.exe);
    const std::string ini = leer_ajustes(datos / "settings.ini");
    fs::path tarjetas;
    // The key in the "MemoryCards" section comes first. If it is absent, empty or has no host
    // path, the "Folders" section and then the default decide.
    if (auto v = valor_ini(ini, "MemoryCards", "Directory"); v && !v->empty()) tarjetas = resolver_ruta(*v, datos).value_or(fs::path());
    if (tarjetas.empty()) tarjetas = carpeta_de_ini(ini, datos, "MemoryCards", "memcards");
    const fs::path estados = carpeta_de_ini(ini, datos, "SaveStates", "savestates");
    std::optional<std::string> serie;
    if (auto s = serie_playstation(*j.ids, j.archivo)) serie = en_minusculas(*s);
    const std::string titulo = solo_letras_y_cifras(j.nombre);
    anadir(r.propias, buscar_archivos(tarjetas, 0, [&](const std::string& n) {
               if (!acaba(n, ".mcd")) return false;
               std::string base = n.substr(0, n.size() - 4);
               // Removes a trailing card number before comparing: "crash bandicoot 2_1" becomes
               // "crash bandicoot 2". Text after the last "_" that is not all digits stays part of
               // the name.
               if (const auto g = base.rfind('_'); g != std::string::npos && cifras(std::string_view(base).substr(g + 1)))
                   base.resize(g);
               // "shared_card_1.mcd" is reduced to this base. It is never the game's own card; the
               // loop below reports it when a slot uses it.
               if (base == "shared_card") return false;
               // An empty title is ruled out first, or a card whose name has no letters or digits
               // would match a game whose name has none either.
               if (!titulo.empty() && solo_letras_y_cifras(base) == titulo) return true;
               return serie && *serie == base;
           }));
    for (const auto& [tipo, ruta, defecto] : {std::array<const char*, 3>{"Card1Type", "Card1Path", "shared_card_1.mcd"},
                                             std::array<const char*, 3>{"Card2Type", "Card2Path", "shared_card_2.mcd"}}) {
        auto t = valor_ini(ini, "MemoryCards", tipo);
        // A slot is looked at only when its type is written as "Shared"; an absent type adds
        // nothing.
        if (!t || !nucleo::texto::iguales_sin_mayusculas_ascii(*t, "Shared")) continue;
        std::optional<fs::path> tarjeta;
        // A configured path is relative to the cards folder. When it has no host path the card
        // stays unset, and the default is not tried in its place.
        if (auto v = valor_ini(ini, "MemoryCards", ruta); v && !v->empty()) tarjeta = resolver_ruta(*v, tarjetas);
        else tarjeta = tarjetas / defecto;
        if (tarjeta && es_archivo(*tarjeta)) r.compartidas.push_back(*tarjeta);
    }
    if (serie) {
        const std::string prefijo = *serie + "_";
        anadir(r.propias, buscar_archivos(estados, 0, [&](const std::string& n) { return empieza(n, prefijo) && acaba(n, ".sav"); }));
    }
    r.permitidas.push_back(tarjetas);
    r.permitidas.push_back(estados);
}

void regla_dolphin(const Juego& j, RutasPartida& r) {
    const auto cabecera = discos::leer_cabecera(j.archivo);
    // The disc's id drives every search below, so an unreadable header leaves the result empty.
    if (!cabecera) return;
    const fs::path usuario = carpeta_dolphin(j.exe);
    const std::string id = en_minusculas(cabecera->id);
    // For the id "gale01" this matches names such as "gale01.s01".
    anadir(r.propias, buscar_archivos(usuario / "StateSaves", 0, [&](const std::string& n) { return empieza(n, id + ".s"); }));
    r.permitidas.push_back(usuario / "StateSaves");
    if (cabecera->wii) {
        // The title folder spells the id's first four characters as read, in hexadecimal.
        std::string h;
        static constexpr char kHex[] = "0123456789abcdef";
        for (unsigned char c : std::string_view(cabecera->id).substr(0, 4)) {
            // Each byte gives two digits, high half first: 'R' is 0x52 and yields "52", so "RSPE"
            // becomes "52535045". The id is taken as read because a lower-cased 'r' would yield
            // "72".
            h.push_back(kHex[c >> 4]);
            h.push_back(kHex[c & 15]);
        }
        const fs::path titulo = usuario / "Wii" / "title" / "00010000" / h;
        if (es_carpeta(titulo)) r.propias.push_back(titulo);
        r.permitidas.push_back(titulo);
        return;
    }
    const fs::path gc = usuario / "GC";
    // The last two characters of the id come first: "gale01" gives "01-gale-".
    const std::string prefijo = id.substr(4, 2) + "-" + id.substr(0, 4) + "-";
    // Depth 2 reaches files two folders below "GC".
    auto gci = buscar_archivos(gc, 2, [&](const std::string& n) { return empieza(n, prefijo) && acaba(n, ".gci"); });
    const auto ranura = valor_ini(leer_ajustes(ini_dolphin(j.exe, usuario)), "Core", "SlotA");
    // Whole-card files count as shared when SlotA says so, or when it is not set and no per-game
    // file was found. The test must come before gci is moved into the own files.
    if ((ranura && *ranura == "1") || (!ranura && gci.empty()))
        anadir(r.compartidas, buscar_archivos(gc, 0, [](const std::string& n) {
                   return n.size() >= 10 && empieza(n, "memorycard") && acaba(n, ".raw");
               }));
    anadir(r.propias, std::move(gci));
    r.permitidas.push_back(gc);
}

void regla_ppsspp(const Juego& j, RutasPartida& r) {
    const auto s = serie_psp(*j.ids, j.archivo);
    if (!s) return;
    const std::string serie = en_minusculas(*s);
    const fs::path psp = carpeta_ppsspp(j.exe) / "PSP";
    // A prefix match, since one game may keep several save folders that begin with its serial.
    // States need "_" straight after the serial.
    anadir(r.propias, buscar_carpetas(psp / "SAVEDATA", [&](const std::string& n) { return empieza(n, serie); }));
    anadir(r.propias, buscar_archivos(psp / "PPSSPP_STATE", 0, [&](const std::string& n) { return empieza(n, serie + "_"); }));
    r.permitidas.push_back(psp / "SAVEDATA");
    r.permitidas.push_back(psp / "PPSSPP_STATE");
}

void regla_cemu(const Juego& j, RutasPartida& r) {
    const auto titulo = leer_title_id(j.archivo);
    if (!titulo) return;
    fs::path mlc;
    const std::string ajustes = ajustes_cemu(j.exe);
    if (auto t = texto_entre(ajustes, "<mlc_path>", "</mlc_path>")) {
        const auto v = nucleo::texto::recortar(*t);
        if (!v.empty()) mlc = resolver_ruta(v, j.emulador).value_or(fs::path());
        // A path that is configured but cannot be expressed on this host ends the rule. Going on
        // would take the default folder, which the emulator is not set to use.
        if (!v.empty() && mlc.empty()) return;
    }
    if (mlc.empty()) mlc = mlc_cemu(j.exe);
    // The title id is split after eight characters into two folder levels: "0005000012345678"
    // becomes "00050000" and "12345678".
    const fs::path guardado = mlc / "usr" / "save" / titulo->substr(0, 8) / titulo->substr(8);
    if (es_carpeta(guardado)) r.propias.push_back(guardado);
    r.permitidas.push_back(guardado);
}

// Both ends are included: "zelda.ss" from 0 to 9 gives ten names, "zelda.ss0" to "zelda.ss9".
std::vector<std::string> con_cifras(const std::string& prefijo, int desde, int hasta) {
    std::vector<std::string> r;
    for (int i = desde; i <= hasta; ++i) r.push_back(prefijo + std::to_string(i));
    return r;
}

// A configured folder "used as written": a host path, Windows text through the conversion, else
// relative to the working folder, which the content folder stands for.
fs::path como_escrita(std::string_view v, const fs::path& contenido) { return resolver_ruta(v, contenido).value_or(fs::path()); }

void regla_mgba(const Juego& j, RutasPartida& r) {
    const std::string ini = ajustes_mgba(j.exe);
    const std::string base = nombre_base(j.archivo);
    auto carpeta = [&](const char* clave) {
        // An unset or empty key means the game's folder. A value that cannot be resolved gives an
        // empty path, and the calls below then skip that kind of file.
        if (auto v = valor_ini(ini, "ports.qt", clave); v && !v->empty()) return como_escrita(*v, j.contenido);
        return j.contenido;
    };
    if (const auto saves = carpeta("savegamePath"); !saves.empty()) anadir_candidatos(r, saves, {base + ".sav"});
    if (const auto estados = carpeta("savestatePath"); !estados.empty()) anadir_candidatos(r, estados, con_cifras(base + ".ss", 0, 9));
}

void regla_melonds(const Juego& j, RutasPartida& r) {
    const auto ajustes = ajustes_melonds(j.exe);
    const std::string base = nombre_base(j.archivo);
    auto carpeta = [&](const char* clave) {
        if (auto v = valor_ini(ajustes.texto, std::nullopt, clave); v && !v->empty())
            return resolver_ruta(*v, ajustes.carpeta).value_or(fs::path());
        return j.contenido;
    };
    if (const auto saves = carpeta("SaveFilePath"); !saves.empty()) anadir_candidatos(r, saves, {base + ".sav"});
    if (const auto estados = carpeta("SavestatePath"); !estados.empty()) anadir_candidatos(r, estados, con_cifras(base + ".ml", 1, 8));
}

// Takes a lower-cased file name and the game's lower-cased base name. With base "zelda" it accepts
// "zelda.srm", "zelda.state3", "zelda.state.auto" and "zelda.1.mcr", but not "zelda 2.srm", as the
// dot must follow the base directly.
bool prueba_retroarch(const std::string& n, const std::string& base) {
    if (!empieza(n, base + ".")) return false;
    const std::string_view resto = std::string_view(n).substr(base.size() + 1);
    for (std::string_view e : {"srm", "sav", "rtc", "dsv", "eep", "fla", "sra", "mpk", "mcr", "ldci"})
        if (resto == e) return true;
    if (resto.size() >= 5 && empieza(resto, "state")) return true;
    return resto.size() >= 4 && acaba(n, ".mcr");
}

void regla_retroarch(const Juego& j, RutasPartida& r, const seguro::Protegidas& protegidas) {
    const auto cfg = ajustes_retroarch(j.exe);
    const std::string base = nombre_base(j.archivo);
    std::vector<std::string> nombres;
    for (const char* e : {"srm", "sav", "rtc", "state", "state.auto"}) nombres.push_back(base + "." + e);
    for (auto& n : con_cifras(base + ".state", 1, 9)) nombres.push_back(std::move(n));

    // The order decides: the switch set to "true" wins over the directory key; a missing key means
    // the default folder beside the settings; an empty value or "default" means the game's folder;
    // then come ":" paths and ordinary ones.
    auto carpeta = [&](const char* clave, const char* interruptor, const char* defecto) -> fs::path {
        if (auto s = valor_ini(cfg.texto, std::nullopt, interruptor); s && nucleo::texto::iguales_sin_mayusculas_ascii(*s, "true"))
            return j.contenido;
        const auto v = valor_ini(cfg.texto, std::nullopt, clave);
        if (!v) return cfg.carpeta / defecto;
        if (v->empty() || nucleo::texto::iguales_sin_mayusculas_ascii(*v, "default")) return j.contenido;
        if (v->size() >= 2 && (*v)[0] == ':' && ((*v)[1] == '\\' || (*v)[1] == '/')) {
            // Drops the colon and the separator, so ":\saves\gba" becomes "saves/gba". A leading
            // slash left in place would make the path absolute, and joining it would discard
            // cfg.carpeta.
            std::string resto = v->substr(2);
            for (char& c : resto)
                if (c == '\\') c = '/';
            return cfg.carpeta / resto;
        }
        return resolver_ruta(*v, cfg.carpeta, cfg.linux).value_or(fs::path());
    };
    for (const fs::path& f : {carpeta("savefile_directory", "savefiles_in_content_dir", "saves"),
                              carpeta("savestate_directory", "savestates_in_content_dir", "states")}) {
        if (f.empty()) continue;
        const auto prueba = [&](const std::string& n) { return prueba_retroarch(n, base); };
        // The game's folder may hold other games and files, so it is read without sub-folders and
        // only single file names in it are allowed, never the folder itself.
        if (f == j.contenido) {
            anadir(r.propias, buscar_archivos(f, 0, prueba));
            anadir_candidatos(r, f, nombres);
        } else {
            // A folder the save engine would refuse is not searched: it would be dropped anyway.
            if (!protegidas.protegida(f.lexically_normal())) anadir(r.propias, buscar_archivos(f, 2, prueba));
            // Added even when protected; sin_protegidas removes it at the end together with what
            // depends on it.
            r.permitidas.push_back(f);
        }
    }
}

// Tells a state from an ordinary save by the emulator's naming. The extension is the text after
// the last dot, so "gale01.s01" gives "s01". DuckStation states are told by ".sav" and by not
// lying in a folder called "memcards".
bool es_estado(std::string_view emulador, const fs::path& p) {
    const std::string n = en_minusculas(p.filename().string());
    const auto punto = n.rfind('.');
    const std::string ext = punto == std::string::npos ? std::string() : n.substr(punto + 1);
    const std::string carpeta = en_minusculas(p.parent_path().filename().string());
    if (emulador == "mgba") return ext.size() >= 2 && empieza(ext, "ss");
    if (emulador == "pcsx2") return acaba(n, ".p2s") || acaba(n, ".p2s.backup");
    if (emulador == "ppsspp") return carpeta == "ppsspp_state";
    if (emulador == "dolphin") return ext.size() == 3 && ext[0] == 's' && cifras(std::string_view(ext).substr(1));
    if (emulador == "melonds") return ext.size() >= 2 && empieza(ext, "ml");
    if (emulador == "retroarch") return n.find(".state") != std::string::npos;
    if (emulador == "duckstation") return ext == "sav" && carpeta != "memcards";
    return false;
}

void ordenar_unicos(std::vector<fs::path>& l) {
    std::vector<std::pair<std::string, fs::path>> con;
    con.reserve(l.size());
    // The key is computed before the pair's constructor empties p, as both arguments are evaluated
    // first.
    for (auto& p : l) con.emplace_back(clave(p), std::move(p));
    // A stable sort keeps equal keys in the order found, so the first spelling of a path is the
    // one that remains.
    std::stable_sort(con.begin(), con.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    l.clear();
    for (std::size_t i = 0; i < con.size(); ++i)
        if (i == 0 || con[i].first != con[i - 1].first) l.push_back(std::move(con[i].second));
}

bool dentro_de(const std::string& ruta, const std::string& carpeta) {
    if (!ruta.starts_with(carpeta)) return false;
    // The character after the prefix must be a separator: "/saves" holds "/saves/a" but not
    // "/saves2/a". A folder ending in "/", such as the root, needs no further check.
    return ruta.size() == carpeta.size() || carpeta.ends_with('/') || ruta[carpeta.size()] == '/';
}

// An emulator's own settings may name "/", the home folder or a system folder as its save
// folder: a restore must never write there, so such places go, and so does what was found only
// under them (a find that also lies in a folder still allowed, as a state under "/" does, stays).
void sin_protegidas(RutasPartida& r, const seguro::Protegidas& protegidas) {
    std::vector<std::string> fuera, quedan;
    std::erase_if(r.permitidas, [&](const fs::path& p) {
        const fs::path n = p.lexically_normal();
        if (!protegidas.protegida(n)) {
            quedan.push_back(clave(n));
            return false;
        }
        fuera.push_back(clave(n));
        return true;
    });
    if (fuera.empty()) return;
    // With "/" removed and "/srv/estados" kept, "/srv/estados/zelda.state" stays and
    // "/tmp/zelda.srm" goes. A path under no removed folder is left alone.
    auto solo_bajo_fuera = [&](const fs::path& p) {
        const std::string k = clave(p.lexically_normal());
        const auto bajo = [&](const std::string& f) { return dentro_de(k, f); };
        return std::any_of(fuera.begin(), fuera.end(), bajo) && std::none_of(quedan.begin(), quedan.end(), bajo);
    };
    std::erase_if(r.propias, solo_bajo_fuera);
    std::erase_if(r.compartidas, solo_bajo_fuera);
}

}  // namespace

// Records the exact file names an emulator would use in a folder that must not be allowed as a
// whole. Names are expected in lower case.
void anadir_candidatos(RutasPartida& r, const fs::path& carpeta, const std::vector<std::string>& nombres) {
    // The names are lower-cased; an emulator on a case-sensitive host writes the game's own
    // letters ("Metroid Fusion.sav"), so the folder is read once for the files that differ only so.
    std::optional<std::vector<plataforma::archivos::Entrada>> listado;
    for (const auto& n : nombres) {
        fs::path p = carpeta / n;
        if (!es_archivo(p)) {
            // Read at most once per call, and only when a name is missing as written. A folder
            // that cannot be listed counts as empty and is not tried again.
            if (!listado) listado = plataforma::archivos::listar_tipos(carpeta).valor_o({});
            for (const auto& e : *listado)
                if (e.tipo == plataforma::archivos::Tipo::archivo && e.nombre != n && en_minusculas(e.nombre) == en_minusculas(n)) {
                    p = carpeta / e.nombre;
                    break;
                }
        }
        // Allowed even when the file does not exist, so a deleted save can still be put back. If a
        // file with other capitals was found, its real spelling is the one recorded.
        r.permitidas.push_back(p);
        if (es_archivo(p)) r.propias.push_back(p);
    }
}

// Returns empty lists when the launcher is not an executable with a parent folder, or when the
// emulator is unknown or has no rule here.
RutasPartida rutas_partida(CacheIdentificadores& ids, const biblioteca::Juego& juego) {
    RutasPartida r;
    const auto* exe = std::get_if<biblioteca::Ejecutable>(&juego.lanzador);
    if (!exe || exe->ruta.empty() || !exe->ruta.has_parent_path()) return r;
    const auto* conocido = emulador_por_exe(exe->ruta);
    if (!conocido) return r;
    const std::string_view id = conocido->id;
    Juego j;
    j.archivo = fs::path(juego.id_tienda);
    j.exe = exe->ruta;
    j.emulador = exe->ruta.parent_path();
    // A game path without a folder part falls back to the emulator's folder.
    j.contenido = j.archivo.has_parent_path() ? j.archivo.parent_path() : j.emulador;
    j.nombre = juego.nombre;
    j.ids = &ids;
    const auto protegidas = seguro::Protegidas::de_esta_maquina();

    if (id == "pcsx2") regla_pcsx2(j, r);
    else if (id == "duckstation") regla_duckstation(j, r);
    else if (id == "dolphin") regla_dolphin(j, r);
    else if (id == "ppsspp") regla_ppsspp(j, r);
    else if (id == "cemu") regla_cemu(j, r);
    else if (id == "mgba") regla_mgba(j, r);
    else if (id == "melonds") regla_melonds(j, r);
    else if (id == "retroarch") regla_retroarch(j, r, protegidas);
    else return r;

    ordenar_unicos(r.propias);
    ordenar_unicos(r.compartidas);
    ordenar_unicos(r.permitidas);
    sin_protegidas(r, protegidas);
    // A file in both lists counts as shared only, for instance a card named after the game that a
    // slot also uses as its shared card. Restoring it as the game's own would touch other games'
    // saves.
    std::vector<std::string> compartidas;
    for (const auto& p : r.compartidas) compartidas.push_back(clave(p));
    std::erase_if(r.propias, [&](const fs::path& p) {
        return std::find(compartidas.begin(), compartidas.end(), clave(p)) != compartidas.end();
    });
    // Runs after all removals, so the states are always a subset of the own files; folders are
    // left out.
    for (const auto& p : r.propias)
        if (es_archivo(p) && es_estado(id, p)) r.estados.push_back(p);
    return r;
}

}  // namespace emuvyr::partidas
