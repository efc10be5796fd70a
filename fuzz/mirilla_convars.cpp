// Counter-Strike 2's convars file: any bytes give pairs whose keys start with cl_crosshair and
// whose keys and values are valid UTF-8 without quotes or line breaks.
// fuzz-enlaza: kestrun_nucleo
// fuzz-compila: src/mirilla/cs2.cpp
#include "mirilla/cs2.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto pares = mirilla::leer_convars(fuzz::texto(datos, largo));
    for (const auto& [clave, valor] : pares) {
        FUZZ_EXIGIR(clave.size() >= 12 && clave.starts_with("cl_crosshair"));
        FUZZ_EXIGIR(nucleo::utf8::es_valido(clave) && nucleo::utf8::es_valido(valor));
        for (const auto* t : {&clave, &valor})
            FUZZ_EXIGIR(t->find('"') == std::string::npos && t->find('\n') == std::string::npos);
    }
    return 0;
}
