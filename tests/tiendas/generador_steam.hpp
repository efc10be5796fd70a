/*
 * Turns a tree of key-value items into the bytes of an app cache, and a few strings into the text
 * of a manifest. Callers build the tree with the small helpers, hand each app's root to AppInfo,
 * and then ask for the bytes. The version given to AppInfo picks the layout: below 0x28 the
 * per-app prefix is 40 bytes, from 0x28 on it is 60, and above 0x28 keys become indices into a
 * string table at the end. That table fills up while the items are written, so it can only be
 * appended after the last app.
 */
#pragma once
// Builds Steam client files for tests and benchmarks: binary app caches in the three layouts
// and app manifests as text.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/utf8.hpp"

namespace generador {

// One binary key-value item.
struct Kv {
    // Decides which field below is written: `hijos` for 0, `texto` for 1 and 5, `entero` for all
    // the rest.
    std::uint8_t tipo = 0;  // 0 section, 1 text, 2 integer, 5 wide text; other values are written raw
    std::string clave;
    std::string texto;
    std::uint32_t entero = 0;
    std::vector<Kv> hijos;
};

// These helpers fill Kv by position, so reordering its fields would break them.
inline Kv sec(std::string clave, std::vector<Kv> hijos) { return {0, std::move(clave), {}, 0, std::move(hijos)}; }
inline Kv txt(std::string clave, std::string valor) { return {1, std::move(clave), std::move(valor), 0, {}}; }
inline Kv ent(std::string clave, std::uint32_t v) { return {2, std::move(clave), {}, v, {}}; }
// `valor` is UTF-8; it is written as UTF-16 little-endian.
inline Kv ancho(std::string clave, std::string valor) { return {5, std::move(clave), std::move(valor), 0, {}}; }

// Copies the bytes in the host's order, which gives little-endian output on a little-endian
// machine.
inline void poner32(std::string& s, std::uint32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    s.append(b, 4);
}
inline void poner64(std::string& s, std::uint64_t v) {
    char b[8];
    std::memcpy(b, &v, 8);
    s.append(b, 8);
}

class AppInfo {
public:
    explicit AppInfo(std::uint8_t version) : version_(version) {}

    // Keeps a copy of the tree. Apps are written in the order of the calls, and a repeated id
    // gives two entries.
    void app(std::uint32_t id, const Kv& raiz) { apps_.emplace_back(id, raiz); }

    // Starts by emptying the table, so calling it again, or after adding apps, gives indices that
    // match the new output.
    std::string bytes() {
        tabla_.clear();
        indices_.clear();
        std::string s;
        s += static_cast<char>(version_);
        s += "DV\x07";
        poner32(s, 1);  // universe
        const bool con_tabla = version_ > 0x28;
        if (con_tabla) poner64(s, 0);  // string table offset, patched below
        for (const auto& [id, raiz] : apps_) {
            // The items are built apart because their length must be written before them.
            std::string items;
            escribir(items, raiz);
            // Closes the outermost list; the root section has already written its own end mark in
            // escribir().
            items += '\x08';
            std::string entrada(version_ >= 0x28 ? 60 : 40, '\0');
            entrada += items;
            poner32(s, id);
            // The size covers the prefix and the items, not the id or itself. An empty "appinfo"
            // section in version 0x28 takes 11 bytes, so 71 is written here.
            poner32(s, static_cast<std::uint32_t>(entrada.size()));
            s += entrada;
        }
        // A zero where the next id would be ends the list, so 0 cannot serve as an app id.
        poner32(s, 0);
        if (con_tabla) {
            std::uint64_t desplazamiento = s.size();
            // The offset field starts at byte 8, after the version byte, three fixed bytes and the
            // universe. With no apps the table begins at 20.
            std::memcpy(s.data() + 8, &desplazamiento, 8);
            poner32(s, static_cast<std::uint32_t>(tabla_.size()));
            for (const auto& t : tabla_) {
                s += t;
                s += '\0';
            }
        }
        return s;
    }

private:
    void clave(std::string& s, const std::string& k) {
        if (version_ <= 0x28) {
            s += k;
            s += '\0';
            return;
        }
        // A new key takes the table's size before it is added, which is its position. In an
        // app_comun() tree "appinfo" gets 0, "common" 1 and "type" 2; later uses repeat those
        // numbers.
        auto [it, nueva] = indices_.emplace(k, static_cast<std::uint32_t>(tabla_.size()));
        if (nueva) tabla_.push_back(k);
        poner32(s, it->second);
    }

    void escribir(std::string& s, const Kv& kv) {
        s += static_cast<char>(kv.tipo);
        clave(s, kv.clave);
        switch (kv.tipo) {
            case 0:
                for (const auto& h : kv.hijos) escribir(s, h);
                s += '\x08';
                break;
            case 1:
                s += kv.texto;
                s += '\0';
                break;
            case 5:
                for (char32_t c : nucleo::utf8::a_u32(kv.texto)) {
                    auto unidad = [&](std::uint32_t u) {
                        s += static_cast<char>(u & 0xFF);
                        s += static_cast<char>(u >> 8);
                    };
                    // Characters beyond 16 bits need two units: U+1F600 becomes D83D and DE00,
                    // written as 3D D8 00 DE.
                    if (c >= 0x10000) {
                        unidad(0xD800 + ((c - 0x10000) >> 10));
                        unidad(0xDC00 + ((c - 0x10000) & 0x3FF));
                    } else {
                        unidad(c);
                    }
                }
                // The end mark is one whole 16-bit zero unit.
                s.append(2, '\0');
                break;
            default:
                poner32(s, kv.entero);
                break;
        }
    }

    std::uint8_t version_;
    std::vector<std::pair<std::uint32_t, Kv>> apps_;
    std::vector<std::string> tabla_;
    std::map<std::string, std::uint32_t> indices_;
};

// The usual shape of one app in the cache.
inline Kv app_comun(const std::string& tipo, const std::string& nombre, std::vector<Kv> extra_common = {},
                    std::vector<Kv> otras = {}) {
    std::vector<Kv> common = {txt("type", tipo), txt("name", nombre)};
    for (auto& e : extra_common) common.push_back(std::move(e));
    std::vector<Kv> hijos = {sec("common", std::move(common))};
    for (auto& o : otras) hijos.push_back(std::move(o));
    return sec("appinfo", std::move(hijos));
}

// Values go in unescaped, so a quote or backslash must arrive already escaped. `extra` lands
// inside AppState and must bring its own tabs and line ends. An empty `installdir` drops that
// line.
inline std::string manifiesto(const std::string& appid, const std::string& nombre, const std::string& flags,
                              const std::string& installdir, const std::string& extra = "") {
    std::string s = "\"AppState\"\n{\n";
    s += "\t\"appid\"\t\t\"" + appid + "\"\n";
    s += "\t\"Universe\"\t\t\"1\"\n";
    s += "\t\"name\"\t\t\"" + nombre + "\"\n";
    s += "\t\"StateFlags\"\t\t\"" + flags + "\"\n";
    if (!installdir.empty()) s += "\t\"installdir\"\t\t\"" + installdir + "\"\n";
    s += extra;
    s += "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n";
    return s;
}

}  // namespace generador
