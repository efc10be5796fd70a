#include "shopvyr/conectar.hpp"

#include <map>
#include <string>

#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/despachador.hpp"
#include "shopvyr/generos.hpp"
#include "shopvyr/peticiones.hpp"

namespace shopvyr {

using nucleo::Resultado;
using nucleo::fallo;

void conectar(puente::Despachador& d, std::shared_ptr<Estado> estado) {
    d.asincrono("shopvyr_generos", [estado](puente::Llamada&) -> Resultado<Json> {
        using Nombres = std::map<std::uint32_t, std::string>;
        // The tags come over the network; a blocking task that ends abnormally leaves no names.
        auto nombres = nucleo::esperar_en_bloqueante<Nombres>(
            "shopvyr_generos", [estado]() -> Resultado<Nombres> { return etiquetas_steam(*estado); }, "");
        return lista_generos(nombres ? *nombres : Nombres{});
    });
}

}  // namespace shopvyr
