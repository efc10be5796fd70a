#pragma once
// Steam's binary key-values, one item at a time: the apps of the app cache (appinfo.vdf) and the
// achievement schema and statistics files are all read through this one reader, so each value
// type is read the same way wherever it appears.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiendas {

// One item: a key and its value, or the end of the object open at that point.
struct ItemBinario {
    // 0 opens an object; 1 text; 2 32-bit integer; 3 float; 4 pointer; 5 UTF-16 text; 6 colour;
    // 7 unsigned 64-bit integer; 10 signed 64-bit integer. 8 and 11 end the open object.
    std::uint8_t tipo = 0;
    std::string_view clave;  // as stored, not checked as UTF-8
    std::string_view bytes;  // type 1: the text's bytes; type 5: its UTF-16LE bytes
    std::uint64_t numero = 0;  // types 2, 3, 4 and 6: the four bytes as stored; 7 and 10: the eight

    bool es_fin() const { return tipo == 8 || tipo == 11; }
    // A type whose value cannot be read, so nothing after its key can be either; the reader hands
    // it over (with its key) and the caller decides where its reading stops.
    bool desconocido() const { return tipo == 9 || tipo >= 12; }
    // A text value (types 1 and 5) as UTF-8, invalid sequences replaced.
    std::string texto() const;
};

class LectorBinario {
public:
    // The items from `desde` up to `hasta`. With `claves` (the app cache's key table) each key is
    // a four-byte index into it; otherwise a NUL-terminated text.
    LectorBinario(std::string_view datos, std::size_t desde, std::size_t hasta,
                  const std::vector<std::string_view>* claves = nullptr);
    explicit LectorBinario(std::string_view datos) : LectorBinario(datos, 0, datos.size()) {}

    // The next item; nothing once the data ends, or from an item that cannot be read whole (a
    // text without its end, a value cut short, a key outside the table) on.
    std::optional<ItemBinario> siguiente();
    bool al_final() const { return p_ >= fin_; }

private:
    bool cadena(std::string_view& s);
    bool cadena_ancha(std::string_view& s);
    bool clave(std::string_view& k);
    bool fijo(std::size_t largo, std::uint64_t& v);
    std::nullopt_t fallar();

    std::string_view d_;
    std::size_t p_ = 0;
    std::size_t fin_ = 0;
    const std::vector<std::string_view>* claves_ = nullptr;
};

}  // namespace tiendas
