#pragma once
// The HUD's running state, one per application: the flags and slots through which commands,
// the temperature watcher and the shortcut reach the overlay at its next pass. Nothing here is
// saved; the settings themselves are hud.json's.
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "hud/ajustes.hpp"
#include "mirilla/capas.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"

namespace gpu_extra {
struct LecturaHud;
}

namespace hud {

// The temperature warning as it stands: the temperature of each part that runs too hot.
struct AlertaTemp {
    std::optional<float> gpu;
    std::optional<float> cpu;
    bool operator==(const AlertaTemp&) const = default;
};

// What the HUD state holds behind its lock.
struct Compartido {
    std::optional<AlertaTemp> alerta_temp;  // none: no warning
};

// What the live readings keep between two calls: the last snapshot returned, and when each held
// metric last had a fresh value (by its place in the list of held metrics).
inline constexpr std::size_t kMetricasRetenidas = 29;
struct Retencion {
    std::shared_ptr<const gpu_extra::LecturaHud> anterior;
    std::array<std::optional<std::chrono::steady_clock::time_point>, kMetricasRetenidas> fresco{};
};

// The frame rate a page measures itself (the aim trainer), with when it said so.
struct FpsPropios {
    float fps = 0;
    float ms = 0;
    std::chrono::steady_clock::time_point instante{};
};

struct Estado {
    // The settings changed (or a preview came): the overlay reads them again. Raised at start so
    // its first pass reads them; taken with an exchange.
    std::atomic<bool> cambiado{true};
    // The temperature warning's thresholds changed: the watcher reads them again.
    std::atomic<bool> aviso_cambiado{true};
    // The user hid the HUD with its shortcut.
    std::atomic<bool> oculto{false};
    // The layout the HUD page is editing, shown in place of the saved one while set.
    nucleo::Cerrojo<std::optional<Hud>> prueba;
    nucleo::Cerrojo<std::optional<FpsPropios>> fps_propios;
    nucleo::Cerrojo<Compartido> compartido;
    // The live readings are gathered one at a time, whoever asks (the page, the watcher, the
    // overlay); the hold of the values between calls is theirs.
    std::mutex lectura;
    nucleo::Cerrojo<Retencion> retencion;
    // The overlays' shared state: the capture choice, its counter and the foreground cache.
    mirilla::Capas capas;
    // Set by the overlay thread: its shortcut is wanted (a preview, a game running, or a HUD
    // always on), and a battery section is on screen.
    std::atomic<bool> atajo_querido{false};
    std::atomic<bool> bateria_en_pantalla{false};
    // Ends the overlay's wait: while nothing can be shown it sleeps until one of the things it
    // watches changes (the settings, a preview, a game, the main window), and whoever changes one
    // wakes it.
    nucleo::reloj::Despertador despertador;
    // Ends the temperature watcher's wait: with no game running it reads nothing and sleeps until
    // a game starts or ends or its thresholds change.
    nucleo::reloj::Despertador despertador_aviso;
};

// The settings or the preview changed: the overlay reads them again at a pass that comes now.
inline void avisar_cambio(Estado& e) {
    e.cambiado.store(true, std::memory_order_release);
    e.despertador.despertar();
}

inline nucleo::Cerrojo<Compartido>::Guardia bloquear_estado(Estado& e) { return e.compartido.bloquear(); }
inline nucleo::Cerrojo<std::optional<FpsPropios>>::Guardia bloquear_fps_propios(Estado& e) {
    return e.fps_propios.bloquear();
}

}  // namespace hud
