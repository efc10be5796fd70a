/*
 * Decodes Steam's binary appinfo data into a table of apps by id. leer_appinfo checks the outer
 * framing and steps from entry to entry; for each one, Lector walks the nested items and gathers
 * the wanted values in Campos, which registro then turns into an AppSteam. Broken framing discards
 * the whole result, while damaged items lose only their own app. Text is held as views into the
 * input during the walk and copied before it reaches the result.
 */
#include "tiendas/appinfo.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "nucleo/utf8.hpp"
#include "nucleo/texto.hpp"
#include "tiendas/vdf_binario.hpp"

namespace tiendas {

namespace {

using nucleo::utf8::con_sustitucion;
using std::string_view;

// Versions above this one carry a string table; this one and later have the longer entry header.
constexpr unsigned char kVersionTabla = 0x28;

// Copied with memcpy because the position may be unaligned. The caller must have checked that four
// bytes remain.
std::uint32_t leer32(string_view d, std::size_t p) {
    std::uint32_t v;
    std::memcpy(&v, d.data() + p, 4);
    return v;  // the file is little-endian, like every host this builds for
}

std::uint64_t leer64(string_view d, std::size_t p) {
    std::uint64_t v;
    std::memcpy(&v, d.data() + p, 8);
    return v;
}

// What one app's items leave behind, reused from app to app.
struct Campos {
    std::map<std::string, std::string, std::less<>> valores;  // type, name, installdir, *release_date
    std::map<std::string, std::string, std::less<>> imagenes;  // "img:<asset>:<image|image2x>"
    // Ordered by key as text, so entry "10" comes before entry "2"; registro keeps that order.
    std::map<std::string, std::string> exes;                   // "exe:<launch entry>"
    std::vector<std::map<std::string, std::string>> guardados;  // ufs/savefiles entries

    void limpiar() {
        valores.clear();
        imagenes.clear();
        exes.clear();
        guardados.clear();
    }
};

class Lector {
public:
    Lector(string_view d, const std::vector<string_view>* tabla) : d_(d), tabla_(tabla) {}

    // Walks the items of one app from `p` to the end of its entry at `fin`; false when they are
    // damaged, which includes items that do not end within the entry.
    bool recorrer(std::size_t p, std::size_t fin, Campos& c) {
        LectorBinario items(d_, p, fin, tabla_);
        // Holds the keys of the open objects, outermost first. Index 0 is the app's root object,
        // whose name is not checked, so "common" or "ufs" stands at index 1.
        pila_.clear();
        bool abierto = false;
        while (auto item = items.siguiente()) {
            if (item->desconocido()) return false;
            if (item->es_fin()) {
                // An end mark with nothing open closes the app itself, which is the only
                // successful way out.
                if (pila_.empty()) return true;
                pila_.pop_back();
                continue;
            }
            const string_view k = item->clave;
            switch (item->tipo) {
                case 0:
                    pila_.push_back(k);
                    // Four open keys, such as root, "ufs", "savefiles", "0", mean that a new save
                    // rule has just started.
                    if (pila_.size() == 4 && pila_[1] == "ufs" && pila_[2] == "savefiles") {
                        c.guardados.emplace_back();
                        abierto = true;
                    }
                    break;
                case 1: texto_de_app(k, item->bytes, c, abierto); break;
                case 2:
                    if (pila_.size() == 2 && pila_[1] == "common" && k.ends_with("release_date"))
                        c.valores.insert_or_assign(std::string(k), std::to_string(static_cast<std::uint32_t>(item->numero)));
                    break;
                // The converted text is a temporary that lives until the call ends; texto_de_app
                // copies what it keeps.
                case 5: texto_de_app(k, nucleo::utf8::de_utf16le(item->bytes), c, abierto); break;
                default: break;
            }
        }
        // The items ran out before the app's own end mark, so the caller drops what was gathered.
        return false;
    }

private:
    // Picks values by depth and path, so a key such as "name" in another section is ignored.
    void texto_de_app(string_view k, string_view v, Campos& c, bool abierto) {
        const auto n = pila_.size();
        if (n == 2 && pila_[1] == "common" && (k == "type" || k == "name" || k.ends_with("release_date"))) {
            c.valores.insert_or_assign(std::string(k), con_sustitucion(v));
        } else if (n == 2 && pila_[1] == "config" && k == "installdir") {
            c.valores.insert_or_assign("installdir", con_sustitucion(v));
        } else if (n == 4 && pila_[1] == "config" && pila_[2] == "launch" && k == "executable") {
            // Reduced to a bare lower-case file name: "bin\Win\Game.EXE" becomes "game.exe".
            // Entries that do not end in ".exe" are dropped.
            std::string ruta = con_sustitucion(v);
            std::replace(ruta.begin(), ruta.end(), '\\', '/');
            auto barra = ruta.rfind('/');
            string_view nombre = barra == std::string::npos ? string_view(ruta) : string_view(ruta).substr(barra + 1);
            std::string exe = nucleo::texto::minusculas(nucleo::texto::recortar(nombre));
            if (exe.ends_with(".exe"))
                c.exes.insert_or_assign("exe:" + con_sustitucion(pila_[3]), std::move(exe));
        } else if (n == 5 && pila_[1] == "common" && pila_[2] == "library_assets_full" &&
                   (pila_[4] == "image" || pila_[4] == "image2x")) {
            std::string campo = "img:" + con_sustitucion(pila_[3]) + ":" + std::string(pila_[4]);
            // English replaces whatever is there, wherever it comes in the order; another language
            // only fills an empty place, so the first one stays.
            if (k == "english") c.imagenes.insert_or_assign(std::move(campo), con_sustitucion(v));
            else c.imagenes.try_emplace(std::move(campo), con_sustitucion(v));
        } else if (n >= 4 && abierto && pila_[1] == "ufs" && pila_[2] == "savefiles") {
            // Values one level deeper get their parent's key in front: "1" under "platforms"
            // becomes "platforms:1", while "root" directly in the entry stays "root".
            std::string campo = n == 5 ? con_sustitucion(pila_[4]) + ":" + con_sustitucion(k)
                                       : con_sustitucion(k);
            c.guardados.back().insert_or_assign(std::move(campo), con_sustitucion(v));
        }
    }

    string_view d_;
    const std::vector<string_view>* tabla_;
    std::vector<string_view> pila_;
};

// Zero and text that is not a number count as no date, which lets registro go on to its second
// choice.
std::optional<std::uint64_t> fecha(const Campos& c, string_view clave) {
    auto it = c.valores.find(clave);
    if (it == c.valores.end()) return std::nullopt;
    auto v = nucleo::texto::leer_u64(it->second);
    if (!v || *v == 0) return std::nullopt;
    return v;
}

std::optional<std::string> imagen(const Campos& c, string_view primera, string_view segunda) {
    if (auto it = c.imagenes.find(primera); it != c.imagenes.end()) return it->second;
    if (auto it = c.imagenes.find(segunda); it != c.imagenes.end()) return it->second;
    return std::nullopt;
}

// Moves the executable names out of `c`, so `c` must be cleared before it serves another app.
AppSteam registro(Campos& c) {
    AppSteam a;
    auto valor = [&](string_view k) {
        auto it = c.valores.find(k);
        return it == c.valores.end() ? std::string() : it->second;
    };
    a.tipo = valor("type");
    a.nombre = valor("name");
    a.carpeta = valor("installdir");
    a.lanzamiento = fecha(c, "original_release_date");
    if (!a.lanzamiento) a.lanzamiento = fecha(c, "steam_release_date");
    // The capsule prefers the double-size image and the hero the normal one; each falls back to
    // the other size.
    a.capsula = imagen(c, "img:library_capsule:image2x", "img:library_capsule:image");
    a.heroe = imagen(c, "img:library_hero:image", "img:library_hero:image2x");
    // The map already orders by field name; one value per field.
    for (auto& [campo, exe] : c.exes)
        if (a.exes.empty() || a.exes.back() != exe) a.exes.push_back(std::move(exe));
    for (auto& entrada : c.guardados) {
        auto raiz = entrada.find("root");
        // A rule without a root is left out.
        if (raiz == entrada.end()) continue;
        ReglaNube r;
        r.raiz = raiz->second;
        if (auto ruta = entrada.find("path"); ruta != entrada.end()) r.ruta = ruta->second;
        bool alguna = false, vale = false;
        for (const auto& [k, v] : entrada) {
            // The prefix test also catches the joined keys, such as "platforms:1".
            if (k.rfind("platforms", 0) != 0) continue;
            alguna = true;
            if (nucleo::texto::iguales_sin_mayusculas_ascii(v, "windows") || nucleo::texto::iguales_sin_mayusculas_ascii(v, "all"))
                vale = true;
        }
        // No platform listed means that the rule applies to Windows; a list with only "linux"
        // means that it does not.
        r.windows = !alguna || vale;
        a.reglas_nube.push_back(std::move(r));
    }
    return a;
}

}  // namespace

std::optional<TablaApps> leer_appinfo(std::string_view d) {
    if (d.size() < 8) return std::nullopt;
    const auto version = static_cast<unsigned char>(d[0]);
    std::vector<string_view> tabla;
    const bool con_tabla = version > kVersionTabla;
    std::size_t p = 8;
    if (con_tabla) {
        if (d.size() < 16) return std::nullopt;
        std::uint64_t desplazamiento = leer64(d, 8);
        // Compares by subtraction after the first test, so a huge offset cannot overflow the sum
        // and pass.
        if (desplazamiento > d.size() || d.size() - desplazamiento < 4) return std::nullopt;
        auto q = static_cast<std::size_t>(desplazamiento);
        std::uint32_t cuantas = leer32(d, q);
        q += 4;
        // Grows only as strings are found, so a hostile count cannot reserve memory up front.
        for (std::uint32_t i = 0; i < cuantas; ++i) {
            const void* cero = q < d.size() ? std::memchr(d.data() + q, 0, d.size() - q) : nullptr;
            if (!cero) return std::nullopt;
            auto fin = static_cast<std::size_t>(static_cast<const char*>(cero) - d.data());
            // Table strings are views into `d`, which is enough because Lector does not outlive
            // this call.
            tabla.push_back(d.substr(q, fin - q));
            q = fin + 1;
        }
        p = 16;
    }
    // Bytes between the size field and the first item, which are skipped unread.
    const std::size_t cabecera = version >= kVersionTabla ? 60 : 40;

    TablaApps apps;
    Campos campos;
    Lector lector(d, con_tabla ? &tabla : nullptr);
    for (;;) {
        if (p > d.size() || d.size() - p < 4) return std::nullopt;
        std::uint32_t id = leer32(d, p);
        p += 4;
        // The zero id is the only successful end; data that stops without it gives nothing.
        if (id == 0) return apps;
        if (d.size() - p < 4) return std::nullopt;
        std::uint64_t tamano = leer32(d, p);
        p += 4;
        // Added in 64 bits, so a size near 4 GiB cannot wrap round where size_t is 32 bits.
        const std::uint64_t siguiente = static_cast<std::uint64_t>(p) + tamano;
        if (siguiente > d.size()) return std::nullopt;
        campos.limpiar();
        const auto fin = static_cast<std::size_t>(siguiente);
        // An entry too short for its header or with damaged items is passed over; if an id
        // repeats, the last readable entry wins.
        if (p + cabecera <= fin && lector.recorrer(p + cabecera, fin, campos)) apps.insert_or_assign(id, registro(campos));
        // Moves on by the declared size, not by where the items ended, so a damaged app does not
        // disturb the next.
        p = static_cast<std::size_t>(siguiente);
    }
}

}  // namespace tiendas
