// The date readers services' answers go through: RFC 3339 with its offset, and the HTTP "Date".
#include <gtest/gtest.h>

#include "nucleo/fechas.hpp"

namespace {

using nucleo::fechas::segundos_fecha_http;
using nucleo::fechas::segundos_rfc3339;

// The offset is subtracted to reach UTC: 18:30 at +01:00 and 12:00 at -05:30 are both 17:30Z,
// hence the same 1709314200. Fractions are dropped. One second before the epoch gives -1, a valid
// result, so a failure has to be nullopt and not a reserved number.
TEST(Fechas, rfc3339_aplica_el_desfase_y_rechaza_lo_que_no_es_una_fecha) {
    struct Caso {
        const char* texto;
        std::optional<std::int64_t> esperado;
    };
    for (const auto& c : std::vector<Caso>{
             {"1970-01-01T00:00:00Z", 0},
             {"2024-03-01T18:30:00+01:00", 1709314200},
             {"2024-03-01T17:30:00.999z", 1709314200},
             {"2024-03-01T12:00:00-05:30", 1709314200},
             {"2024-02-29T00:00:00Z", 1709164800},
             {"1969-12-31T23:59:59Z", -1},
             {"2023-02-29T00:00:00Z", std::nullopt},
             {"2024-03-01T18:30:00", std::nullopt},
             {"2024-03-01 18:30:00Z", std::nullopt},
             {"2024-03-01T18:30:00.Z", std::nullopt},
             {"2024-03-01T18:30:00+0100", std::nullopt},
             {"2024-03-01T18:30:00Z ", std::nullopt},
             {"", std::nullopt},
         }) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(segundos_rfc3339(c.texto), c.esperado);
    }
}

// The weekday may be left out and missing seconds count as zero: 08:49 gives 784111740, which is
// 37 less than 08:49:37. A missing or unknown zone is refused instead of being taken for UTC.
TEST(Fechas, la_fecha_http_lee_la_forma_habitual_y_las_zonas_numericas) {
    struct Caso {
        const char* texto;
        std::optional<std::int64_t> esperado;
    };
    for (const auto& c : std::vector<Caso>{
             {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
             {"06 Nov 1994 08:49:37 GMT", 784111777},
             {"Sun, 6 Nov 1994 09:49:37 +0100", 784111777},
             {"Sun, 06 Nov 1994 08:49 UT", 784111740},
             {"Xyz, 06 Nov 1994 08:49:37 GMT", std::nullopt},
             {"Sun, 06 Nob 1994 08:49:37 GMT", std::nullopt},
             {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
             {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
             {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
             {"no es una fecha", std::nullopt},
         }) {
        SCOPED_TRACE(c.texto);
        // Both sides are optionals, so one comparison covers the value and the refusal.
        EXPECT_EQ(segundos_fecha_http(c.texto), c.esperado);
    }
}

}  // namespace
