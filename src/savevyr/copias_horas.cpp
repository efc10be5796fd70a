// The times a copy's entries carry beside their DOS time.
#include <zip.h>

#include <limits>

#include "savevyr/copias.hpp"

namespace savevyr::copias {

namespace {

constexpr std::int64_t kNsPorSegundo = 1'000'000'000;
// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kNtfsHasta1970 = 116'444'736'000'000'000ull;
constexpr std::uint16_t kEtiquetaNtfsHoras = 0x0001;
constexpr std::size_t kLargoNtfsHoras = 24;  // last write, last access, creation

void poner_le(std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t leer_le(std::string_view s, std::size_t desde, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[desde + static_cast<std::size_t>(i)]);
    return v;
}

// Whole seconds, rounded down also before 1970.
std::int64_t segundos_de(std::int64_t ns) {
    std::int64_t s = ns / kNsPorSegundo;
    if (ns % kNsPorSegundo < 0) --s;
    return s;
}

std::optional<std::string_view> campo(zip* z, std::uint64_t indice, std::uint16_t id, zip_flags_t donde) {
    zip_uint16_t largo = 0;
    const zip_uint8_t* datos = zip_file_extra_field_get_by_id(z, indice, id, 0, &largo, donde);
    if (!datos) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(datos), largo);
}

}  // namespace

std::optional<std::string> campo_hora_unix(std::int64_t ns) {
    const std::int64_t s = segundos_de(ns);
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    std::string r;
    r.push_back('\x01');  // the last write alone
    poner_le(r, static_cast<std::uint32_t>(static_cast<std::int32_t>(s)), 4);
    return r;
}

std::string campo_hora_ntfs(std::int64_t ns) {
    // Steps before 1601 do not exist in this field: such a time is written as its first step.
    std::int64_t pasos = ns / 100;
    if (ns % 100 < 0) --pasos;
    const std::uint64_t hora = pasos >= -static_cast<std::int64_t>(kNtfsHasta1970)
                                   ? static_cast<std::uint64_t>(pasos + static_cast<std::int64_t>(kNtfsHasta1970))
                                   : 0;
    std::string r;
    poner_le(r, 0, 4);  // reserved
    poner_le(r, kEtiquetaNtfsHoras, 2);
    poner_le(r, kLargoNtfsHoras, 2);
    // The copy knows only the last write; the same time stands for the other two.
    for (int i = 0; i < 3; ++i) poner_le(r, hora, 8);
    return r;
}

std::optional<std::int64_t> leer_hora_unix(std::string_view c) {
    if (c.size() < 5 || !(static_cast<unsigned char>(c[0]) & 0x01)) return std::nullopt;
    const auto s = static_cast<std::int32_t>(static_cast<std::uint32_t>(leer_le(c, 1, 4)));
    return static_cast<std::int64_t>(s) * kNsPorSegundo;
}

std::optional<std::int64_t> leer_hora_ntfs(std::string_view c) {
    std::size_t i = 4;  // past the reserved bytes
    while (i + 4 <= c.size()) {
        const auto etiqueta = static_cast<std::uint16_t>(leer_le(c, i, 2));
        const auto largo = static_cast<std::size_t>(leer_le(c, i + 2, 2));
        i += 4;
        if (largo > c.size() - i) return std::nullopt;
        if (etiqueta == kEtiquetaNtfsHoras && largo >= kLargoNtfsHoras) {
            const std::uint64_t hora = leer_le(c, i, 8);
            // Only what a count of nanoseconds since 1970 can hold.
            constexpr auto kMaximo = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 100);
            if (hora < kNtfsHasta1970 && kNtfsHasta1970 - hora > kMaximo) return std::nullopt;
            if (hora >= kNtfsHasta1970 && hora - kNtfsHasta1970 > kMaximo) return std::nullopt;
            const std::int64_t pasos = hora >= kNtfsHasta1970 ? static_cast<std::int64_t>(hora - kNtfsHasta1970)
                                                              : -static_cast<std::int64_t>(kNtfsHasta1970 - hora);
            return pasos * 100;
        }
        i += largo;
    }
    return std::nullopt;
}

Resultado<void> poner_hora(zip* z, std::uint64_t indice, std::int64_t ns) {
    const zip_flags_t donde = ZIP_FL_LOCAL | ZIP_FL_CENTRAL;
    auto poner = [&](std::uint16_t id, const std::string& datos) -> Resultado<void> {
        if (zip_file_extra_field_set(z, indice, id, ZIP_EXTRA_FIELD_NEW, reinterpret_cast<const zip_uint8_t*>(datos.data()),
                                     static_cast<zip_uint16_t>(datos.size()), donde) != 0)
            return nucleo::fallo(zip_strerror(z));
        return nucleo::hecho();
    };
    if (auto unix_ = campo_hora_unix(ns))
        if (auto r = poner(kCampoHoraUnix, *unix_); !r) return r;
    return poner(kCampoHoraNtfs, campo_hora_ntfs(ns));
}

std::optional<std::int64_t> hora_de_entrada(zip* z, std::uint64_t indice) {
    // The central directory first: the local header is read only for a copy made by a writer that
    // kept its fields there alone.
    for (zip_flags_t donde : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
        if (auto c = campo(z, indice, kCampoHoraNtfs, donde))
            if (auto ns = leer_hora_ntfs(*c)) return ns;
        if (auto c = campo(z, indice, kCampoHoraUnix, donde))
            if (auto ns = leer_hora_unix(*c)) return ns;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, indice, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME) && st.mtime > 0)
        return static_cast<std::int64_t>(st.mtime) * kNsPorSegundo;
    return std::nullopt;
}

}  // namespace savevyr::copias
