/*
 * Puts the folder-copy command on the dispatcher and gives Grande its JSON form.
 */
#include "savevyr/savevyr.hpp"

#include "biblioteca/biblioteca.hpp"
#include "puente/despachador.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/grandes.hpp"

namespace savevyr {

void to_json(Json& j, const Grande& g) {
    j = Json::object();
    j["id"] = g.id;
    j["nombre"] = g.nombre;
    j["tamano"] = g.tamano;
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Vecinos> v) {
    // The handler holds its own shared_ptr, so the neighbours live as long as it does. Arguments
    // are read in order, and the first that fails ends the call before anything is copied.
    d.sincrono("savevyr_carpeta_copiar", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        auto copiar = ll.argumento<bool>("copiar");
        if (!copiar) return copiar.error();
        return carpeta_copiar(*v->estado, *v->biblioteca, *id, *ruta, *copiar);
    });
}

}  // namespace savevyr
