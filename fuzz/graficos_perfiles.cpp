// graficos_perfiles.json: any text is the presets record or an error, the record written out
// reads back the same, and the view of any game is built from whatever the file held.
// fuzz-enlaza: kestrun_graficos
#include <algorithm>

#include "graficos/graficos_perfiles.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto d = nucleo::json::registro_de_texto<graficos_perfiles::Datos>(fuzz::texto(datos, largo));
    if (!d) {
        FUZZ_EXIGIR(!d.mensaje().empty());
        return 0;
    }
    std::string texto;
    graficos_perfiles::escribir(*d, texto);
    auto otra = nucleo::json::registro_de_texto<graficos_perfiles::Datos>(texto);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *d);
    std::string otra_vez;
    graficos_perfiles::escribir(*otra, otra_vez);
    FUZZ_EXIGIR(otra_vez == texto);
    std::vector<graficos_editar::AjusteEditable> opciones(1);
    opciones[0].clave = "k";
    opciones[0].valor = "1";
    for (const auto& par : d->juegos) {
        const auto& juego = par.second;
        const auto p = graficos_perfiles::puesto(juego, opciones);
        FUZZ_EXIGIR(!p || std::any_of(juego.perfiles.begin(), juego.perfiles.end(),
                                      [&](const auto& x) { return x.nombre == *p && x.valores.contains("k"); }));
    }
    return 0;
}
