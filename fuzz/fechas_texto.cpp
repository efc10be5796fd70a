// The date forms services send: RFC 3339 stamps, "YYYY-MM-DD HH:MM:SS" and the HTTP "Date"
// header. Any text gives a time or nothing; a time read back in RFC 3339 form reads the same.
// fuzz-enlaza: kestrun_nucleo
#include <ctime>

#include "nucleo/fechas.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto t = fuzz::texto(datos, largo);
    auto a = nucleo::fechas::segundos_rfc3339(t);
    (void)nucleo::fechas::segundos_fecha_hora(t);
    auto h = nucleo::fechas::segundos_fecha_http(t);
    for (auto v : {a, h}) {
        if (!v || *v < 0 || *v > 253402300799) continue;  // years 1970 to 9999
        std::time_t s = static_cast<std::time_t>(*v);
        std::tm tm{};
        gmtime_r(&s, &tm);
        char texto[32];
        std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%SZ", &tm);
        auto de_nuevo = nucleo::fechas::segundos_rfc3339(texto);
        FUZZ_EXIGIR(de_nuevo && *de_nuevo == *v);
    }
    return 0;
}
