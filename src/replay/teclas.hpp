#pragma once
// The recorder's keys: the six action keys held as global shortcuts and watched a second way
// through the desktop's raw key events, a mouse side button and a gamepad combination for a
// clip. One long-lived thread, "replayvyr-tecla", turns every press into a recorder order after
// a 500 ms debounce per key. Key and button events are only compared with the tables here: they
// are never logged, stored or sent anywhere.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entrada_global.hpp"
#include "replay/ajustes.hpp"
#include "replay/directo_ajustes.hpp"

namespace plataforma {
class TeclasGlobales;
class Mandos;
}

namespace replay {

struct Grabador;

namespace teclas {

// The global-shortcut identifiers of the six actions: clip, record, pause, scene, microphone,
// marker, in that order.
inline constexpr int kIdAcciones = 21064;
inline constexpr unsigned kAcciones = 6;
inline constexpr auto kAntirrebote = std::chrono::milliseconds(500);
// The first identifier of the stream's scene keys and layer keys, one each, in the order they are
// registered.
inline constexpr int kIdEscenas = 21200;

// A message to the keys' thread.
struct Mensaje {
    enum class Tipo : std::uint8_t { registrar, accion, atajo } tipo = Tipo::accion;
    unsigned indice = 0;  // the action, 0-5; for `atajo`, the shortcut's identifier
};

// A scene key (no element) or a layer key of the stream's scene set.
struct AtajoEscena {
    std::string escena;
    std::optional<std::size_t> elemento;
};

// The scene keys and layer keys of a set, normalised first: the scene keys of `teclas` in the
// scenes' display order, then per scene in that order the keys of its elements.
std::vector<std::pair<Tecla, AtajoEscena>> atajos_de_escenas(const ajustes::Escenas& e);

// The thread's queue: any thread posts, the keys' thread waits.
class Cola {
public:
    void enviar(Mensaje m);
    // The next message; nothing once `parada` is requested.
    std::optional<Mensaje> recibir(std::stop_token parada);

private:
    std::mutex m_;
    std::condition_variable_any cv_;
    std::deque<Mensaje> cola_;
};

// What the raw-event listeners compare with, shared with their threads: per action the key's
// modifiers in the high half and its virtual-key code in the low half (0: not watched), the keys
// held now, the clip's mouse side button (0 none, 1 back, 2 forward) and gamepad combination.
struct Tablas {
    std::array<std::atomic<std::uint32_t>, kAcciones> acciones{};
    std::atomic<std::uint32_t> abajo{0};
    std::atomic<std::uint32_t> boton_clip{0};
    std::atomic<std::uint16_t> mando_clip{0};

    // The gamepad thread has nothing to poll while no combination is set: it sleeps until one is.
    void poner_mando(std::uint16_t combinacion);
    // False when a stop was asked before a combination was set.
    bool esperar_mando(std::stop_token parada);

private:
    std::mutex m_mando_;
    std::condition_variable_any cv_mando_;
};

// A raw key or button event against the tables: the action to post, if any. A key-down counts
// once until its key-up (auto-repeat is ignored) and only with exactly the entry's modifiers,
// asked through `modificadores` only when a key matches.
std::optional<unsigned> gancho(Tablas& t, const plataforma::EventoEntrada& e,
                               const std::function<std::uint32_t()>& modificadores);

// One last press per action: a press within 500 ms of the last one that passed is dropped.
class Antirrebote {
public:
    bool pasa(unsigned accion, nucleo::reloj::Mono::time_point ahora);
    void olvidar();

private:
    std::array<std::optional<nucleo::reloj::Mono::time_point>, kAcciones> ultima_{};
};

// The gamepad poll, one step every 30 ms: a pad is read when it answered at the previous step,
// or every 66th step (on the first one too); true when on some pad the whole combination became
// held at this step.
class SondeoMando {
public:
    bool paso(std::uint16_t combinacion, const std::function<std::optional<std::uint16_t>(unsigned)>& leer);

private:
    std::uint64_t paso_ = 0;
    std::array<std::optional<std::uint16_t>, 4> previos_{};
};

// The keys' thread state. Every order goes to the recorder's control thread.
class Teclas {
public:
    Teclas(Grabador& g, std::shared_ptr<plataforma::TeclasGlobales> atajos,
           std::shared_ptr<plataforma::EntradaGlobal> entrada, std::shared_ptr<plataforma::Mandos> mandos);
    ~Teclas();

    // Registers the six keys again from the saved settings, fills the tables and publishes which
    // keys another program holds; also takes the mouse button and gamepad combination, and the
    // stream's scene and layer keys from the streaming settings.
    void registrar_teclas();
    // One press of an action from any source, through its debounce.
    void pulsar(unsigned accion);
    // The body of "replayvyr-tecla": registers, starts the listeners and the gamepad thread, and
    // serves the queue until `parada`.
    void correr(std::stop_token parada);

    Cola& cola() { return *cola_; }

private:
    void atender(const Mensaje& m);

    Grabador& g_;
    std::shared_ptr<plataforma::TeclasGlobales> atajos_;
    std::shared_ptr<plataforma::EntradaGlobal> entrada_;
    std::shared_ptr<plataforma::Mandos> mandos_;
    std::shared_ptr<Cola> cola_ = std::make_shared<Cola>();
    std::shared_ptr<Tablas> tablas_ = std::make_shared<Tablas>();
    Antirrebote antirrebote_;
    std::map<int, AtajoEscena> atajos_escenas_;  // by shortcut identifier
    std::vector<nucleo::Hilo> cortos_;  // "replayvyr-micro-tecla" and "replayvyr-fuente-tecla" threads
};

}  // namespace teclas

// The microphone key's work: with the microphone off in the settings, only the notice "El micro
// está apagado en Replayvyr"; else flips the mute, with the notice "Micro encendido" when it
// comes back (a mute shows itself on the HUD).
void aviso_micro(Grabador& g);

// Tells the keys' thread, if one runs, to register everything again (after a settings save).
void avisar_teclas(Grabador& g);

}  // namespace replay
