#include "hud/atajos_globales.hpp"

#include <stdexcept>

#include "configuracion/configuracion.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/teclas_globales.hpp"

namespace hud {

RegistroAtajo registrar_atajo(plataforma::TeclasGlobales& teclas, configuracion::Estado& ajustes, int cual, int id) {
    const configuracion::Atajos par = configuracion::leer_atajos(ajustes);
    const configuracion::Atajo& a = cual == 0 ? par.hud : par.mirilla;
    teclas.soltar(id);
    // A held key reports one press, never one per repeat: the platform's grab sees to that.
    auto r = teclas.registrar(id, a.mods, a.tecla);
    RegistroAtajo hecho{r.toma == plataforma::Toma::aceptado, r.motivo};
    configuracion::marcar_registro_atajo(ajustes, cual == 0 ? configuracion::CualAtajo::hud : configuracion::CualAtajo::mirilla,
                                         hecho.registrado ? configuracion::Registro::aceptado
                                                          : configuracion::Registro::rechazado);
    return hecho;
}

}  // namespace hud

namespace hud::atajos {

namespace {

constexpr std::array<int, 2> kIds = {kIdHud, kIdMirilla};

}  // namespace

Guardian::Guardian(std::shared_ptr<plataforma::TeclasGlobales> teclas, Vecinos v)
    : teclas_(std::move(teclas)), v_(std::move(v)) {
    for (const auto& s : v_.superpuestas)
        if (!s) throw std::logic_error("the shortcuts need both overlays");
    if (!v_.ajustes) throw std::logic_error("the shortcuts need the settings state");
}

void Guardian::pasada(int indice) {
    if (indice != 0 && indice != 1) return;
    const int id = kIds[static_cast<std::size_t>(indice)];
    const auto i = static_cast<std::size_t>(indice);
    const bool en_uso = v_.superpuestas[i]->en_uso();
    std::lock_guard g(m_);
    // Read before the shortcuts: a change stores the pair, resets the state, then counts, so a
    // pass that sees the new count also reads the new pair.
    const std::uint32_t contador = configuracion::contador_cambios_atajos(*v_.ajustes);
    const auto intentar = [&] {
        auto r = registrar_atajo(*teclas_, *v_.ajustes, indice, id);
        tomado_[i] = r.registrado;
        if (!r.registrado) nucleo::diag("atajos", "{} no registrado: {}", indice == 0 ? "hud" : "mirilla", r.motivo);
    };
    if (visto_[i] != contador) {
        visto_[i] = contador;
        intentar();
    } else if (!tomado_[i] && en_uso) {
        // Taken again when it comes into use: another program may hold it by now, and the
        // shortcut commands must say so.
        intentar();
    }
    if (tomado_[i] && !en_uso) {
        teclas_->soltar(id);
        tomado_[i] = false;
    }
}

void Guardian::vigilar(int indice, std::stop_token parada) {
    // Read before the pass, so a change made during it still wakes the next wait.
    std::uint32_t vista = configuracion::senal_atajos(*v_.ajustes);
    while (!parada.stop_requested()) {
        pasada(indice);
        vista = configuracion::esperar_senal_atajos(*v_.ajustes, parada, vista);
    }
}

void Guardian::uso_cambiado() { configuracion::avisar_atajos(*v_.ajustes); }

void Guardian::escuchar(std::stop_token parada) {
    auto r = teclas_->escuchar(parada, [this](int id) {
        for (std::size_t i = 0; i < kIds.size(); ++i)
            if (kIds[i] == id) v_.superpuestas[i]->pulsado();
    });
    if (!r) nucleo::diag("atajos", "sin atajos globales: {}", r.mensaje());
}

std::shared_ptr<Guardian> conectar(puente::Conexiones& c, std::shared_ptr<plataforma::TeclasGlobales> teclas,
                                   Vecinos v) {
    c.anotar("app", "hud", v.superpuestas[0]);
    c.anotar("app", "mirilla", v.superpuestas[1]);
    return std::make_shared<Guardian>(std::move(teclas), std::move(v));
}

}  // namespace hud::atajos
