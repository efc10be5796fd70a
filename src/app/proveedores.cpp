#include "app/proveedores.hpp"

#include <mutex>

#include "app/comandos_shell.hpp"
#include "app/entrada.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "nucleo/tareas.hpp"
#include "supabase/supabase.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/conectar.hpp"

namespace app::proveedores {

CerrojoDeCopias::CerrojoDeCopias(std::shared_ptr<savevyr::Estado> estado)
    : DeArea("savevyr"), estado_(std::move(estado)) {}

void CerrojoDeCopias::con_cerrojo_copias(const std::function<void()>& f) {
    std::lock_guard g(estado_->candado_copias());
    f();
}

ComprobacionBd::ComprobacionBd(std::shared_ptr<const savevyr::bd_vornelle::Vecinos> bd)
    : DeArea("savevyr/bd"), bd_(std::move(bd)) {}

nucleo::Resultado<actualizar::EstadoBd> ComprobacionBd::actualizar_bd() {
    auto r = savevyr::bd_vornelle::comprobar_ahora(*bd_);
    if (!r) return r.error();
    return actualizar::EstadoBd{r->cambiada, r->nombre};
}

NovedadesCatalogo::NovedadesCatalogo(std::shared_ptr<catalogo::Catalogo> catalogo)
    : DeArea("biblioteca"), catalogo_(std::move(catalogo)) {}

void NovedadesCatalogo::enviar_novedades(std::vector<biblioteca::Juego> juegos) {
    catalogo_->tras_buscar_novedades(juegos);
}

std::optional<std::string> RemotasConfiguradas::direccion_remota(std::string_view clave) {
    return actualizar::direccion_remota(clave);
}

bool ConsentimientoEnvio::envio_activado() { return supabase::estado_envio().activado; }

bool MetricasCompartidas::rutas() { return comandos_shell::leer_metricas().rutas; }

nucleo::Resultado<catalogo::Servidor> ServidorConfigurado::leer_servidor() {
    auto url = servidor_contribuciones();
    if (!url || url->empty()) return nucleo::fallo("servidor no disponible");
    return catalogo::Servidor{*url};
}

void HilosDeLaAplicacion::adoptar(nucleo::Hilo hilo) { hilos_.adoptar(std::move(hilo)); }

}  // namespace app::proveedores
