/*
 * Turns free text that names graphics cards or processors into performance scores. Text is
 * normalised first, then each pattern runs over it and every recognised model adds one score to a
 * list, from a table or from a formula on its digits. Intel Core i numbers go through
 * `puntuar_numero_cpu` and four-digit Ryzen numbers through `puntuar_digitos_modelo`. Callers can
 * reduce a list to its highest score or its geometric mean. The only shared state is the table of
 * compiled patterns, filled on demand under once flags.
 */
#include "fichas/modelos/puntuar.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "fichas/modelos/marcas.hpp"
#include "nucleo/texto.hpp"

namespace requisitos {

namespace {

// ---- the patterns, each compiled by its first user ---------------------------------------

enum Patron : std::size_t {
    // The values index `kTextos` and both arrays of `Patrones`, so names and pattern texts must
    // stay in the same order, with `total_patrones` last because it gives the array sizes.
    g_geforce, g_rx, g_r7_r9, g_uhd_numero, g_uhd_eu, g_hd, g_arc_ab, g_arc_ultra, g_xe, g_vega, g_mx, g_t,
    g_radeon_ms, g_radeon_8000s, g_radeon_cu,
    c_core_i, c_ultra, c_core_serie, c_serie_n, c_ryzen, c_ryzen_z, c_ryzen_ai, c_fx, c_nivel_intel, c_nivel_ryzen,
    total_patrones,
};

// Written for text that `normalizar` has already lower-cased; capitals would not match. The
// optional spaces and dash let "rtx 3060", "rtx-3060" and "rtx3060" all read alike.
constexpr std::array<const char*, total_patrones> kTextos = {
    R"(\b(rtx|gtx|gts|gt)\s*-?\s*(\d{3,4})\s*(ti|super)?\b)",
    R"(\brx\s*-?\s*(\d{3,4})\s*(xtx|xt|gre)?(m|s)?\b)",
    R"(\br([79])\s*-?\s*(\d{3})\s*(x)?\b)",
    R"(\buhd\s*(?:graphics\s*)?(\d{3})\b)",
    R"(\buhd\s*graphics\s*\((\d{1,3})\s*eu\))",
    R"(\bhd\s*(?:graphics\s*)?(\d{3,4})\b)",
    R"(\barc\s*([ab])\s*(\d{3})(m)?\b)",
    R"(\barc\s*(1[0-9]{2})([vt])\b)",
    R"(\b(arc\s*|intel\s*)graphics\s*\((\d{1,2})\s*xe\))",
    R"(\bvega\s*(\d{1,2})\b)",
    R"(\bmx\s*(\d{3})\b)",
    R"(\b(?:nvidia|quadro)\s+t(400|500|550|600|1000|1200)\b)",
    R"(\bradeon\s*(\d{3})[ms]\b)",
    R"(\bradeon\s*(8\d{3})s\b)",
    R"(\bradeon\s*graphics\s*\((\d{1,2})\s*cu(?:\s*,\s*rdna\s*([\d.]+))?\))",
    R"(\bi([3579])\s*-?\s*(\d{3,5})([a-z]{0,2}\d?)\b)",
    R"(\bultra\s*([579])\s*(\d{3})([a-z]{0,2})\b)",
    R"(\bcore\s*([357])\s*(\d{3})([a-z]{0,2})\b)",
    R"(\b(?:intel\s*(?:processor\s*)?|i3\s*-?\s*)n(\d{2,3})\b)",
    R"(\bryzen\s*([3579])\s*(?:pro\s*)?(\d{4})([a-z0-9]{0,4})\b)",
    R"(\bryzen\s*z([12])\s*(extreme|go)?\b)",
    R"(\bryzen\s*ai\s*(max\s*\+?|[3579])\s*(?:pro\s*)?(?:hx\s*)?(\d{3})\b)",
    R"(\bfx\s*-?\s*(\d)(\d{3}))",
    R"(\bi([3579])\b)",
    R"(\bryzen\s*([3579])\b)",
};

struct Patrones {
    std::array<std::once_flag, total_patrones> hecho;
    std::array<std::unique_ptr<re2::RE2>, total_patrones> lista;
};

// Safe to call from several threads: the static is built once, each pattern compiles under its own
// flag, and RE2 allows concurrent matching on a const object.
const re2::RE2& patron(Patron p) {
    static Patrones todos;
    std::call_once(todos.hecho[p], [&] { todos.lista[p] = std::make_unique<re2::RE2>(kTextos[p]); });
    return *todos.lista[p];
}

// The groups of one match; a group that took no part reads as empty text.
class Grupos {
public:
    // The pieces point into the searched text and own nothing, so a `Grupos` and the views it
    // returns are valid only while that text lives.
    explicit Grupos(std::vector<re2::StringPiece> g) : g_(std::move(g)) {}
    std::string_view operator[](std::size_t i) const {
        if (i >= g_.size() || g_[i].data() == nullptr) return {};
        return {g_[i].data(), g_[i].size()};
    }
    // Tells a group that matched from one that took no part, which `operator[]` alone cannot do
    // for an empty match. It is used for optional letters such as the laptop "m".
    bool participa(std::size_t i) const { return i < g_.size() && g_[i].data() != nullptr; }
    // Subtracts pointers, so `texto` must be the same buffer the match was made on; an equal copy
    // would give a meaningless offset.
    std::size_t inicio(std::string_view texto) const { return static_cast<std::size_t>(g_[0].data() - texto.data()); }

private:
    std::vector<re2::StringPiece> g_;
};

// Every non-overlapping match, left to right; returns how many there were.
template <class F>
int cada_coincidencia(Patron p, std::string_view texto, F&& usar) {
    const auto& re = patron(p);
    const int n = re.NumberOfCapturingGroups() + 1;
    const re2::StringPiece todo(texto.data(), texto.size());
    std::size_t desde = 0;
    int cuantas = 0;
    while (desde <= texto.size()) {
        std::vector<re2::StringPiece> g(static_cast<std::size_t>(n));
        // The whole text is passed with a start offset instead of a shortened view, so that \b
        // still sees the character before `desde`.
        if (!re.Match(todo, desde, texto.size(), re2::RE2::UNANCHORED, g.data(), n)) break;
        ++cuantas;
        Grupos grupos(g);
        usar(grupos);
        const std::size_t fin = static_cast<std::size_t>(g[0].data() - texto.data()) + g[0].size();
        // Moving on by at least one byte keeps an empty match from looping forever.
        desde = fin > desde ? fin : desde + 1;
    }
    // Counts matches, not scores: a match whose number is in no table is included although `usar`
    // added nothing.
    return cuantas;
}

std::optional<std::uint32_t> numero(std::string_view s) { return nucleo::texto::leer_u32(s); }

bool es_uno_de(std::string_view s, std::initializer_list<std::string_view> lista) {
    for (auto v : lista)
        if (s == v) return true;
    return false;
}

bool contiene(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// Lower-casing comes first because the "(r)" and "(tm)" searches are in small letters. With
// `grafica`, "geforce" becomes a space and "nvidia" gets spaces around it, so a glued name like
// "geforcertx 3060" still offers the word boundary the patterns ask for. The word "nvidia" itself
// must survive, since the T-series pattern needs it.
std::string normalizar(std::string_view texto, bool grafica) {
    std::string t = nucleo::texto::minusculas(texto);
    t = nucleo::texto::reemplazar_todo(t, "(r)", "");
    t = nucleo::texto::reemplazar_todo(t, "(tm)", "");
    if (grafica) {
        t = nucleo::texto::reemplazar_todo(t, "geforce", " ");
        t = nucleo::texto::reemplazar_todo(t, "nvidia", " nvidia ");
    }
    return quitar_marcas(t, "");
}

std::uint32_t recortar(double v) {
    // Written as a negation so that NaN is caught along with zero and negatives. Both limits are
    // needed because converting an out-of-range double to an integer is undefined.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}
// Nearest whole number, halves away from zero.
std::uint32_t redondear(double v) { return recortar(std::round(v)); }

// ---- graphics tables ----------------------------------------------------------------------

struct Fila {
    // The number is the key, without its prefix. In {1650, 7800, 0, 10000} the Super scores 10000,
    // while a Ti, having 0, would fall back to 7800.
    std::uint32_t numero;
    std::uint32_t simple;
    std::uint32_t ti = 0;     // 0: the plain score
    std::uint32_t super = 0;
};

// GT, GTS, GTX and RTX share this table, so a number may appear only once; `buscar` stops at the
// first row that has it.
constexpr Fila kGeforce[] = {
    {240, 600},     {250, 900},     {260, 1100},          {275, 1200},          {280, 1300},
    {285, 1500},    {430, 700},     {440, 1000},          {450, 1500},          {460, 2500},
    {465, 2800},    {470, 3100},    {480, 3500},          {550, 1900},          {560, 2900, 3200},
    {570, 3700},    {580, 4200},    {590, 5000},          {630, 800},           {640, 1100},
    {650, 1900, 2800}, {660, 4200, 4600}, {670, 5500},    {680, 5900},          {690, 7000},
    {710, 600},     {730, 900},     {740, 2000},          {750, 3400, 3900},    {760, 5000},
    {770, 6200},    {780, 8200, 9500}, {950, 5300},       {960, 6000},          {970, 9700},
    {980, 11100, 13400}, {1030, 2700}, {1050, 4900, 6000}, {1060, 10000},      {1070, 13400, 14300},
    {1080, 15300, 18300}, {1630, 4800}, {1650, 7800, 0, 10000}, {1660, 11300, 11700, 11900},
    {2050, 5500},   {2060, 14000, 0, 16500}, {2070, 16500, 0, 18200}, {2080, 18700, 21500, 19500},
    {3050, 12800},  {3060, 17000, 20000}, {3070, 22000, 23000}, {3080, 24500, 26000}, {3090, 26500},
    {4050, 15000},  {4060, 19800, 22500}, {4070, 27000, 31000, 30000}, {4080, 35000, 0, 36000},
    {4090, 38000},  {5050, 16000},  {5060, 20000, 23000}, {5070, 28000, 32000}, {5080, 36000},
    {5090, 40000},
};

// RX: the "ti" column holds "xt", the "super" column "xtx".
constexpr Fila kRx[] = {
    {460, 4000},   {470, 7000},   {480, 8500},          {550, 2800},   {560, 4500},   {570, 7300},
    {580, 8800},   {590, 9500},   {5300, 7000},         {5500, 9000},  {5600, 13800}, {5700, 15000, 16500},
    {6400, 5700},  {6500, 7500},  {6600, 14000, 15700}, {6650, 16000}, {6700, 17500, 19000},
    {6750, 19500}, {6800, 22500, 24000}, {6900, 25000}, {6950, 25500}, {7600, 16000, 16500},
    {7700, 21000}, {7800, 23500}, {7900, 25000, 28500, 31000}, {9060, 20000}, {9070, 27500, 30000},
};

// R7 and R9 need separate tables because 370 exists in both, with 3800 points here and 4000 in the
// next.
constexpr Fila kR7[] = {{240, 1000}, {250, 1500}, {260, 2800}, {265, 3500}, {360, 3000}, {370, 3800}};
constexpr Fila kR9[] = {{270, 4300}, {280, 5500}, {285, 5800}, {290, 7900}, {370, 4000}, {380, 5500}, {390, 8500}};

// Returns a pointer into the constant table, or null when the number is unknown, which callers
// take as "add no score".
template <std::size_t N>
const Fila* buscar(const Fila (&tabla)[N], std::uint32_t n) {
    for (const auto& f : tabla)
        if (f.numero == n) return &f;
    return nullptr;
}

struct Par {
    std::uint32_t numero;
    std::uint32_t puntos;
};
// `otro` is the score for a number not listed; passing 0 lets the caller detect the miss, since no
// row holds 0 points.
template <std::size_t N>
std::uint32_t de_tabla(const Par (&tabla)[N], std::uint32_t n, std::uint32_t otro) {
    for (const auto& p : tabla)
        if (p.numero == n) return p.puntos;
    return otro;
}

constexpr Par kHdIntel[] = {{500, 600},  {505, 600},  {510, 600},  {515, 950},  {520, 950},  {530, 950},
                            {600, 600},  {610, 600},  {615, 1100}, {620, 1100}, {630, 1100}, {2000, 200},
                            {2500, 250}, {3000, 250}, {4000, 450}, {4200, 450}, {4400, 650}, {4600, 650},
                            {5000, 650}, {5500, 800}, {5600, 800}, {6000, 800}};
constexpr Par kHdAmd[] = {{2900, 350},  {3850, 450},  {3870, 500},  {4670, 600},  {4770, 1000}, {4850, 1200},
                          {4870, 1500}, {4890, 1600}, {5670, 800},  {5750, 1300}, {5770, 1500}, {5830, 2000},
                          {5850, 2400}, {5870, 2800}, {5970, 3500}, {6570, 700},  {6670, 1100}, {6750, 1300},
                          {6770, 1400}, {6790, 2000}, {6850, 2300}, {6870, 2700}, {6950, 3000}, {6970, 3100},
                          {6990, 4500}, {7750, 1600}, {7770, 2400}, {7790, 2800}, {7850, 3500}, {7870, 4100},
                          {7950, 5000}, {7970, 5700}, {7990, 7500}};
constexpr Par kMx[] = {{570, 6000}, {550, 5000}, {450, 4300}, {350, 2900}, {330, 2900},
                       {250, 2600}, {150, 2600}, {230, 2000}, {130, 1400}};
constexpr Par kT[] = {{400, 3300}, {500, 4100}, {550, 5300}, {600, 6700}, {1000, 7000}, {1200, 7800}};
constexpr Par kRadeonMs[] = {{890, 9000}, {880, 8200}, {860, 6500}, {840, 5500}, {820, 3500}, {780, 7500},
                             {760, 6000}, {740, 5000}, {680, 6500}, {660, 4800}, {610, 1500}};

// An HD part with no maker named nearby: these numbers are Intel's.
bool hd_de_intel(std::string_view numero) {
    // Consulted only when the text just before "hd" names no maker: a bare "hd 4000" is read as
    // Intel, a bare "hd 7850" as AMD.
    return es_uno_de(numero, {"2000", "2500", "3000", "4000", "4200", "4400", "4600", "5000", "5500", "6000"});
}

std::uint32_t puntos_hd(std::string_view texto, const Grupos& g) {
    // The maker is read from the few bytes before the match, widened to whole characters.
    const std::size_t fin = g.inicio(texto);
    // Twelve bytes are enough for "amd radeon " or "intel ". Bytes of the form 10xxxxxx continue a
    // UTF-8 character, so the start steps back until it no longer cuts one in half.
    std::size_t principio = fin > 12 ? fin - 12 : 0;
    while (principio > 0 && (static_cast<unsigned char>(texto[principio]) & 0xC0) == 0x80) --principio;
    const std::string_view antes = texto.substr(principio, fin - principio);
    bool intel;
    // Intel is tested first, so it wins when both makers appear within those bytes.
    if (contiene(antes, "intel")) intel = true;
    else if (contiene(antes, "radeon") || contiene(antes, "amd") || contiene(antes, "ati")) intel = false;
    else intel = hd_de_intel(g[1]);
    const auto n = numero(g[1]);
    if (!n) return 400;
    // Numbers under 1000 go to the Intel table even if AMD was named, as the AMD table starts at
    // 2900.
    if (intel || *n < 1000) return de_tabla(kHdIntel, *n, 400);
    if (auto p = de_tabla(kHdAmd, *n, 0)) return p;
    // Estimates for unlisted AMD numbers by series: 7730 gets 1500 and 6450 gets 900, while
    // anything outside both ranges gets 400.
    if (*n >= 7000 && *n <= 7999) return 1500;
    if (*n >= 5000 && *n <= 6999) return 900;
    return 400;
}

}  // namespace

// Scores are grouped by pattern, not by position in the text, and repeated mentions are kept. "GTX
// 1060 or RX 580" gives {10000, 8800}; text with no known model gives an empty list.
Puntos puntuar_modelo(std::string_view entrada) {
    const std::string t = normalizar(entrada, true);
    Puntos r;
    cada_coincidencia(g_geforce, t, [&](const Grupos& g) {
        const auto n = numero(g[2]);
        const Fila* f = n ? buscar(kGeforce, *n) : nullptr;
        if (!f) return;
        std::uint32_t p = f->simple;
        // A variant without its own figure keeps the plain score, so a marked card is never
        // dropped for lack of a column.
        if (g[3] == "ti" && f->ti) p = f->ti;
        if (g[3] == "super" && f->super) p = f->super;
        r.push_back(p);
    });
    cada_coincidencia(g_rx, t, [&](const Grupos& g) {
        const auto n = numero(g[1]);
        const Fila* f = n ? buscar(kRx, *n) : nullptr;
        if (!f) return;
        // "gre" is matched by the pattern but has no column, so a 7900 gre keeps 25000. The laptop
        // cut comes after the variant is chosen: a 6800m gets 22500 × 4 / 5 = 18000.
        std::uint32_t p = f->simple;
        if (g[2] == "xt" && f->ti) p = f->ti;
        if (g[2] == "xtx" && f->super) p = f->super;
        // A laptop part ("m" or "s").
        if (g.participa(3)) p = static_cast<std::uint32_t>(static_cast<std::uint64_t>(p) * 4 / 5);
        r.push_back(p);
    });
    cada_coincidencia(g_r7_r9, t, [&](const Grupos& g) {
        const auto n = numero(g[2]);
        if (!n) return;
        const Fila* f = g[1] == "7" ? buscar(kR7, *n) : buscar(kR9, *n);
        if (!f) return;
        std::uint32_t p = f->simple;
        // The "x" model gains a twelfth in whole numbers: a 290x gets 7900 + 658 = 8558.
        if (g.participa(3)) p += p / 12;
        r.push_back(p);
    });
    cada_coincidencia(g_uhd_numero, t, [&](const Grupos& g) {
        const auto m = g[1];
        if (m == "770") r.push_back(1700);
        else if (m == "750") r.push_back(1500);
        else if (m == "730" || m == "630") r.push_back(1300);
        else if (m == "610") r.push_back(700);
        else r.push_back(1000);
    });
    // Reads names with a unit count, as igpu.cpp writes them: "uhd graphics (24 eu)" gives 1300.
    // Each limit is inclusive, so 32 units still give 1700 and 33 give 2100.
    cada_coincidencia(g_uhd_eu, t, [&](const Grupos& g) {
        const auto n = numero(g[1]);
        if (!n || *n < 17) r.push_back(900);
        else if (*n <= 24) r.push_back(1300);
        else if (*n <= 32) r.push_back(1700);
        else if (*n <= 48) r.push_back(2100);
        else if (*n <= 64) r.push_back(2400);
        else r.push_back(2700);
    });
    // The \b before "hd" cannot match inside "uhd", so a UHD name is not scored a second time
    // here.
    cada_coincidencia(g_hd, t, [&](const Grupos& g) { r.push_back(puntos_hd(t, g)); });
    cada_coincidencia(g_arc_ab, t, [&](const Grupos& g) {
        const auto m = g[2];
        std::uint32_t p;
        if (g[1] == "b") {
            p = m == "580" ? 17000 : m == "570" ? 15500 : m == "390" ? 10000 : 8000;
        } else {
            p = m == "770"   ? 14500
                : m == "750" ? 13500
                : m == "580" ? 12000
                : m == "380" ? 5000
                : m == "370" ? 4500
                : m == "310" ? 3000
                             : 8000;
        }
        // Applied after the table, so unlisted laptop numbers are reduced as well; an a770m gets
        // 14500 × 4 / 5 = 11600.
        if (g.participa(3)) p = p * 4 / 5;
        r.push_back(p);
    });
    cada_coincidencia(g_arc_ultra, t, [&](const Grupos& g) {
        if (g[1] == "140" && g[2] == "v") r.push_back(8000);
        else if (g[1] == "140" && g[2] == "t") r.push_back(6500);
        else if (g[1] == "130" && g[2] == "v") r.push_back(7000);
        else r.push_back(5500);
    });
    // The first group carries any space that follows the word, hence `starts_with` and not
    // equality. The same unit count scores by family: 4 units are 4000 for Arc and 3500 for plain
    // Intel graphics.
    const int xe = cada_coincidencia(g_xe, t, [&](const Grupos& g) {
        const std::uint32_t n = numero(g[2]).value_or(0);
        if (g[1].starts_with("arc")) r.push_back(n < 7 ? 4000 : n == 7 ? 5000 : n == 8 ? 6000 : 8000);
        else r.push_back(n < 3 ? 2000 : n == 3 ? 2800 : n == 4 ? 3500 : 4500);
    });
    // Without the count check "arc graphics (8 xe)" would add this general score on top of its own
    // 6000.
    if (xe == 0 && contiene(t, "arc graphics")) r.push_back(5500);
    if (contiene(t, "iris xe")) r.push_back(2700);
    cada_coincidencia(g_vega, t, [&](const Grupos& g) {
        const auto m = g[1];
        // The digit count splits the cases first: one digit has its own short list, two digits
        // cover both 10 and 11 and the far higher 56 and 64.
        if (m.size() == 1) r.push_back(m == "8" ? 2000 : m == "7" ? 1800 : 1500);
        else r.push_back(m == "64" ? 13000 : m == "56" ? 12000 : m == "11" ? 2600 : m == "10" ? 2400 : 1500);
    });
    cada_coincidencia(g_mx, t, [&](const Grupos& g) { r.push_back(de_tabla(kMx, numero(g[1]).value_or(0), 1200)); });
    // The pattern admits only the six numbers in `kT`, so the fallback 0 is never reached.
    cada_coincidencia(g_t, t, [&](const Grupos& g) {
        if (auto n = numero(g[1])) r.push_back(de_tabla(kT, *n, 0));
    });
    // Takes three-digit numbers only; the four-digit 8000 series has its own pattern next, so the
    // two cannot score the same part.
    cada_coincidencia(g_radeon_ms, t,
                      [&](const Grupos& g) { r.push_back(de_tabla(kRadeonMs, numero(g[1]).value_or(0), 3000)); });
    cada_coincidencia(g_radeon_8000s, t, [&](const Grupos& g) {
        r.push_back(g[1] == "8060" ? 15000 : g[1] == "8050" ? 12000 : 8000);
    });
    cada_coincidencia(g_radeon_cu, t, [&](const Grupos& g) {
        const std::uint32_t n = numero(g[1]).value_or(0);
        if (n < 3) r.push_back(1200);
        else if (n <= 4) r.push_back(2500);
        else if (n <= 6) r.push_back(4800);
        else if (n <= 8) r.push_back(6000);
        else if (n <= 12) {
            // The generation matters only from 9 to 12 units: "radeon graphics (12 cu, rdna 3)"
            // gives 7500, and without the rdna part 6500.
            bool rdna3 = false;
            if (g.participa(2)) {
                const auto texto = g[2];
                float v = 0;
                const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
                // The whole group must parse, so digits and dots that form no single number, such
                // as "1.2.3", count as an older generation.
                rdna3 = error == std::errc{} && fin == texto.data() + texto.size() && v >= 3.0f;
            }
            r.push_back(rdna3 ? 7500 : 6500);
        } else {
            r.push_back(9000);
        }
    });
    if (contiene(t, "radeon vii")) r.push_back(16000);
    // "r9 fury x" also contains "r9 fury", so the longer name is tested first and the else keeps
    // it to one score.
    if (contiene(t, "fury x")) r.push_back(10200);
    else if (contiene(t, "r9 fury") || contiene(t, "radeon fury")) r.push_back(9700);
    if (contiene(t, "custom gpu 0405") || contiene(t, "custom gpu 0932") || contiene(t, "van gogh") ||
        contiene(t, "steam deck"))
        r.push_back(3800);
    return r;
}

// Works in two stages: patterns with a model number first, and only if they all find nothing, the
// vaguer readings by tier, old family or core count.
Puntos analizar_cpu(std::string_view entrada) {
    const std::string t = normalizar(entrada, false);
    Puntos r;
    // 5 is the middle tier, used if the digit cannot be read.
    auto nivel = [](std::string_view g) { return static_cast<int>(numero(g).value_or(5)); };
    cada_coincidencia(c_core_i, t,
                      [&](const Grupos& g) { r.push_back(puntuar_numero_cpu(nivel(g[1]), g[2], g[3])); });
    cada_coincidencia(c_ultra, t, [&](const Grupos& g) {
        // The tier sets the base and the suffix scales it: an Ultra 9 285k gives 38000 × 1.35 =
        // 51300. A suffix not listed, such as "h", keeps the base.
        const double base = g[1] == "5" ? 25000 : g[1] == "7" ? 30000 : 38000;
        const auto s = g[3];
        double f = 1;
        if (s == "k" || s == "kf" || s == "ks") f = 1.35;
        else if (s == "u") f = 0.55;
        else if (s == "v") f = 0.65;
        else if (s == "hx") f = 1.4;
        r.push_back(recortar(base * f));
    });
    // The pattern wants the tier digit right after "core", so "core i5" and "core ultra 5" do not
    // score here again. A Core 5 120u gives 19000 × 0.6 = 11400.
    cada_coincidencia(c_core_serie, t, [&](const Grupos& g) {
        const double base = g[1] == "3" ? 8000 : g[1] == "5" ? 19000 : 27000;
        const auto s = g[3];
        const double f = s == "u" ? 0.6 : s == "h" ? 1.05 : 1;
        r.push_back(recortar(base * f));
    });
    cada_coincidencia(c_serie_n, t, [&](const Grupos& g) {
        const auto n = numero(g[1]);
        if (n && (*n == 300 || *n == 305 || *n == 355)) r.push_back(7800);
        else if (n && (*n == 150 || *n == 250)) r.push_back(5900);
        else r.push_back(5300);
    });
    cada_coincidencia(c_ryzen, t,
                      [&](const Grupos& g) { r.push_back(puntuar_digitos_modelo(nivel(g[1]), g[2], g[3])); });
    cada_coincidencia(c_ryzen_z, t, [&](const Grupos& g) {
        if (g[1] == "1") r.push_back(g[2] == "extreme" ? 22500 : 19500);
        else r.push_back(g[2] == "go" ? 12500 : g[2] == "extreme" ? 25500 : 18500);
    });
    cada_coincidencia(c_ryzen_ai, t, [&](const Grupos& g) {
        const std::uint32_t n = numero(g[2]).value_or(0);
        // The group holds either a tier digit or a form of "max", whose plus sign may follow a
        // space; comparing only the start covers "max", "max+" and "max +".
        if (g[1].size() >= 3 && g[1].starts_with("max")) {
            r.push_back(n == 380   ? 30000
                        : n == 385 ? 34000
                        : n == 390 ? 43000
                        : n == 392 ? 45000
                        : n == 395 ? 50000
                                   : 40000);
        } else {
            r.push_back(n == 330                ? 16000
                        : n == 340 || n == 345 ? 21000
                        : n == 365             ? 30000
                        : n == 370 || n == 375 ? 33000
                                               : 25000);
        }
    });
    cada_coincidencia(c_fx, t, [&](const Grupos& g) {
        const auto d = numero(g[1]);
        // The series digit alone decides: fx-8350 gives 8 × 1050 = 8400.
        r.push_back(d ? 1050 * *d : 4200);
    });
    // Stopping here is essential: "i5" inside "i5-12400" also matches the bare tier pattern and
    // would add a second, much lower score.
    if (!r.empty()) return r;

    // Nothing with a model number: the bare tiers, then the old families, then core counts.
    cada_coincidencia(c_nivel_intel, t, [&](const Grupos& g) { r.push_back(puntuar_numero_cpu(nivel(g[1]), "2000", "")); });
    cada_coincidencia(c_nivel_ryzen, t,
                      [&](const Grupos& g) { r.push_back(puntuar_digitos_modelo(nivel(g[1]), "1000", "")); });
    if (contiene(t, "core 2 quad") || contiene(t, "phenom ii x4") || contiene(t, "athlon ii x4")) r.push_back(2200);
    else if (contiene(t, "core 2 duo") || contiene(t, "athlon 64 x2") || contiene(t, "phenom ii x2")) r.push_back(1000);
    // Core counts are the last resort. "core 2 quad" already has its 2200 by now and would
    // otherwise gain 3500 for the word "quad".
    if (r.empty()) {
        struct Grupo {
            std::initializer_list<std::string_view> palabras;
            std::uint32_t puntos;
        };
        // Ordered from most cores to fewest, and the loop stops at the first group found, so text
        // with several counts adds only the highest.
        const Grupo grupos[] = {{{"8-core", "octa", "8 core"}, 9000},
                                {{"6-core", "hexa", "6 core"}, 6500},
                                {{"quad", "4-core", "4 core"}, 3500},
                                {{"dual", "2-core", "2 core"}, 1500}};
        for (const auto& gr : grupos) {
            bool hay = false;
            for (auto p : gr.palabras) hay = hay || contiene(t, p);
            if (hay) {
                r.push_back(gr.puntos);
                break;
            }
        }
    }
    return r;
}

// The text describes one machine, so several matches are readings of one processor and the highest
// wins. Unrecognised text gives nullopt, not a score of 0.
std::optional<std::uint32_t> puntuar_cpu_equipo(std::string_view modelo) {
    auto p = analizar_cpu(modelo);
    if (p.empty()) return std::nullopt;
    std::uint32_t mayor = 0;
    for (auto v : p) mayor = std::max(mayor, v);
    return mayor;
}

namespace {
bool digito(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Single precision throughout: the scale's figures were set with it.
std::uint32_t puntuar_numero_cpu(int nivel, std::string_view m, std::string_view s) {
    // Fewer than four digits mean generation 1; four digits not starting with 1 give their first
    // digit ("8700" is 8); otherwise the first two count ("12400" is 12, "1135" is 11). Anything
    // that is not a digit there falls back to 2.
    int generacion;
    if (m.size() < 4) generacion = 1;
    else if (m.size() == 4 && m[0] != '1') generacion = digito(m[0]) ? m[0] - '0' : 2;
    else generacion = digito(m[0]) && digito(m[1]) ? (m[0] - '0') * 10 + (m[1] - '0') : 2;

    // Splits "g7" into "g" plus a note that digits followed, because "g" is reduced only in that
    // form.
    std::string_view letras = s;
    while (!letras.empty() && digito(letras.back())) letras.remove_suffix(1);
    const bool con_cifras = letras.size() != s.size();

    float base;
    float h;
    float u;
    if (generacion >= 12) {
        static constexpr float kTabla[4][3] = {
            {14000, 14600, 15000}, {19500, 25000, 25500}, {31000, 42000, 44000}, {38000, 55000, 57000}};
        // Tiers other than 3, 5 and 7 use the last row, and generations above 14 use the last
        // column, so the indexes cannot leave the table.
        const int fila = nivel == 3 ? 0 : nivel == 5 ? 1 : nivel == 7 ? 2 : 3;
        const int columna = generacion == 12 ? 0 : generacion == 13 ? 1 : 2;
        base = kTabla[fila][columna];
        std::uint32_t k = 0;
        if (m.size() >= 3) {
            auto ultimas = m.substr(m.size() - 3);
            if (digito(ultimas[0]) && digito(ultimas[1]) && digito(ultimas[2]))
                k = static_cast<std::uint32_t>((ultimas[0] - '0') * 100 + (ultimas[1] - '0') * 10 + (ultimas[2] - '0'));
        }
        // Separates the stronger tier 5 parts by their last three digits, the higher threshold
        // first: 13600 gives 25000 × 1.45 = 36250, 13500 gives 25000 × 1.25 = 31250, and 13400
        // stays at 25000.
        if (nivel == 5 && k >= 551) base *= 1.45f;
        else if (nivel == 5 && k >= 451) base *= 1.25f;
        if (nivel == 7 && (letras == "k" || letras == "kf" || letras == "ks")) base *= 1.1f;
        h = 0.8f;
        u = 0.5f;
    } else if (generacion == 11 && m.size() == 5) {
        // Five-digit generation 11 has bases of its own; four-digit models such as 1135g7 take the
        // branch below.
        base = nivel == 3 ? 11500.0f : nivel == 5 ? 17000.0f : nivel == 7 ? 19500.0f : 20500.0f;
        h = 0.95f;
        u = 0.55f;
    } else {
        static constexpr float kFactores[10] = {0.8f, 1.0f, 1.1f, 1.2f, 1.25f, 1.35f, 1.45f, 2.1f, 2.3f, 2.6f};
        const float de_nivel = nivel == 3 ? 2000.0f : nivel == 5 ? 3800.0f : nivel == 7 ? 5500.0f : 8000.0f;
        // The table covers generations 1 to 10 and the range check guards its index; 2.9 serves
        // four-digit generation 11. An i5-1135g7 gives 3800 × 2.9 × 0.65 = 7163.
        const float factor = generacion >= 1 && generacion <= 10 ? kFactores[generacion - 1] : 2.9f;
        base = de_nivel * factor;
        h = generacion == 11 ? 0.95f : 0.8f;
        u = 0.55f;
    }

    // Stays 1 for every suffix without a branch, such as "k", "t" or "f". `h` and `u` were set
    // with the base because those cuts vary by generation: an i5-8250u gives 3800 × 2.1 × 0.55 =
    // 4389.
    float f = 1.0f;
    if (letras.empty()) f = 1.0f;
    else if (letras == "h") f = h;
    else if (letras == "m") f = 0.8f;
    else if (letras == "p") f = 0.6f;
    else if (letras == "u") f = u;
    else if (letras == "y") f = 0.4f;
    else if (letras == "hx") f = 1.0f;
    else if (letras == "hq" || letras == "hk") f = 0.9f;
    else if (letras == "mq" || letras == "qm") f = 0.8f;
    else if (con_cifras && letras.starts_with('g')) f = 0.65f;
    const float puntos = base * f;
    return redondear(puntos);
}

std::uint32_t puntuar_digitos_modelo(int nivel, std::string_view m, std::string_view s) {
    // `d` is the series, 1 if unreadable; `e` is the third digit, which only some mobile series
    // look at.
    const int d = !m.empty() && digito(m[0]) ? m[0] - '0' : 1;
    const int e = m.size() >= 3 && digito(m[2]) ? m[2] - '0' : 0;
    // The three flags exclude one another, so one suffix factor applies at the end. Suffixes such
    // as "x", "g" or none count as desktop.
    const bool x = s.starts_with("hx");
    const bool hh = s.starts_with('h') && !x;
    const bool c = s.starts_with('u') || s.starts_with('c');
    const bool movil = x || hh || c;

    float base = nivel == 3 ? 6500.0f : nivel == 5 ? 12000.0f : nivel == 7 ? 16000.0f : 26000.0f;
    // Mobile parts of the top tier start from 17600 instead of 26000, except "hx" from series 7
    // on: a Ryzen 9 7945hx gives 26000 × 2.35 × 0.9 = 54990, a 5900hx 17600 × 1.8 × 0.9 = 28512.
    if (nivel != 3 && nivel != 5 && nivel != 7 && movil && !(x && d >= 7)) base = 17600.0f;

    float g;
    if (movil) {
        switch (d) {
            case 1: g = 1.0f; break;
            case 2:
            case 3: g = 1.1f; break;
            case 4: g = 1.3f; break;
            case 5: g = (e % 2 == 1 && c) ? 1.45f : 1.8f; break;
            case 6: g = 1.9f; break;
            case 7:
                // Series 7 mobile numbers mix several speeds, told apart by the third digit: 7520
                // takes 1.45, 7840 takes 2.35, 7735 takes 1.9 and 7730 takes 1.8.
                if (e == 2) g = 1.45f;
                else if (e != 3) g = 2.35f;
                else g = m.size() >= 4 && m.substr(2, 2) == "35" ? 1.9f : 1.8f;
                break;
            case 8: g = 2.4f; break;
            default: g = 2.7f;
        }
    } else {
        static constexpr float kSobremesa[8] = {1.0f, 1.1f, 1.45f, 1.3f, 1.8f, 1.9f, 2.35f, 2.4f};
        // Series 0 and 9 lie outside the table and take 2.7. A Ryzen 5 5600x gives 12000 × 1.8 =
        // 21600.
        g = d >= 1 && d <= 8 ? kSobremesa[d - 1] : 2.7f;
    }
    const float sufijo = c ? 0.6f : x ? 0.9f : hh ? 0.75f : 1.0f;
    const float puntos = base * g * sufijo;
    return redondear(puntos);
}

std::optional<std::uint32_t> media_geometrica(Puntos puntos) {
    if (puntos.empty()) return std::nullopt;
    double suma = 0;
    // Summing logarithms avoids the overflow a product of many scores would risk; {10000, 40000}
    // gives 20000. A zero counts as 1, since log(0) is minus infinity and would pull the whole
    // mean to 0.
    for (auto p : puntos) suma += std::log(static_cast<double>(p == 0 ? 1 : p));
    return redondear(std::exp(suma / static_cast<double>(puntos.size())));
}

}  // namespace requisitos
