#pragma once
// What areas below the shell offer the shell's own parts. Those areas cannot see the shell's
// interfaces, so each answer is built here from the providing area's state or functions; each
// object names the area that answers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actualizar.hpp"
#include "app/hilos_fondo.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace savevyr {
class Estado;
}
namespace savevyr::bd_vornelle {
struct Vecinos;
}
namespace catalogo {
class Catalogo;
}

namespace app::proveedores {

// The save engine's copy lock (savevyr/).
class CerrojoDeCopias final : public actualizar::CerrojoCopias, public puente::DeArea {
public:
    explicit CerrojoDeCopias(std::shared_ptr<savevyr::Estado> estado);
    void con_cerrojo_copias(const std::function<void()>& f) override;

private:
    std::shared_ptr<savevyr::Estado> estado_;
};

// The rules database's forced check (savevyr/bd/).
class ComprobacionBd final : public actualizar::BaseReglas, public puente::DeArea {
public:
    explicit ComprobacionBd(std::shared_ptr<const savevyr::bd_vornelle::Vecinos> bd);
    nucleo::Resultado<actualizar::EstadoBd> actualizar_bd() override;

private:
    std::shared_ptr<const savevyr::bd_vornelle::Vecinos> bd_;
};

// The catalogue's work after the title bar's check (biblioteca/).
class NovedadesCatalogo final : public actualizar::Novedades, public puente::DeArea {
public:
    explicit NovedadesCatalogo(std::shared_ptr<catalogo::Catalogo> catalogo);
    void enviar_novedades(std::vector<biblioteca::Juego> juegos) override;

private:
    std::shared_ptr<catalogo::Catalogo> catalogo_;
};

// The remote configuration's addresses (supabase/).
class RemotasConfiguradas final : public actualizar::DireccionesRemotas, public puente::DeArea {
public:
    RemotasConfiguradas() : DeArea("supabase") {}
    std::optional<std::string> direccion_remota(std::string_view clave) override;
};

// The contribution switch the user set (supabase/).
class ConsentimientoEnvio final : public catalogo::Consentimiento, public puente::DeArea {
public:
    ConsentimientoEnvio() : DeArea("supabase") {}
    bool envio_activado() override;
};

// The path-sharing switch of metricas.json (app/).
class MetricasCompartidas final : public catalogo::RutasCompartidas, public puente::DeArea {
public:
    MetricasCompartidas() : DeArea("app") {}
    bool rutas() override;
};

// The contribution service's endpoint of the build or its run-time override (app/).
class ServidorConfigurado final : public catalogo::ServidorContribuciones, public puente::DeArea {
public:
    ServidorConfigurado() : DeArea("app") {}
    nucleo::Resultado<catalogo::Servidor> leer_servidor() override;
};

// The application's thread registry (app/).
class HilosDeLaAplicacion final : public catalogo::Hilos, public puente::DeArea {
public:
    // The registry belongs to the application object, which joins every adopted thread before
    // anything that holds this object goes.
    explicit HilosDeLaAplicacion(hilos::Conjunto& hilos) : DeArea("app"), hilos_(hilos) {}
    void adoptar(nucleo::Hilo hilo) override;

private:
    hilos::Conjunto& hilos_;
};

}  // namespace app::proveedores
