/*
 * Walks a byte range of binary key-values with one forward cursor, giving out one item per call: a
 * type byte, then a key, then a value whose length depends on the type. Keys and text values are
 * views, not copies, so the caller's data and key table must outlive the items.
 */
#include "tiendas/vdf_binario.hpp"

#include <cstring>

#include "nucleo/utf8.hpp"

namespace tiendas {

std::string ItemBinario::texto() const {
    return tipo == 5 ? nucleo::utf8::con_sustitucion(nucleo::utf8::de_utf16le(bytes)) : nucleo::utf8::con_sustitucion(bytes);
}

LectorBinario::LectorBinario(std::string_view datos, std::size_t desde, std::size_t hasta,
                             const std::vector<std::string_view>* claves)
    : d_(datos), p_(desde), fin_(hasta < datos.size() ? hasta : datos.size()), claves_(claves) {}

std::nullopt_t LectorBinario::fallar() {
    p_ = fin_;  // nothing after a fault is read as items
    return std::nullopt;
}

std::optional<ItemBinario> LectorBinario::siguiente() {
    if (p_ >= fin_) return std::nullopt;
    ItemBinario item;
    item.tipo = static_cast<std::uint8_t>(d_[p_++]);
    // An end marker is a lone type byte with no key after it, so it returns before a key is read.
    if (item.es_fin()) return item;
    if (!clave(item.clave)) return fallar();
    if (item.desconocido()) return item;
    switch (item.tipo) {
        case 0: break;
        case 1:
            if (!cadena(item.bytes)) return fallar();
            break;
        case 5:
            if (!cadena_ancha(item.bytes)) return fallar();
            break;
        case 2: case 3: case 4: case 6:
            if (!fijo(4, item.numero)) return fallar();
            break;
        default:  // 7 and 10
            if (!fijo(8, item.numero)) return fallar();
            break;
    }
    return item;
}

bool LectorBinario::cadena(std::string_view& s) {
    const void* cero = p_ < fin_ ? std::memchr(d_.data() + p_, 0, fin_ - p_) : nullptr;
    if (!cero) return false;
    auto fin = static_cast<std::size_t>(static_cast<const char*>(cero) - d_.data());
    s = d_.substr(p_, fin - p_);
    p_ = fin + 1;
    return true;
}

// UTF-16 little-endian up to a two-byte NUL on a code-unit boundary.
bool LectorBinario::cadena_ancha(std::string_view& s) {
    // Stepping by two keeps `q` on unit boundaries: in 41 00 00 01 00 00 the zeros at offsets 1
    // and 2 belong to different units, so the text is the first four bytes.
    for (std::size_t q = p_; fin_ - q >= 2; q += 2) {
        if (d_[q] == 0 && d_[q + 1] == 0) {
            s = d_.substr(p_, q - p_);
            p_ = q + 2;
            return true;
        }
    }
    return false;
}

bool LectorBinario::clave(std::string_view& k) {
    if (!claves_) return cadena(k);
    std::uint64_t i = 0;
    if (!fijo(4, i) || i >= claves_->size()) return false;
    k = (*claves_)[static_cast<std::size_t>(i)];
    return true;
}

bool LectorBinario::fijo(std::size_t largo, std::uint64_t& v) {
    if (fin_ - p_ < largo) return false;
    // A four-byte read fills only the low half, so the rest must be zero first; FF FF FF FF gives
    // 4294967295, without sign extension.
    v = 0;
    // Little-endian in the file, as on every machine this builds for.
    std::memcpy(&v, d_.data() + p_, largo);
    p_ += largo;
    return true;
}

}  // namespace tiendas
