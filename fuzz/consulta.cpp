// Query strings of clip and image requests: a named parameter is percent-decoded, and a name given
// twice or a broken escape gives nothing. What is decoded encodes back to the same bytes.
// fuzz-enlaza: kestrun_replay kestrun_tiendas
// fuzz-compila: src/app/esquemas.cpp
#include <string>

#include <fmt/format.h>

#include "app/esquemas.hpp"
#include "nucleo/http.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto consulta = fuzz::texto(datos, largo);
    for (const char* nombre : {"ruta", "id", ""}) {
        auto valor = app::esquemas::parametro(consulta, nombre);
        if (!valor) continue;
        std::string codificado;
        for (unsigned char c : *valor) codificado += fmt::format("%{:02X}", c);
        FUZZ_EXIGIR(nucleo::http::decodificar(codificado) == *valor);
        // A value comes from the text after its own "name=": it is never longer than the query.
        FUZZ_EXIGIR(valor->size() <= consulta.size());
    }
    auto entero = nucleo::http::decodificar(consulta);
    if (consulta.find('%') == std::string_view::npos) FUZZ_EXIGIR(entero && *entero == consulta);
    return 0;
}
