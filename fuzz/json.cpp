// The common JSON reader: any text is a value or an error, and a value written out reads back the same.
// fuzz-enlaza: kestrun_nucleo
#include "objetivo.hpp"
#include "nucleo/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto valor = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!valor) {
        FUZZ_EXIGIR(!valor.mensaje().empty());
        return 0;
    }
    for (auto formato : {nucleo::json::Formato::compacto, nucleo::json::Formato::bonito}) {
        auto escrito = nucleo::json::escribir(*valor, formato);
        auto otra_vez = nucleo::json::analizar(escrito);
        FUZZ_EXIGIR(static_cast<bool>(otra_vez));
        FUZZ_EXIGIR(nucleo::json::iguales(*valor, *otra_vez));
        FUZZ_EXIGIR(nucleo::json::escribir(*otra_vez, formato) == escrito);
    }
    return 0;
}
