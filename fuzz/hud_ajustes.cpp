// hud.json: any text is the HUD's settings or an error; settings written out read back the same,
// and the completed layout holds every default section once more than it did.
// fuzz-enlaza: kestrun_plataforma
// fuzz-compila: src/hud/ajustes.cpp src/mirilla/superpuesta.cpp src/mirilla/capas.cpp
#include <algorithm>

#include "hud/ajustes.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = nucleo::json::registro_de_texto<hud::Ajustes>(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    const std::string escrito = nucleo::json::escribir(Json(*r), nucleo::json::Formato::bonito);
    auto otra = nucleo::json::registro_de_texto<hud::Ajustes>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *r);
    const hud::Hud completo = hud::completar_secciones(r->hud);
    FUZZ_EXIGIR(completo.elementos.size() >= r->hud.elementos.size());
    FUZZ_EXIGIR(std::equal(r->hud.elementos.begin(), r->hud.elementos.end(), completo.elementos.begin()));
    for (const auto& s : hud::secciones_por_defecto())
        FUZZ_EXIGIR(std::any_of(completo.elementos.begin(), completo.elementos.end(),
                                [&](const hud::Elemento& e) { return e.id == s.id; }));
    FUZZ_EXIGIR(hud::completar_secciones(completo) == completo);
    return 0;
}
