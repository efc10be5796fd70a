// The fixed tables and readers the store searches agree on: integers as stores write them,
// currencies by country, store locales, product paths, release dates and price texts.
#include "shopvyr/regiones.hpp"

#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "idioma/idioma.hpp"

namespace prueba_regiones {

using shopvyr::Signo;

// Signo decides which leading sign is read: ninguno takes digits alone, mas allows one plus, ambos
// allows one plus or one minus. Text that is not wholly a number gives nullopt instead of the part
// that could be read, so "5 ", "4.5" and "0x10" are refused, not cut to 5, 4 or 0.
TEST(LeerEntero, cada_regla_de_signo_y_el_desbordamiento) {
    struct Caso {
        const char* texto;
        Signo signo;
        std::optional<std::int64_t> esperado;
    };
    // The last four rows sit on both sides of the 64-bit limits. 9223372036854775807 is 2^63-1 and
    // reads, and one more gives nullopt, neither wrapped nor clamped. The negative side reaches
    // one further, so a reader that first built the positive value in int64_t and then negated it
    // would lose the minimum.
    const Caso casos[] = {
        {"42", Signo::ninguno, 42},   {"+42", Signo::ninguno, std::nullopt}, {"-7", Signo::ninguno, std::nullopt},
        {"+42", Signo::mas, 42},      {"-7", Signo::mas, std::nullopt},      {"-7", Signo::ambos, -7},
        {"+-5", Signo::ambos, std::nullopt}, {"--5", Signo::ambos, std::nullopt}, {"+", Signo::ambos, std::nullopt},
        {"-", Signo::ambos, std::nullopt},   {"", Signo::ambos, std::nullopt},    {" 5", Signo::ambos, std::nullopt},
        {"5 ", Signo::ambos, std::nullopt},  {"4.5", Signo::ambos, std::nullopt}, {"0x10", Signo::ambos, std::nullopt},
        {"9223372036854775807", Signo::ambos, std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", Signo::ambos, std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", Signo::ambos, std::nullopt},
        {"-9223372036854775809", Signo::ambos, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(shopvyr::leer_entero<std::int64_t>(c.texto, c.signo), c.esperado) << c.texto;
    // An unsigned reader never takes a minus, even when signs are allowed.
    EXPECT_EQ(shopvyr::leer_entero<std::uint64_t>("-1", Signo::ambos), std::nullopt);
    // The largest value is 2^64-1, which a reader going through a signed type would refuse; one
    // more must give nullopt instead of wrapping to 0.
    EXPECT_EQ(shopvyr::leer_entero<std::uint64_t>("18446744073709551615", Signo::ninguno), UINT64_MAX);
    EXPECT_EQ(shopvyr::leer_entero<std::uint64_t>("18446744073709551616", Signo::ninguno), std::nullopt);
}

// Two answers for one country: its own currency, and the one used by the reduced catalogue, where
// JP goes from JPY to USD while TR keeps TRY.
TEST(Monedas, por_pais_y_del_catalogo_reducido) {
    struct Caso {
        const char* pais;
        const char* propia;
        const char* gog;
    };
    // Codes are matched exactly as two capital letters. "es", "USA", "E" and the empty text match
    // no country and fall back to USD in both lookups.
    const Caso casos[] = {
        {"ES", "EUR", "EUR"}, {"SI", "EUR", "EUR"}, {"BG", "EUR", "EUR"}, {"GB", "GBP", "GBP"}, {"TR", "TRY", "TRY"},
        {"JP", "JPY", "USD"}, {"MX", "MXN", "USD"}, {"ZA", "ZAR", "USD"}, {"US", "USD", "USD"}, {"es", "USD", "USD"},
        {"USA", "USD", "USD"}, {"", "USD", "USD"},   {"E", "USD", "USD"},
    };
    for (const auto& c : casos) {
        // The expected side is a plain const char*, so the lookup has to return a string type for
        // the text to be compared; between two raw pointers EXPECT_EQ compares addresses.
        EXPECT_EQ(shopvyr::moneda_de_pais(c.pais), c.propia) << c.pais;
        EXPECT_EQ(shopvyr::moneda_gog(c.pais), c.gog) << c.pais;
    }
}

// Turns a whole amount into the store's smallest unit. JPY and IDR have no decimals here, so 20
// stays 20, while 20 EUR becomes 2000 cents.
TEST(Monedas, importe_sin_decimales_y_saturado) {
    EXPECT_EQ(shopvyr::importe_tienda(20, "JPY"), 20);
    EXPECT_EQ(shopvyr::importe_tienda(20, "IDR"), 20);
    EXPECT_EQ(shopvyr::importe_tienda(20, "EUR"), 2000);
    // A tenth of the maximum times 100 is about ten times what int64_t holds. The result must stop
    // at the limit: signed overflow is undefined in C++, so the bound cannot be checked after
    // multiplying.
    EXPECT_EQ(shopvyr::importe_tienda(std::numeric_limits<std::int64_t>::max() / 10, "USD"),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(shopvyr::importe_tienda(std::numeric_limits<std::int64_t>::min() / 10, "USD"),
              std::numeric_limits<std::int64_t>::min());
}

// Interface languages without a store locale of their own, such as ca and ar, and unknown ones
// like xx get en-US. zh-CN is the row where the locale is not language plus country: it becomes
// zh-Hans.
TEST(Locales, de_cada_idioma_de_la_interfaz) {
    const std::pair<const char*, const char*> casos[] = {
        {"es", "es-ES"}, {"de", "de-DE"}, {"fr", "fr-FR"}, {"it", "it-IT"}, {"ru", "ru-RU"}, {"ja", "ja-JP"},
        {"pl", "pl-PL"}, {"pt-BR", "pt-BR"}, {"zh-CN", "zh-Hans"}, {"en", "en-US"}, {"ca", "en-US"}, {"ar", "en-US"},
        {"xx", "en-US"},
    };
    for (const auto& [idioma, locale] : casos) EXPECT_EQ(shopvyr::locale_tienda(idioma), locale) << idioma;
    // Without an argument locale_tienda uses the current interface language, which is shared
    // state. The test leaves it at "es" afterwards, so that later tests in the same process do not
    // run in Chinese.
    idioma::poner_idioma("zh-CN");
    EXPECT_EQ(shopvyr::locale_tienda(), "zh-Hans");
    idioma::poner_idioma("es");
}

TEST(Rutas, solo_letras_cifras_guion_y_subrayado) {
    EXPECT_TRUE(shopvyr::ruta_valida("the-witcher_3"));
    // 150 characters is the longest path accepted; the list below starts with 151.
    EXPECT_TRUE(shopvyr::ruta_valida(std::string(150, 'a')));
    // The last text needs its explicit length of 3: built from the literal alone it would end at
    // the NUL and become "a", which is valid. "ñu" is refused because letters here means ASCII
    // letters.
    for (std::string mala : {std::string(151, 'a'), std::string(), std::string("a b"), std::string("a/b"),
                             std::string("a.b"), std::string("ñu"), std::string("a\0b", 3)})
        EXPECT_FALSE(shopvyr::ruta_valida(mala)) << mala;
}

TEST(Fechas, dia_civil_con_desbordamiento_y_limites) {
    // The first ten bytes are read as year, month and day, and the result is midnight UTC of that
    // day in seconds. The time and offset after them do not count: applying +03:00 to the first
    // row would give 10800 seconds less. Days 1 to 31 pass in any month and carry over, so 30
    // February 2024 is 1 March, but day 0 or 32 and month 0 or 13 are refused. The year 2090 is
    // already out of range.
    const std::pair<const char*, std::optional<std::int64_t>> casos[] = {
        {"2015-05-19T00:00:00+03:00", 1431993600},
        {"2023.10.05", 1696464000},
        {"2024-02-30", 1709251200},  // 1 March 2024
        {"2023-02-31", 1677801600},  // 3 March 2023
        {"2024-01-05 y más texto", 1704412800},
        {"1970-01-01", 0},
        {"1969-12-31", -86400},
        {"2089-12-31", 3786825600},
        {"2090-01-01", std::nullopt},
        {"2024-1-5", std::nullopt},
        {"TBA", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-01-32", std::nullopt},
        {"2024-01-00", std::nullopt},
        {"2024/01/05", std::nullopt},
        {"2024-01-+5", std::nullopt},
        {"12345678-1", std::nullopt},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(shopvyr::fecha_de_texto(texto), esperado) << texto;
    // The eleventh byte must begin a character: the first ten bytes are then whole characters.
    EXPECT_EQ(shopvyr::fecha_de_texto("2024-01-0\xc3\xa9"), std::nullopt);
    // 0xC3 opens a two-byte UTF-8 character, so the date ends on a character boundary. The lone
    // 0xA9 in the next check is a continuation byte, and the cut after ten bytes would fall inside
    // a character.
    EXPECT_EQ(shopvyr::fecha_de_texto("2024-01-05\xc3\xa9"), 1704412800);
    EXPECT_EQ(shopvyr::fecha_de_texto("2024-01-05\xa9"), std::nullopt);
}

TEST(Precios, texto_por_divisa) {
    struct Caso {
        double cantidad;
        const char* divisa;
        const char* texto;
    };
    // EUR takes a decimal comma and a symbol after the amount, USD and GBP a point and a symbol
    // before it. Other codes, lower-case "eur" included, are written as they stand after the
    // amount, so an empty one leaves a trailing space. Thousands are not grouped: 1234.5 gives
    // 1234,50.
    const Caso casos[] = {
        {9.99, "EUR", "9,99 €"},     {0, "EUR", "0,00 €"},       {1234.5, "EUR", "1234,50 €"}, {9.99, "USD", "$9.99"},
        {15, "GBP", "£15.00"},       {1234.5, "CAD", "1234.50 CAD"}, {59.99, "JPY", "59.99 JPY"}, {9.99, "", "9.99 "},
        {9.99, "EURO", "9.99 EURO"}, {9.99, "eur", "9.99 eur"},
    };
    for (const auto& c : casos) EXPECT_EQ(shopvyr::texto_precio(c.cantidad, c.divisa), c.texto) << c.divisa;
}

TEST(Regiones, del_idioma_preferido) {
    // The country is a two-letter part after the language, in either case: "en-gb" gives GB.
    // Script parts such as Hans and the numeric 419 are passed over, and "mx" alone is a language,
    // so it falls back to US.
    const std::pair<const char*, const char*> casos[] = {
        {"es-MX", "MX"}, {"es_MX", "MX"}, {"zh-Hans-CN", "CN"}, {"es-419", "US"}, {"es", "US"},
        {"", "US"},      {"mx", "US"},    {"en-gb", "GB"},      {"sr-Latn-RS-x", "RS"},
    };
    for (const auto& [etiqueta, pais] : casos) EXPECT_EQ(shopvyr::pais_de_idioma(etiqueta), pais) << etiqueta;
}

}  // namespace prueba_regiones
