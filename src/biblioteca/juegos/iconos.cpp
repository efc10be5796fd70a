/*
 * Turns game ids into PNG data addresses for the front end. The ids are first resolved to programs
 * under the library lock, and the icons are then looked up without it. Each lookup tries the
 * stored PNG, then a desktop entry's icon, then extraction from the executable, and stops at the
 * first hit. Extraction leaves behind either a PNG or a mark with the executable's stamp, which
 * spares later calls the same work. A game without an icon is left out of the answer instead of
 * failing the command.
 */
#include "biblioteca/juegos/iconos.hpp"

#include <sodium.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>

#include "biblioteca/icono_pe.hpp"
#include "biblioteca/juegos/iconos_escritorio.hpp"
#include "biblioteca/juegos/lanzador_escritorio.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/json.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "puente/despachador.hpp"
#include "tiendas/exe_principal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace iconos {

namespace {

using biblioteca::icono_pe::codificar_png;
using biblioteca::icono_pe::icono_de_ejecutable;
using biblioteca::icono_pe::LeerTrozo;

// Longest executable path that extraction opens, in UTF-16 units: 259 passes, 260 is refused.
constexpr std::size_t kMaxUtf16 = 259;

// Characters above 0xFFFF need a surrogate pair and count as two. The letter "a" followed by
// U+1F600 gives 1 + 2 = 3, although it takes five bytes in UTF-8.
std::size_t unidades_utf16(std::string_view texto) {
    std::size_t n = 0;
    for (char32_t c : nucleo::utf8::a_u32(texto)) n += c > 0xFFFF ? 2 : 1;
    return n;
}

// An empty file gives an empty string, and only a file that cannot be opened gives nothing, so
// callers can tell the two apart.
std::optional<std::string> leer_archivo(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Pieces of a file, read as the parser asks for them: an executable may be gigabytes.
LeerTrozo leer_de_archivo(std::shared_ptr<std::ifstream> f) {
    // The reader shares ownership of the stream, which keeps the file open as long as the reader
    // exists. Its copies also share one read position, so they must not run at the same time.
    return [f](std::uint64_t desde, std::size_t largo) -> std::optional<std::string> {
        // An earlier read past the end leaves the stream's error flags set, and seeking would then
        // fail for a valid position too.
        f->clear();
        f->seekg(static_cast<std::streamoff>(desde));
        if (!*f) return std::nullopt;
        std::string r(largo, '\0');
        f->read(r.data(), static_cast<std::streamsize>(largo));
        // A short read counts as a failure; otherwise the parser would take the zero filling for
        // file contents.
        if (static_cast<std::size_t>(f->gcount()) != largo) return std::nullopt;
        return r;
    };
}

// A failed write is only logged. The icon in hand is still delivered, and the next call does the
// work again.
void escribir(const fs::path& ruta, std::string_view datos) {
    if (auto r = nucleo::escribir_atomico(ruta, datos); !r) nucleo::diag("iconos", "{}", r.mensaje());
}

std::optional<std::string> extraer(const fs::path& exe) {
    if (unidades_utf16(exe.string()) > kMaxUtf16) return std::nullopt;
    auto f = std::make_shared<std::ifstream>(exe, std::ios::binary);
    if (!*f) return std::nullopt;
    auto img = icono_de_ejecutable(leer_de_archivo(f), 128);
    if (!img) return std::nullopt;
    return codificar_png(*img);
}

// The data folders whose desktop entries and icon themes the desktop reads; none off Linux.
std::vector<fs::path> carpetas_escritorio() {
    auto e = plataforma::entorno();
    if (e->sistema() != "linux") return {};
    std::vector<fs::path> r;
    auto absoluta = [](const std::string& t) { return !t.empty() && t.front() == '/'; };
    // A relative XDG_DATA_HOME is treated as unset, so HOME decides then.
    if (auto casa = e->variable("XDG_DATA_HOME"); casa && absoluta(*casa)) r.emplace_back(*casa);
    else if (auto home = e->variable("HOME"); home && absoluta(*home)) r.push_back(fs::path(*home) / ".local" / "share");
    std::string dirs = e->variable("XDG_DATA_DIRS").value_or("");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    // For "/a:/b" the first round takes "/a" and moves to 3, the second finds no colon and takes
    // "/b" up to 5, and 6 ends the loop. Empty and relative pieces are dropped.
    for (std::size_t desde = 0; desde <= dirs.size();) {
        const auto fin = std::min(dirs.find(':', desde), dirs.size());
        if (std::string d = dirs.substr(desde, fin - desde); absoluta(d)) r.emplace_back(d);
        desde = fin + 1;
    }
    return r;
}

// A Steam game's app, from its id "steam:<n>".
std::optional<std::uint32_t> app_steam(std::string_view id) {
    if (!id.starts_with("steam:")) return std::nullopt;
    id.remove_prefix(6);
    std::uint32_t n = 0;
    auto [fin, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
    // The number must fill the rest of the id: "steam:620" gives 620, while "steam:", "steam:620x"
    // and a number beyond 32 bits give nothing.
    if (ec != std::errc() || fin == id.data() || fin != id.data() + id.size()) return std::nullopt;
    return n;
}

// The icon a desktop entry gives the program, at 128 × 128 as PNG.
std::optional<std::string> de_escritorio(const escritorio::Indice& indice, const std::vector<fs::path>& carpetas,
                                         const std::string& id, const fs::path& exe) {
    std::optional<fs::path> archivo;
    if (lanzador_escritorio::es_entrada(exe)) {
        // A game added as its desktop entry shows the icon that entry names, wherever it is kept.
        if (auto l = lanzador_escritorio::leer_archivo(exe); l && !l->icono.empty()) archivo = escritorio::archivo_icono(l->icono, carpetas);
    } else {
        // Here the index decides, by the program's path and, for a Steam game, by its app id.
        archivo = escritorio::icono_de(indice, exe, app_steam(id), carpetas);
    }
    if (!archivo) return std::nullopt;
    std::error_code ec;
    // The size is asked before reading, so an oversized image is never loaded into memory.
    const auto tam = fs::file_size(*archivo, ec);
    if (ec || tam > biblioteca::icono_pe::kMaxImagenIcono) return std::nullopt;
    auto datos = leer_archivo(*archivo);
    if (!datos) return std::nullopt;
    auto img = biblioteca::icono_pe::leer_png(*datos);
    if (!img) return std::nullopt;
    if (img->ancho != 128 || img->alto != 128) img = biblioteca::icono_pe::escalar(*img, 128);
    biblioteca::icono_pe::regla_alfa(*img);
    return codificar_png(*img);
}

}  // namespace

// Bytes that are not valid UTF-8 are replaced before hashing, so any path gets a key. Paths
// differing only in case share one key, and the first 8 of the 32 hash bytes give the 16 digits.
std::string clave_icono(const fs::path& ejecutable) {
    std::string texto = nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(ejecutable.string()));
    unsigned char resumen[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(resumen, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    return nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(resumen), 8));
}

// Fractions of a second are cut off and times before 1970 count as 0: a file of 2048 bytes changed
// 90.7 seconds into 1970 gives "90-2048".
std::string sello(const fs::path& ejecutable) {
    std::error_code ec1, ec2;
    auto cuando = fs::last_write_time(ejecutable, ec1);
    auto tam = fs::file_size(ejecutable, ec2);
    if (ec1 || ec2) return "0-0";
    auto sistema = std::chrono::file_clock::to_sys(cuando);
    auto segundos = std::chrono::duration_cast<std::chrono::seconds>(sistema.time_since_epoch()).count();
    return std::to_string(segundos < 0 ? 0 : segundos) + "-" + std::to_string(tam);
}

std::string direccion_datos(std::string_view png) {
    // The computed length includes the closing null: 3 bytes need 4 characters plus 1. The resize
    // below drops it, or it would end up inside the address.
    std::string b64(sodium_base64_ENCODED_LEN(png.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(png.data()), png.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::strlen(b64.c_str()));
    return "data:image/png;base64," + b64;
}

std::map<std::string, std::string> iconos_de(const std::vector<std::pair<std::string, fs::path>>& pares) {
    std::map<std::string, std::string> r;
    std::optional<escritorio::Indice> indice;  // read once, when a game first needs it
    std::vector<fs::path> carpetas;
    for (const auto& [id, exe] : pares) {
        auto datos = nucleo::carpeta_datos();
        if (!datos) {
            // An earlier pair with the same id may have left an icon. Erasing it keeps the rule
            // that the last pair decides, as on the other failure paths below.
            r.erase(id);
            continue;
        }
        const std::string clave = clave_icono(exe);
        const fs::path png = *datos / kCarpeta / (clave + ".png");
        const fs::path marca = *datos / kCarpeta / (clave + ".sin");

        std::optional<std::string> icono = leer_archivo(png);
        // A desktop entry's icon is read each time, not kept: the user may change the entry.
        if (!icono) {
            // Folders and index are built together, at most once per call, so a batch whose icons
            // are all stored never walks the desktop folders.
            if (!indice) {
                carpetas = carpetas_escritorio();
                indice = escritorio::indexar(carpetas);
            }
            icono = de_escritorio(*indice, carpetas, id, exe);
        }
        if (!icono) {
            // Taken before extraction: if the program changes meanwhile, the mark keeps the old
            // stamp and the next call tries again.
            const std::string ahora = sello(exe);
            // An absent mark compares unequal to any stamp, so extraction goes ahead.
            if (leer_archivo(marca) == ahora) {
                r.erase(id);
                continue;
            }
            std::error_code ec;
            fs::create_directories(png.parent_path(), ec);
            icono = extraer(exe);
            if (!icono) {
                // A missing executable is tried again next time: its stamp would mean nothing.
                if (fs::is_regular_file(exe, ec)) escribir(marca, ahora);
                r.erase(id);
                continue;
            }
            // The program has an icon now, so a mark from an earlier state of it no longer holds.
            fs::remove(marca, ec);
            escribir(png, *icono);
        }
        r[id] = direccion_datos(*icono);
    }
    return r;
}

nucleo::Resultado<std::vector<std::pair<std::string, fs::path>>> ejecutables_de(biblioteca::Biblioteca& biblioteca,
                                                                                 const std::vector<std::string>& ids) {
    using biblioteca::Tienda;
    std::vector<std::pair<std::string, fs::path>> r;
    // Held through the folder walks, so each game is read as one consistent record.
    auto g = biblioteca.mapa().bloquear();
    if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
    // Repeated ids give repeated pairs.
    for (const auto& id : ids) {
        auto it = g->find(id);
        if (it == g->end()) continue;
        const biblioteca::Juego& j = it->second;
        // These stores record their launcher or a bootstrapper, not the game's own program.
        const bool lanzador_ajeno = j.tienda == Tienda::rockstar || j.tienda == Tienda::riot ||
                                    j.tienda == Tienda::ankama || j.tienda == Tienda::gameforge;
        // Tested before the recorded executable, because such a game keeps the path of its desktop
        // entry as its store id.
        if (j.tienda == Tienda::sinlauncher && lanzador_escritorio::es_entrada(j.id_tienda)) {
            r.emplace_back(id, fs::path(j.id_tienda));
            continue;
        }
        // The launcher is a variant; any kind other than an executable gives null here and leads
        // to the folder search.
        const auto* exe = std::get_if<biblioteca::Ejecutable>(&j.lanzador);
        if (exe && !exe->ruta.empty() && !lanzador_ajeno) {
            r.emplace_back(id, exe->ruta);
            continue;
        }
        if (!j.carpeta || j.carpeta->empty()) continue;
        auto carpeta = plataforma::ruta_local(*j.carpeta);
        if (!carpeta) continue;
        if (auto principal = tiendas::buscar_exe_principal(*carpeta)) r.emplace_back(id, *principal);
        // A native Steam game has no Windows program to find: Steam's own shortcut names its icon.
        else if (j.tienda == Tienda::steam) r.emplace_back(id, *carpeta);
    }
    return r;
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<biblioteca::Biblioteca> biblioteca) {
    d.asincrono("iconos_juegos", [biblioteca](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto ids = ll.argumento<std::vector<std::string>>("ids");
        if (!ids) return ids.error();
        auto pares = ejecutables_de(*biblioteca, *ids);
        if (!pares) return pares.error();
        Json r = Json::object();
        // The library lock was released when the pairs were returned, so slow extraction does not
        // block other commands.
        for (const auto& [id, direccion] : iconos_de(*pares)) nucleo::json::anadir_nueva(r, id, direccion);
        return r;
    });
}

}  // namespace iconos
