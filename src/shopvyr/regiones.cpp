/*
 * Maps countries and interface languages to currencies and locales through constant tables, and
 * turns store texts into dates, amounts and regions. moneda_de_pais looks in its own table first
 * and hands every other country to moneda_gog, so a country missing from both tables ends in
 * "USD". Table lookups compare exact, case-sensitive codes: "jp" is not "JP". fecha_de_texto
 * splits the text itself, reads each number with leer_entero and leaves the calendar to
 * dias_hasta_mes.
 */
#include "shopvyr/regiones.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "idioma/idioma.hpp"

namespace shopvyr {

namespace {

using Fila = std::pair<std::string_view, std::string_view>;

constexpr std::array<Fila, 15> kMonedasPropias = {{{"JP", "JPY"}, {"KR", "KRW"}, {"MX", "MXN"}, {"IN", "INR"},
                                                    {"CL", "CLP"}, {"CO", "COP"}, {"NZ", "NZD"}, {"UA", "UAH"},
                                                    {"HK", "HKD"}, {"TW", "TWD"}, {"ID", "IDR"}, {"TH", "THB"},
                                                    {"MY", "MYR"}, {"PH", "PHP"}, {"ZA", "ZAR"}}};

constexpr std::array<std::string_view, 21> kEuro = {"ES", "DE", "FR", "IT", "PT", "NL", "BE", "AT", "IE", "FI", "GR",
                                                    "SK", "SI", "LT", "LV", "EE", "LU", "MT", "CY", "HR", "BG"};

constexpr std::array<Fila, 12> kMonedasGog = {{{"GB", "GBP"}, {"PL", "PLN"}, {"RU", "RUB"}, {"BR", "BRL"},
                                               {"CN", "CNY"}, {"CH", "CHF"}, {"CA", "CAD"}, {"AU", "AUD"},
                                               {"NO", "NOK"}, {"SE", "SEK"}, {"DK", "DKK"}, {"TR", "TRY"}}};

// VND and ISK are listed although neither currency table yields them, so sin_decimales also
// answers for codes that come from elsewhere.
constexpr std::array<std::string_view, 6> kSinDecimales = {"JPY", "KRW", "CLP", "VND", "ISK", "IDR"};

constexpr std::array<Fila, 9> kLocales = {{{"es", "es-ES"}, {"de", "de-DE"}, {"fr", "fr-FR"}, {"it", "it-IT"},
                                           {"ru", "ru-RU"}, {"ja", "ja-JP"}, {"pl", "pl-PL"}, {"pt-BR", "pt-BR"},
                                           {"zh-CN", "zh-Hans"}}};

// The view handed back points into a string literal of the table, so it stays valid after the
// call.
template <std::size_t N>
std::optional<std::string_view> buscar(const std::array<Fila, N>& tabla, std::string_view clave) {
    for (const auto& [k, v] : tabla)
        if (k == clave) return v;
    return std::nullopt;
}

bool letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digito(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 to the first day of a month of the proleptic Gregorian calendar.
std::int64_t dias_hasta_mes(std::int64_t y, unsigned m) {
    // The year is counted from March, which puts the leap day last: January and February belong to
    // the year before. For January 1970 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080,
    // and 584388 + 135080 - 719468 gives day 0.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first: January of year 0
    // becomes y = -1, era -1 and yoe 399, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days from 1 March to the first of the month: March gives 2 / 5 = 0, May gives 308 / 5 = 61,
    // that is 31 + 30.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kFinFechas = 3786912000;  // 2090-01-01 00:00 UTC

}  // namespace

// The two lookups differ on purpose of table: "JP" is "JPY" here but "USD" from moneda_gog, while
// "ES" is "EUR" from both.
std::string moneda_de_pais(std::string_view pais) {
    if (pais.size() == 2)
        if (auto m = buscar(kMonedasPropias, pais)) return std::string(*m);
    return moneda_gog(pais);
}

std::string moneda_gog(std::string_view pais) {
    if (std::find(kEuro.begin(), kEuro.end(), pais) != kEuro.end()) return "EUR";
    if (pais.size() == 2)
        if (auto m = buscar(kMonedasGog, pais)) return std::string(*m);
    return "USD";
}

bool sin_decimales(std::string_view divisa) {
    return std::find(kSinDecimales.begin(), kSinDecimales.end(), divisa) != kSinDecimales.end();
}

// 20 in EUR becomes 2000, 20 in JPY stays 20. An overflow takes the limit on the side of the
// amount's sign.
std::int64_t importe_tienda(std::int64_t unidades, std::string_view divisa) {
    if (sin_decimales(divisa)) return unidades;
    std::int64_t r = 0;
    if (__builtin_mul_overflow(unidades, std::int64_t{100}, &r))
        return unidades < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return r;
}

// Only whole codes match: "pt-BR" is in the table, a bare "pt" is not and falls back to "en-US".
std::string locale_tienda(std::string_view idioma) { return std::string(buscar(kLocales, idioma).value_or("en-US")); }

std::string locale_tienda() { return locale_tienda(idioma::codigo_actual()); }

bool ruta_valida(std::string_view ruta) {
    if (ruta.empty() || ruta.size() > 150) return false;
    return std::all_of(ruta.begin(), ruta.end(), [](char c) { return letra_ascii(c) || digito(c) || c == '-' || c == '_'; });
}

std::optional<std::int64_t> fecha_de_texto(std::string_view texto) {
    // The first ten bytes must be whole characters: the eleventh may not continue one.
    if (texto.size() < 10) return std::nullopt;
    if (texto.size() > 10 && (static_cast<unsigned char>(texto[10]) & 0xC0) == 0x80) return std::nullopt;
    const auto prefijo = texto.substr(0, 10);
    std::vector<std::string_view> trozos;
    std::size_t inicio = 0;
    // The loop runs one step past the last character so that the final piece is closed too. A
    // leading separator leaves an empty first piece, which leer_entero refuses.
    for (std::size_t i = 0; i <= prefijo.size(); ++i) {
        if (i == prefijo.size() || prefijo[i] == '-' || prefijo[i] == '.') {
            trozos.push_back(prefijo.substr(inicio, i - inicio));
            inicio = i + 1;
        }
    }
    if (trozos.size() < 3) return std::nullopt;
    auto y = leer_entero<std::int64_t>(trozos[0], Signo::ninguno);
    auto m = leer_entero<unsigned>(trozos[1], Signo::ninguno);
    auto d = leer_entero<unsigned>(trozos[2], Signo::ninguno);
    // The day must be at least 1 before the unsigned *d - 1 below, which would wrap at 0. The
    // month's length is not checked: 2023-02-31 is 1 February plus 30 days, 3 March.
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    const auto segundos = (dias_hasta_mes(*y, *m) + (*d - 1)) * 86400;
    if (segundos >= kFinFechas) return std::nullopt;
    return segundos;
}

std::string texto_precio(double cantidad, std::string_view divisa) {
    auto numero = fmt::format("{:.2f}", cantidad);
    if (divisa == "EUR") {
        std::replace(numero.begin(), numero.end(), '.', ',');
        return numero + " €";
    }
    if (divisa == "USD") return "$" + numero;
    if (divisa == "GBP") return "£" + numero;
    return fmt::format("{} {}", numero, divisa);
}

// The first piece is the language and is skipped, so "es" alone gives "US". Among the later pieces
// the last one of two letters wins; "Hans" in "zh-Hans-CN" is passed over by its length.
std::string pais_de_idioma(std::string_view etiqueta) {
    std::optional<std::string> region;
    bool primero = true;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i <= etiqueta.size(); ++i) {
        if (i < etiqueta.size() && etiqueta[i] != '-' && etiqueta[i] != '_') continue;
        const auto trozo = etiqueta.substr(inicio, i - inicio);
        inicio = i + 1;
        if (primero) {
            primero = false;
            continue;
        }
        // Clearing bit 0x20 upper-cases an ASCII letter ("mx" becomes "MX"); on other bytes it
        // would give a different character, hence the letter check first.
        if (trozo.size() == 2 && letra_ascii(trozo[0]) && letra_ascii(trozo[1]))
            region = std::string{static_cast<char>(trozo[0] & ~0x20), static_cast<char>(trozo[1] & ~0x20)};
    }
    return region.value_or("US");
}

}  // namespace shopvyr
