// Minisign keys and signatures from outside (the configured key, a manifest's signature): the
// input is a key text, a zero byte, then a signature text. Whatever arrives, reading and
// checking end with an answer, and what was read keeps the format's shape.
// fuzz-enlaza: kestrun_nucleo
#include <string>

#include "nucleo/minisign.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace ms = nucleo::minisign;
    auto todo = fuzz::texto(datos, largo);
    auto cero = todo.find('\0');
    auto texto_clave = todo.substr(0, cero);
    auto texto_firma = cero == std::string_view::npos ? std::string_view{} : todo.substr(cero + 1);

    auto clave = ms::leer_clave(texto_clave);
    auto firma = ms::leer_firma(texto_firma.empty() ? todo : texto_firma);
    if (firma) {
        FUZZ_EXIGIR(firma->comentario_confiable.find('\n') == std::string::npos);
        auto v = ms::campo_comentario(firma->comentario_confiable, "version");
        FUZZ_EXIGIR(v.find_first_of(" \t") == std::string::npos);
    }
    if (clave && firma) {
        // A signature that verifies was made by this very key.
        auto r = ms::verificar(*clave, *firma, todo);
        if (r) FUZZ_EXIGIR(clave->id == firma->id);
    }
    return 0;
}
