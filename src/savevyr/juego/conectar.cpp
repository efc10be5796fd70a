#include "savevyr/juego/conectar.hpp"

#include <mutex>
#include <stdexcept>

#include "nucleo/tareas.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "savevyr/podar.hpp"

namespace savevyr {

CopiasActivas::CopiasActivas(std::shared_ptr<Estado> estado, std::shared_ptr<Respaldos> respaldos)
    : DeArea("savevyr"), estado_(std::move(estado)), respaldos_(std::move(respaldos)) {}

bool CopiasActivas::copias_en_marcha() {
    if (respaldos_->al_cerrar.load() > 0 || respaldos_->subidas.load() > 0) return true;
    // A copy holds the copies lock for the whole of its work.
    std::unique_lock g(estado_->candado_copias(), std::try_to_lock);
    return !g.owns_lock();
}

void PodaDelMotor::podar_copias(const biblioteca::Juego& j, const std::string& conservar) {
    savevyr::podar_copias(*estado_, j, conservar);
}

nucleo::Resultado<void> RenombrarArchivos::renombrar(const std::filesystem::path& de, const std::filesystem::path& a) {
    return plataforma::archivos::renombrar(de, a);
}

void TrabajosBloqueantes::lanzar(std::string nombre, std::function<void()> trabajo) {
    nucleo::lanzar_bloqueante(std::move(nombre), std::move(trabajo));
}

void conectar_juego(puente::Despachador& d, puente::Conexiones& c, const std::shared_ptr<VecinosJuego>& v) {
    if (!v->biblioteca || !v->estado || !v->contexto || !v->respaldos || !v->grandes)
        throw std::logic_error("the operations on games need their state");
    constexpr const char* kArea = "savevyr/juego";
    c.anotar(kArea, "juegos_en_marcha", v->en_marcha);
    c.anotar(kArea, "emuladores", v->emuladores);
    c.anotar(kArea, "podar_copias", v->poda);
    c.anotar(kArea, "hilos", v->hilos);
    c.anotar(kArea, "exes_de_juego", v->exes);
    c.anotar(kArea, "nube", v->nube);
    c.anotar(kArea, "fijadas_nube", v->fijadas_nube);
    c.anotar(kArea, "elegir_carpeta", v->elegir);
    c.anotar(kArea, "contribuir_juego", v->contribuir);
    c.anotar(kArea, "trabajos", v->trabajos);
    c.anotar(kArea, "renombrar", v->renombrar);
    registrar_comandos_pagina(d, v);
    registrar_comandos_juego(d, v);
}

}  // namespace savevyr
