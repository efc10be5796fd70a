// The emulator area's commands: each reads its arguments and calls the feature.
#include <system_error>

#include "emuvyr/ajustes.hpp"
#include "emuvyr/conectar.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace emuvyr {

nucleo::Resultado<bool> anadir_carpeta(DialogoCarpeta& dialogo) {
    auto elegida = dialogo.elegir_carpeta(idioma::traducir("Carpeta con tus juegos de consola"), "");
    if (!elegida) return elegida.error();
    if (!*elegida) return false;
    const std::string texto = **elegida;
    std::error_code ec;
    if (texto.empty() || !fs::is_directory(fs::path(texto), ec)) return nucleo::fallo(idioma::traducir("No se encuentra la carpeta"));
    cambiar_ajustes([&](Ajustes& a) {
        for (const auto& c : a.carpetas)
            if (nucleo::texto::iguales_sin_mayusculas_ascii(c, texto)) return;
        a.carpetas.push_back(texto);
    });
    return true;
}

void quitar_carpeta(const std::string& ruta) {
    cambiar_ajustes([&](Ajustes& a) {
        std::erase_if(a.carpetas, [&](const std::string& c) { return nucleo::texto::iguales_sin_mayusculas_ascii(c, ruta); });
    });
}

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    auto dialogo = c.anotar("emuvyr", "dialogo_carpeta", v.dialogo);
    d.asincrono("emuvyr_anadir_carpeta", [dialogo](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto r = anadir_carpeta(*dialogo);
        if (!r) return r.error();
        return Json(*r);
    });
    d.sincrono("emuvyr_quitar_carpeta", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        quitar_carpeta(*ruta);
        return Json(nullptr);
    });
}

}  // namespace emuvyr
