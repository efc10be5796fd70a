// The channel service's answer as the social list's matching reads it: any answer builds a
// context whose keys are never empty and whose category ids are 1 to 12 digits, and a title
// matched once is never matched again in the same pass.
// fuzz-enlaza: kestrun_comunidad
#include <string>

#include "comunidad/socialvyr.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto c = socialvyr::contexto_de(*j, {"Oculto"});
    for (const auto& [clave, v] : c.canales) FUZZ_EXIGIR(!clave.empty());
    for (const auto& [clave, id] : c.categorias) {
        FUZZ_EXIGIR(!clave.empty());
        FUZZ_EXIGIR(!id.empty() && id.size() <= 12);
    }
    if (j->is_object() && j->contains("juegos") && (*j)["juegos"].is_object())
        for (auto it = (*j)["juegos"].begin(); it != (*j)["juegos"].end(); ++it)
            if (socialvyr::emparejar_juego(c, it.key(), std::string("1"))) FUZZ_EXIGIR(!socialvyr::emparejar_juego(c, it.key(), std::string("1")));
    return 0;
}
