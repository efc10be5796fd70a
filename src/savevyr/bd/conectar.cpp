/*
 * Connects the rules database to the application: it turns the in-memory exclusion table into save
 * rules, runs a forced update on demand and registers the database's commands. The forced update
 * keeps one lock over updating, loading and reading the name, so the three steps belong together.
 * At start-up the neighbours are moved into one shared constant object, which the commands and the
 * caller then both hold.
 */
#include "savevyr/bd/conectar.hpp"

#include <variant>

#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/fechas.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"

namespace savevyr::bd_vornelle {

// The rules are built as new objects inside the read callback. A null table gives an empty list,
// and an entry of neither kind is left out.
std::vector<savevyr::ReglaExclusion> ExclusionesDeLaBase::reglas_guardado() {
    return tablas_->exclusiones.leer([](const std::vector<Exclusion>* tabla) {
        std::vector<savevyr::ReglaExclusion> r;
        if (!tabla) return r;
        for (const auto& e : *tabla) {
            if (const auto* s = std::get_if<Saltar>(&e.regla))
                r.push_back({savevyr::ReglaExclusion::Tipo::saltar, e.patron, {s->nombre}});
            else if (const auto* x = std::get_if<SoloExtensiones>(&e.regla))
                r.push_back({savevyr::ReglaExclusion::Tipo::solo_extensiones, e.patron, x->extensiones});
        }
        return r;
    });
}

nucleo::Resultado<Comprobacion> comprobar_ahora(const Vecinos& v) {
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return nucleo::fallo_sin_carpeta_datos(kArchivoBd);
    std::lock_guard g(v.tablas->actualizar);
    Novedad r = actualizar_bd(*carpeta, true, v.direcciones ? *v.direcciones : direcciones(v.supabase));
    // Runs whatever the update returned, so a check that installs nothing still loads the rules.
    cargar_reglas(*v.tablas, *carpeta);
    Comprobacion c;
    if (r != Novedad::sin_manifest) c.cambiada = r == Novedad::nueva;
    c.nombre = nombre_bd(*carpeta);
    return c;
}

std::shared_ptr<const Vecinos> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v,
                                        std::shared_ptr<const savevyr::bd::VecinosFechas> fechas) {
    // These notes read `v` and `fechas`, so they must come before both are moved from below.
    c.anotar("savevyr/bd", "juego_abierto", v.juego);
    c.anotar("savevyr/bd", "prueba_en_curso", v.prueba);
    c.anotar("savevyr/bd", "requisitos", fechas->requisitos);
    auto compartidos = std::make_shared<const Vecinos>(std::move(v));
    registrar_comandos(d, compartidos);
    savevyr::bd::registrar_comandos_fechas(d, std::move(fechas));
    return compartidos;
}

}  // namespace savevyr::bd_vornelle
