// The fixes board's answers as the operations read them, and a game name: any answer gives
// summaries with text keys and names, counts are never negative, the fault order is a strict
// weak order over any two faults, and any name gives at most two keys of at most 120 characters.
// fuzz-enlaza: kestrun_comunidad
#include <string>

#include "comunidad/fixvyr_claves.hpp"
#include "comunidad/fixvyr_tablero.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    if (auto j = nucleo::json::analizar(texto)) {
        for (const auto& g : fixvyr::lista_juegos(*j)) FUZZ_EXIGIR(nucleo::utf8::es_valido(g.clave));
        if (j->is_array() && j->size() >= 2) {
            const auto& a = (*j)[0];
            const auto& b = (*j)[1];
            FUZZ_EXIGIR(!fixvyr::va_antes(a, a));
            FUZZ_EXIGIR(!(fixvyr::va_antes(a, b) && fixvyr::va_antes(b, a)));
        }
        (void)fixvyr::cuenta(*j);
    }
    const auto claves = fixvyr::claves_juego(texto);
    FUZZ_EXIGIR(claves.size() == 1 || claves.size() == 2);
    for (const auto& c : claves) FUZZ_EXIGIR(nucleo::utf8::caracteres(c) <= fixvyr::kMaxClave);
    FUZZ_EXIGIR(claves.front() == fixvyr::clave_juego(texto));
    return 0;
}
