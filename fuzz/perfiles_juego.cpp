// perfiles_juego.json: any text is the profiles record or an error, and the record written out
// reads back the same and is written the same again.
// fuzz-enlaza: kestrun_graficos
#include "graficos/perfiles_juego.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto d = nucleo::json::registro_de_texto<perfiles_juego::Datos>(fuzz::texto(datos, largo));
    if (!d) {
        FUZZ_EXIGIR(!d.mensaje().empty());
        return 0;
    }
    const std::string texto = perfiles_juego::guardar_perfiles_juego(*d);
    auto otra = nucleo::json::registro_de_texto<perfiles_juego::Datos>(texto);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *d);
    FUZZ_EXIGIR(perfiles_juego::guardar_perfiles_juego(*otra) == texto);
    for (const auto& [id, p] : d->juegos)
        FUZZ_EXIGIR(perfiles_juego::asignacion_vacia(p) == perfiles_juego::asignaciones_iguales(p, perfiles_juego::Perfil{}));
    return 0;
}
