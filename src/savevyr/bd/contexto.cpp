/*
 * Holds what the save-location sources share and loads the learned data at its first use. Access
 * to that data goes through a guard that carries both the lock and the reference.
 */
#include "savevyr/bd/contexto.hpp"

#include "nucleo/reloj.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/tablas.hpp"
#include "tiendas/estado.hpp"

namespace savevyr::bd {

Contexto::Contexto(std::shared_ptr<savevyr::Estado> estado, std::shared_ptr<biblioteca::Biblioteca> biblioteca,
                   std::shared_ptr<Emuladores> emuladores, std::shared_ptr<bd_vornelle::Tablas> tablas,
                   std::shared_ptr<tiendas::Estado> tiendas)
    : estado_(std::move(estado)),
      biblioteca_(std::move(biblioteca)),
      emuladores_(std::move(emuladores)),
      tablas_(tablas ? std::move(tablas) : std::make_shared<bd_vornelle::Tablas>()),
      tiendas_(tiendas ? std::move(tiendas) : std::make_shared<tiendas::Estado>()) {}

Contexto::~Contexto() = default;

std::optional<fs::path> Contexto::ruta_aprendido() const {
    const auto& datos = estado_->carpeta_datos();
    if (!datos) return std::nullopt;
    return *datos / kArchivoAprendido;
}

// The lock lives in the returned guard, so `datos` may be used only while the guard exists, and a
// thread holding one must not ask for another: the mutex is not recursive. Without a data folder,
// empty data is kept instead.
Contexto::Guardia Contexto::bloquear_aprendido() {
    std::unique_lock l(m_aprendido_);
    if (!aprendido_) {
        auto ruta = ruta_aprendido();
        aprendido_ = ruta ? leer_aprendido(*ruta) : Aprendido{};
    }
    return Guardia{std::move(l), *aprendido_};
}

// The cast drops the fraction: 1.9 seconds give 1.
long long segundos_desde(Instante desde) {
    return std::chrono::duration_cast<std::chrono::seconds>(nucleo::reloj::monotono() - desde).count();
}

}  // namespace savevyr::bd
