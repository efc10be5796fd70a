/*
 * Lists Ubisoft games from two sources: the installs in the registry and the products named in the
 * client's cached ownership files. The cache files hold protobuf messages, read by a small parser
 * that knows no schema. Ownership gives product ids, the configurations file gives names by id,
 * and nombres_ubisoft joins the two into a list kept in Estado behind a lock until a file's path
 * or stamp changes. leer_ubisoft takes names from that list for installed games; juego_ubisoft
 * turns the whole list into entries. A file that cannot be read or parsed adds nothing, and the
 * others still count.
 */
#include "tiendas/ubisoft.hpp"

#include "nucleo/cerrojo.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/rutas.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/texto_tienda.hpp"

namespace tiendas {

namespace {

namespace fs = std::filesystem;
using biblioteca::Enlace;
using biblioteca::Juego;
using biblioteca::Tienda;

// The message starts after 264 bytes; the last four of them, from 260, hold its length.
constexpr std::size_t kCabeceraPropiedad = 264;
constexpr std::size_t kPosicionLargo = 260;

// Each byte carries seven bits, lowest group first, and its top bit says that more follow: AC 02
// gives 0x2C + (2 << 7) = 300. On false, `v` may hold a partial value and `pos` has already moved.
bool leer_varint(std::string_view b, std::size_t& pos, std::uint64_t& v) {
    v = 0;
    for (unsigned desplazamiento = 0; desplazamiento < 64; desplazamiento += 7) {
        if (pos >= b.size()) return false;
        const auto byte = static_cast<unsigned char>(b[pos++]);
        v |= static_cast<std::uint64_t>(byte & 0x7F) << desplazamiento;
        if ((byte & 0x80) == 0) return true;
    }
    return false;  // more than ten bytes: not a 64-bit varint
}

using Huella = HuellaArchivo;

std::vector<fs::path> archivos_propiedad(const fs::path& carpeta) {
    std::vector<fs::path> r;
    std::error_code ec;
    // A folder that is missing gives no files instead of an exception, and an error midway keeps
    // those already found. The type check has its own error code so that one unreadable entry does
    // not end the walk.
    for (fs::directory_iterator it(carpeta / "cache" / "ownership", ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_tipo;
        if (it->is_regular_file(ec_tipo)) r.push_back(it->path());
    }
    return r;
}

fs::path archivo_configuraciones(const fs::path& carpeta) {
    return carpeta / "cache" / "configuration" / "configurations";
}

std::vector<Huella> huella_actual(const std::vector<fs::path>& carpetas) {
    std::vector<Huella> h;
    for (const auto& c : carpetas) {
        for (auto& p : archivos_propiedad(c)) {
            auto s = sello_archivo(p);
            h.push_back({std::move(p), s});
        }
        // Recorded even when the file is absent, with an empty stamp, so its later appearance
        // changes the fingerprint.
        auto conf = archivo_configuraciones(c);
        auto s = sello_archivo(conf);
        h.push_back({std::move(conf), s});
    }
    return h;
}

std::optional<std::uint64_t> primer_varint(const std::vector<CampoProtobuf>& campos, std::uint64_t numero) {
    for (const auto& c : campos)
        if (c.numero == numero && !c.bytes) return c.valor;
    return std::nullopt;
}

// The value of a "key: value" line: trimmed, its double quotes at both ends removed, trimmed again.
std::string valor_linea(std::string_view resto) {
    std::string_view v = nucleo::texto::recortar(resto);
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return std::string(nucleo::texto::recortar(v));
}

template <class F>
void por_lineas(std::string_view texto, F&& f) {
    std::size_t inicio = 0;
    // With `<=` the piece after the last newline gets its turn even when empty: "a\n" yields "a"
    // and then "". The callback returns false to stop early.
    while (inicio <= texto.size()) {
        std::size_t fin = texto.find('\n', inicio);
        if (fin == std::string_view::npos) fin = texto.size();
        if (!f(texto.substr(inicio, fin - inicio))) return;
        inicio = fin + 1;
    }
}

void quitar(std::string& s, std::string_view marca) {
    // Each search starts again from the beginning, so a mark formed by closing the gap is removed
    // too. `marca` must not be empty: it would be found forever.
    for (std::size_t p; (p = s.find(marca)) != std::string::npos;) s.erase(p, marca.size());
}

std::optional<std::uint64_t> como_producto(std::string_view s) { return nucleo::texto::leer_u64(s); }

Juego juego_propio(const NombreUbisoft& n) {
    const std::string id = std::to_string(n.producto);
    Juego j;
    j.id = "ubisoft:" + id;
    j.tienda = Tienda::ubisoft;
    j.id_tienda = id;
    j.nombre = n.nombre;
    j.instalado = false;
    // The id is only digits here, so it needs no encoding, unlike the registry key names in
    // leer_ubisoft.
    j.lanzador = Enlace{"uplay://launch/" + id + "/0"};
    return j;
}

std::string sin_separadores_finales(std::string s) {
    while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

}  // namespace

std::optional<std::vector<CampoProtobuf>> campos_protobuf(std::string_view bytes) {
    std::vector<CampoProtobuf> campos;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::uint64_t clave = 0;
        if (!leer_varint(bytes, pos, clave)) return std::nullopt;
        CampoProtobuf c;
        // The low three bits of the key are the wire type and the rest the field number: 0x1A is
        // 26, so field 3 of type 2, a length followed by bytes.
        c.numero = clave >> 3;
        switch (clave & 7) {
            case 0:
                if (!leer_varint(bytes, pos, c.valor)) return std::nullopt;
                campos.push_back(std::move(c));
                break;
            case 2: {
                std::uint64_t largo = 0;
                // Compared with what remains, because `pos + largo` could wrap round on a huge
                // length.
                if (!leer_varint(bytes, pos, largo) || largo > bytes.size() - pos) return std::nullopt;
                c.bytes = std::string(bytes.substr(pos, static_cast<std::size_t>(largo)));
                pos += static_cast<std::size_t>(largo);
                campos.push_back(std::move(c));
                break;
            }
            // Fixed fields are stepped over; one that runs past the end leaves the position there.
            case 1: pos += 8; break;
            case 5: pos += 4; break;
            default: return std::nullopt;
        }
    }
    return campos;
}

std::optional<std::string> nombre_de_ajustes(std::string_view ajustes) {
    std::string_view cabeza = ajustes;
    std::string_view localizaciones;
    // Flags and the name are looked for only above this section, so a translation line cannot pass
    // for one of them.
    if (auto p = ajustes.find("\nlocalizations:"); p != std::string_view::npos) {
        cabeza = ajustes.substr(0, p);
        localizaciones = ajustes.substr(p + std::string_view("\nlocalizations:").size());
    }
    bool extra = false;
    std::optional<std::string> valor;
    por_lineas(cabeza, [&](std::string_view l) {
        if (l == "  is_dlc: yes" || l == "  is_ulc: yes") extra = true;
        if (!valor && l.starts_with("  name:")) valor = valor_linea(l.substr(7));
        // Reading goes on after the name is found, since an add-on flag may come below it.
        return true;
    });
    if (extra || !valor || valor->empty()) return std::nullopt;
    std::string nombre = *valor;
    // The name can be a key into the translations: "  name: l1" with a line "    l1: Foo" gives
    // "Foo". The first matching line decides, and if it is empty the original name stays.
    const std::string prefijo = "    " + *valor + ":";
    por_lineas(localizaciones, [&](std::string_view l) {
        if (!l.starts_with(prefijo)) return true;
        if (std::string local = valor_linea(l.substr(prefijo.size())); !local.empty()) nombre = std::move(local);
        return false;
    });
    quitar(nombre, "\xC2\xAE");      // ®
    quitar(nombre, "\xE2\x84\xA2");  // ™
    // Removing a mark can leave doubled or trailing blanks: "Foo ® Bar" ends as "Foo Bar".
    nombre = unir_palabras(nombre);
    if (nombre.empty()) return std::nullopt;
    return nombre;
}

std::map<std::uint64_t, std::string> leer_configuraciones(std::string_view bytes) {
    std::map<std::uint64_t, std::string> nombres;
    auto campos = campos_protobuf(bytes);
    if (!campos) return nombres;
    for (const auto& c : *campos) {
        if (c.numero != 1 || !c.bytes) continue;
        auto dentro = campos_protobuf(*c.bytes);
        if (!dentro) continue;
        auto producto = primer_varint(*dentro, 1);
        if (!producto) continue;
        std::string ajustes;
        for (const auto& d : *dentro) {
            if (d.numero != 3 || !d.bytes) continue;
            ajustes = nucleo::utf8::con_sustitucion(*d.bytes);
            // nombre_de_ajustes compares whole lines, so a flag ending in "yes\r" would go
            // unnoticed.
            std::erase(ajustes, '\r');
            break;
        }
        // A later record of the same product replaces the name, but one without a usable name
        // leaves the earlier one in place.
        if (auto n = nombre_de_ajustes(ajustes)) nombres.insert_or_assign(*producto, std::move(*n));
    }
    return nombres;
}

std::vector<std::uint64_t> leer_propiedad(std::string_view bytes) {
    std::vector<std::uint64_t> ids;
    if (bytes.size() < kCabeceraPropiedad) return ids;
    // Little-endian, built from the highest byte down: 10 01 00 00 gives 0x110, or 272.
    std::uint32_t largo = 0;
    for (int i = 3; i >= 0; --i)
        largo = (largo << 8) | static_cast<unsigned char>(bytes[kPosicionLargo + static_cast<std::size_t>(i)]);
    // The size check above keeps this subtraction from wrapping. Bytes beyond the stated length
    // are ignored.
    if (largo > bytes.size() - kCabeceraPropiedad) return ids;
    auto campos = campos_protobuf(bytes.substr(kCabeceraPropiedad, largo));
    if (!campos) return ids;
    for (const auto& c : *campos) {
        if (c.numero != 1 || !c.bytes || c.bytes->empty()) continue;
        auto dentro = campos_protobuf(*c.bytes);
        if (!dentro) continue;
        // Field 6 excludes a product only when it is 1; field 7 just has to be present, whatever
        // its value.
        if (primer_varint(*dentro, 6) == std::optional<std::uint64_t>(1)) continue;
        if (!primer_varint(*dentro, 7)) continue;
        if (auto id = primer_varint(*dentro, 1)) ids.push_back(*id);
    }
    return ids;
}

// The order counts: nombres_ubisoft lets a later folder replace names, so the install folder's
// configurations win over those under LOCALAPPDATA.
std::vector<fs::path> carpetas_ubisoft() {
    std::vector<fs::path> r;
    if (auto v = plataforma::entorno()->variable("LOCALAPPDATA"); v && !v->empty())
        if (auto base = plataforma::ruta_local(*v)) r.push_back(*base / "Ubisoft Game Launcher");
    if (auto k = plataforma::registro()->abrir(plataforma::Raiz::hklm, "SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher"))
        if (auto dir = k.texto("InstallDir"))
            if (auto local = plataforma::ruta_local(sin_separadores_finales(*dir))) r.push_back(*local);
    return r;
}

std::vector<NombreUbisoft> nombres_ubisoft(Estado& estado) {
    // Stamps are taken before the files are read. If one changes in between, the cache keeps the
    // older stamp and the next call rebuilds the list.
    auto huella = huella_actual(carpetas_ubisoft());
    // Held while the list is rebuilt, so only one thread rebuilds at a time.
    auto g = estado.nombres_ubisoft.bloquear();
    if (g->hay && g->huella == huella) return g->lista;

    std::map<std::uint64_t, std::string> nombres;
    std::vector<std::uint64_t> propios;
    for (const auto& carpeta : carpetas_ubisoft()) {
        if (auto bytes = leer_archivo_lanzador(archivo_configuraciones(carpeta)))
            for (auto& [id, n] : leer_configuraciones(*bytes)) nombres.insert_or_assign(id, std::move(n));
        for (const auto& archivo : archivos_propiedad(carpeta))
            if (auto bytes = leer_archivo_lanzador(archivo))
                for (auto id : leer_propiedad(*bytes)) propios.push_back(id);
    }
    std::vector<NombreUbisoft> lista;
    std::vector<std::uint64_t> vistos;
    for (auto id : propios) {
        // Several ownership files can name the same product; its first appearance sets its place
        // in the list.
        if (std::find(vistos.begin(), vistos.end(), id) != vistos.end()) continue;
        vistos.push_back(id);
        auto it = nombres.find(id);
        // An owned product without a known name is left out, so every entry of the list can be
        // shown.
        if (it == nombres.end()) continue;
        lista.push_back({id, it->second});
    }
    *g = CacheNombresUbisoft{true, std::move(huella), lista};
    return lista;
}

std::vector<Juego> leer_ubisoft(Estado& estado) {
    std::vector<Juego> juegos;
    auto raiz = plataforma::registro()->abrir(plataforma::Raiz::hklm, "SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher\\Installs");
    if (!raiz) return juegos;
    for (const auto& sub : raiz.subclaves()) {
        auto k = raiz.abrir(sub);
        if (!k) continue;
        auto dir = k.texto("InstallDir");
        if (!dir) continue;
        auto carpeta = plataforma::ruta_local(sin_separadores_finales(*dir));
        std::error_code ec;
        // A registry entry whose folder is gone does not count as installed.
        if (!carpeta || !fs::is_directory(*carpeta, ec)) continue;
        std::optional<std::string> nombre;
        if (auto id = como_producto(sub)) {
            for (const auto& n : nombres_ubisoft(estado)) {
                if (n.producto != *id) continue;
                nombre = n.nombre;
                break;
            }
        }
        // Reached when the key is not a number or the product is not in the owned list. The
        // folder's last part serves as the name, and the key itself if that is empty.
        if (!nombre) {
            auto ultimo = carpeta->filename().string();
            nombre = ultimo.empty() ? sub : nucleo::utf8::con_sustitucion(ultimo);
        }
        Juego j;
        j.id = "ubisoft:" + sub;
        j.tienda = Tienda::ubisoft;
        j.id_tienda = sub;
        j.nombre = std::move(*nombre);
        j.carpeta = carpeta->string();
        j.instalado = true;
        j.lanzador = Enlace{"uplay://launch/" + pieza_enlace(sub) + "/0"};
        juegos.push_back(std::move(j));
    }
    return juegos;
}

// Entries are marked not installed without looking at the registry, so a game that leer_ubisoft
// also finds can appear in both results under the same id.
std::vector<Juego> juego_ubisoft(Estado& estado) {
    std::vector<Juego> juegos;
    for (const auto& n : nombres_ubisoft(estado)) juegos.push_back(juego_propio(n));
    return juegos;
}

}  // namespace tiendas
