/*
 * Builds the set-up that the page and the running stream work with from the saved record. preparar
 * resolves the settings without touching the file; chat::preparar_directo reads the file, calls it
 * and puts the resulting scenes in use. elegir_plataformas writes first and then goes through
 * preparar_directo, so its answer reflects the file as it stands after the write.
 */
#include "replay/directo_preparado.hpp"

#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "replay/directo_plataformas.hpp"
#include "replay/directo_registro.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"

namespace replay {

namespace {

bool en_blanco(std::string_view t) { return t.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

// A platform with nothing saved comes as a null pointer and is resolved from an empty Destino, so
// both cases go through the same fallbacks.
DestinoPreparado destino_preparado(const Plataforma& p, const ajustes::Destino* guardado) {
    const ajustes::Destino d = guardado ? *guardado : ajustes::Destino{};
    DestinoPreparado r;
    r.id = p.id;
    r.nombre = nombre_servidor(p.id);
    r.servidor_de_serie = p.servidor;
    r.servidor = en_blanco(d.servidor) ? r.servidor_de_serie : d.servidor;
    r.tiene_clave = !d.clave.empty();
    r.de_sesion = r.tiene_clave && d.de_sesion;
    r.mbps_de_serie = p.mbps_de_serie;
    r.mbps_max = p.mbps_max;
    // A saved 0, the record's default, stands for no rate chosen and gives the platform's own: 6
    // for Twitch.
    r.mbps = d.mbps > 0 ? d.mbps : p.mbps_de_serie;
    r.formato = formato_elegido(p.id, d.formato);
    r.formatos = formatos_de_plataforma(p.id);
    r.resolucion = calidad_por_defecto(p.id, d.resolucion);
    // Just 30 is kept; other values, the record's default 0 among them, become 60.
    r.fps = d.fps == 30 ? 30 : 60;
    return r;
}

}  // namespace

void to_json(Json& j, const DestinoPreparado& d) {
    j = Json::object();
    j["id"] = d.id;
    j["nombre"] = d.nombre;
    j["servidor"] = d.servidor;
    j["servidor_de_serie"] = d.servidor_de_serie;
    j["tiene_clave"] = d.tiene_clave;
    j["de_sesion"] = d.de_sesion;
    j["mbps"] = d.mbps;
    j["mbps_de_serie"] = d.mbps_de_serie;
    j["mbps_max"] = d.mbps_max;
    j["formato"] = d.formato;
    j["formatos"] = d.formatos;
    j["resolucion"] = d.resolucion;
    j["fps"] = d.fps;
}

void to_json(Json& j, const DirectoPreparado& p) {
    j = Json::object();
    j["plataforma"] = p.plataforma;
    j["elegidas"] = p.elegidas;
    j["destinos"] = p.destinos;
    j["mbps_tope"] = p.mbps_tope;
    j["disponible"] = p.disponible;
    j["escenas"] = p.escenas;
    j["general"] = p.general;
}

std::vector<std::string> plataformas_elegidas(const std::vector<std::string>& ids) {
    std::vector<std::string> r;
    for (const auto& id : ids)
        if (buscar_plataforma(id) && std::find(r.begin(), r.end(), id) == r.end()) r.push_back(id);
    return r;
}

DirectoPreparado preparar(const ajustes::Guardado& g) {
    DirectoPreparado r;
    r.plataforma = buscar_plataforma(g.plataforma) ? g.plataforma : "twitch";
    for (const auto& id : g.elegidas)
        if (buscar_plataforma(id)) r.elegidas.push_back(id);
    // Goes through the platform table rather than the saved map, which fixes the order and leaves
    // out saved entries with an unknown id.
    for (const auto& p : plataformas()) {
        auto it = g.destinos.find(p.id);
        r.destinos.push_back(destino_preparado(p, it == g.destinos.end() ? nullptr : &it->second));
    }
    r.escenas = escena::normalizar_escenas(g.escenas);
    r.general = g.general;
    return r;
}

Resultado<DirectoPreparado> elegir_plataformas(Grabador& grabador, const std::vector<std::string>& ids) {
    // The list is replaced inside the locked read-change-write, so the other settings are written
    // back as they were just read.
    auto r = ajustes::cambiar_directo([&](ajustes::Guardado& g) -> Resultado<void> {
        g.elegidas = plataformas_elegidas(ids);
        return nucleo::hecho();
    });
    if (!r) return r.error();
    return chat::preparar_directo(grabador);
}

}  // namespace replay

namespace replay::chat {

DirectoPreparado preparar_directo(Grabador& g) {
    auto r = preparar(ajustes::leer_directo());
    // What the page is shown is what the running parts use.
    aplicar_escenas(g, r.escenas);
    return r;
}

}  // namespace replay::chat
