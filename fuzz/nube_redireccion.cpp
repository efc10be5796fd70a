// The first line a browser sends to the sign-in listener: its query is found and decoded, and
// only a line that is not UTF-8 gives none.
// fuzz-enlaza: kestrun_nube
#include "nube/oauth.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto linea = fuzz::texto(datos, largo);
    auto consulta = nube::oauth::consulta_de_linea(linea);
    FUZZ_EXIGIR(consulta.has_value() == nucleo::utf8::es_valido(linea));
    if (!consulta) return 0;
    FUZZ_EXIGIR(consulta->size() <= linea.size());
    for (const auto& [clave, valor] : nube::oauth::leer_consulta(*consulta)) {
        FUZZ_EXIGIR(nucleo::utf8::es_valido(clave) && nucleo::utf8::es_valido(valor));
        FUZZ_EXIGIR(clave.size() <= consulta->size() && valor.size() <= consulta->size());
    }
    return 0;
}
