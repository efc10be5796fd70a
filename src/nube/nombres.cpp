// What the names of save copies in the cloud say: their slot, their date, and which of them are
// beyond the number to keep.
#include <time.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>
#include <unordered_set>

#include "nube/proveedores.hpp"

namespace nube::proveedores {

namespace {

constexpr std::string_view kMarcaHueco = " [Hueco ";
constexpr std::string_view kDurante = " durante la partida";
// The length of a date such as "2024-03-05 18-30-00".
constexpr std::size_t kLargoFecha = 19;

// A decimal unsigned 32-bit number, an optional "+" first; anything else is none.
std::optional<std::uint32_t> numero_u32(std::string_view s) {
    // One sign at most: "+7" gives 7, while "+" and "++7" fail the next check.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint32_t n = 0;
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Digits alone can still overflow: 4294967296 is none, not a wrapped 0.
    if (ec != std::errc() || fin != s.data() + s.size()) return std::nullopt;
    return n;
}

bool mismo_momento(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Byte-wise, a prefix counting as smaller.
bool menor(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

// Only the first mark counts: "x [Hueco 3].zip" gives 3. A missing bracket or a bad number gives
// none, which copias_sobrantes takes as slot 1.
std::optional<std::uint32_t> hueco_de_nombre(std::string_view nombre) {
    auto i = nombre.find(kMarcaHueco);
    if (i == std::string_view::npos) return std::nullopt;
    auto resto = nombre.substr(i + kMarcaHueco.size());
    auto fin = resto.find(']');
    if (fin == std::string_view::npos) return std::nullopt;
    return numero_u32(resto.substr(0, fin));
}

std::optional<std::uint64_t> fecha_de_nombre(std::string_view nombre) {
    if (nombre.size() < kLargoFecha) return std::nullopt;
    // A UTF-8 continuation byte here means the cut at 19 would split a character, so the name
    // holds no date.
    if (nombre.size() > kLargoFecha && (static_cast<unsigned char>(nombre[kLargoFecha]) & 0xC0) == 0x80)
        return std::nullopt;
    const std::string texto(nombre.substr(0, kLargoFecha));
    std::tm leida{};
    const char* fin = strptime(texto.c_str(), "%Y-%m-%d %H-%M-%S", &leida);
    // The pattern must use up the whole text; anything left over makes it no date.
    if (!fin || *fin != '\0') return std::nullopt;
    // The local time must name exactly one instant: try it as standard and as summer time and
    // keep the readings that give the same wall-clock time back.
    std::optional<std::time_t> unico;
    // mktime shifts a time that does not fit the flag, so the round trip exposes it. In Madrid,
    // 2024-03-31 02-30-00 was skipped by the clock change and neither reading comes back equal;
    // 2024-10-27 02-30-00 matches both, an hour apart. Both names give none.
    for (int verano : {0, 1}) {
        std::tm prueba = leida;
        prueba.tm_isdst = verano;
        std::time_t t = std::mktime(&prueba);
        if (t == static_cast<std::time_t>(-1)) continue;
        std::tm vuelta{};
        if (!localtime_r(&t, &vuelta) || !mismo_momento(vuelta, leida)) continue;
        if (unico && *unico != t) return std::nullopt;  // it happens twice
        unico = t;
    }
    if (!unico) return std::nullopt;
    // Dates before 1970 become 0, as the result is unsigned.
    return *unico < 0 ? 0 : static_cast<std::uint64_t>(*unico);
}

std::vector<Candidata> copias_candidatas(const std::vector<ArchivoRemoto>& listado,
                                         const std::vector<std::string>& excluidas_a,
                                         const std::vector<std::string>& excluidas_b, std::uint64_t limite) {
    std::vector<Candidata> r;
    // By hash: both pinned lists can be as long as the listing.
    std::unordered_set<std::string_view> excluidas;
    // The set holds views into the callers' two lists, which must stay unchanged while it is in
    // use.
    excluidas.reserve(excluidas_a.size() + excluidas_b.size());
    excluidas.insert(excluidas_a.begin(), excluidas_a.end());
    excluidas.insert(excluidas_b.begin(), excluidas_b.end());
    for (const auto& a : listado) {
        if (a.nombre.size() < 4 || a.nombre.compare(a.nombre.size() - 4, 4, ".zip") != 0) continue;
        if (excluidas.contains(a.nombre)) continue;
        // A limit of 0 turns the date filter off. Otherwise copies dated at or before it are left
        // out, but a name without a readable date stays a candidate.
        if (limite != 0) {
            auto f = fecha_de_nombre(a.nombre);
            if (f && *f <= limite) continue;
        }
        r.push_back({a.nombre, a.fecha});
    }
    return r;
}

std::vector<std::string> copias_sobrantes(std::vector<Candidata> candidatas, std::uint32_t conservar) {
    // Even a request for 0 keeps the first copy of each group.
    if (conservar == 0) conservar = 1;
    // Dates count only if every candidate has one. Comparing some pairs by date and others by name
    // could give a contradictory order, which the sort does not allow.
    const bool con_fechas = std::all_of(candidatas.begin(), candidatas.end(), [](const Candidata& c) { return c.fecha != 0; });
    std::stable_sort(candidatas.begin(), candidatas.end(), [&](const Candidata& a, const Candidata& b) {
        if (con_fechas && a.fecha != b.fecha) return a.fecha > b.fecha;
        // Swapped arguments sort names downwards, so those that begin with a date go newest first.
        return menor(b.nombre, a.nombre);
    });
    std::map<std::pair<std::uint32_t, bool>, std::uint32_t> vistas;
    std::vector<std::string> sobran;
    for (const auto& c : candidatas) {
        // Each slot has two separate counts, one for copies made during play and one for the rest.
        // With conservar 2, three ordinary copies in slot 1 and one in slot 2, only the last of
        // slot 1 in the sorted order is returned.
        auto grupo = std::make_pair(hueco_de_nombre(c.nombre).value_or(1), c.nombre.find(kDurante) != std::string::npos);
        if (++vistas[grupo] > conservar) sobran.push_back(c.nombre);
    }
    return sobran;
}

}  // namespace nube::proveedores
