/*
 * Notes on the connection board what each part of the save watcher receives, then builds that part
 * from the same set of neighbours.
 */
#include "savevyr/observar/conectar.hpp"

namespace savevyr::observar {

namespace {
constexpr const char* kArea = "savevyr/observar";
}

Json PendientesDescubiertos::descubiertos_pendientes() { return pendientes_json(*registro_); }

std::shared_ptr<Aprendizaje> conectar_aprendizaje(puente::Conexiones& c, VecinosAprendizaje v) {
    // These notes read v, so they must come before it is moved into the new object.
    c.anotar(kArea, "escrituras", v.sensores);
    c.anotar(kArea, "potato_activo", v.potato);
    c.anotar(kArea, "juego_abierto", v.juego);
    c.anotar(kArea, "raices", v.raices);
    c.anotar(kArea, "hilos", v.hilos);
    return std::make_shared<Aprendizaje>(std::move(v));
}

std::shared_ptr<VigilanteJuegos> conectar_descubrir(puente::Despachador& d, puente::Conexiones& c, VecinosJuegos v) {
    c.anotar(kArea, "procesos_recientes", v.recientes);
    c.anotar(kArea, "pantalla_completa", v.pantalla);
    c.anotar(kArea, "principal_visible", v.principal);
    c.anotar(kArea, "carpeta_steam", v.steam);
    // The answering command gets the same library, state and record objects as the watcher, so
    // both work on one pending list. They are copied here because v is moved away below.
    auto desc = std::make_shared<VecinosDescubiertos>();
    desc->biblioteca = v.biblioteca;
    desc->estado = v.estado;
    desc->registro = v.descubiertos;
    registrar_comandos(d, std::move(desc));
    return std::make_shared<VigilanteJuegos>(std::move(v));
}

}  // namespace savevyr::observar
