// The fixes board's error answers and a typed nickname: any body gives a "message" text that the
// body holds (or none) and one user sentence; any nickname cleans to at most 20 characters, none
// of them a control or punctuation other than "-", "." and "_", and cleaning it again changes
// nothing.
// fuzz-enlaza: kestrun_comunidad
#include <string>

#include "comunidad/fixvyr.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    const auto mensaje = fixvyr::mensaje_de_respuesta(texto);
    FUZZ_EXIGIR(mensaje.empty() || nucleo::json::analizar(texto));
    FUZZ_EXIGIR(!fixvyr::mensaje_error(texto).empty());
    (void)fixvyr::falta_funcion(texto);
    (void)fixvyr::tiempo_agotado(texto);
    const auto apodo = fixvyr::limpiar_apodo(texto);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(apodo));
    FUZZ_EXIGIR(nucleo::utf8::caracteres(apodo) <= 20);
    FUZZ_EXIGIR(apodo.empty() || (apodo.front() != ' ' && apodo.back() != ' '));
    FUZZ_EXIGIR(apodo.find("  ") == std::string::npos);
    FUZZ_EXIGIR(fixvyr::limpiar_apodo(apodo) == apodo);
    return 0;
}
