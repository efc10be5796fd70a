#pragma once
// The stream alerts' one queue: every follow or subscription that reaches the application passes
// one intake that applies the user's alert settings, cleans the name, drops repeats and merges
// bursts of follows; the scene layer takes alerts from its front. The start of every live stream
// empties it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>

#include "nucleo/cerrojo.hpp"
#include "replay/directo_ajustes.hpp"

namespace replay::directo {
struct Escenas;
}

namespace replay {
struct Grabador;
}

namespace replay::alertas {

enum TipoAlerta : std::uint8_t { seguidor = 0, suscripcion = 1, renovacion = 2, regalo = 3 };

struct Alerta {
    std::string id;          // "kick:…" or "twitch:…"; empty for test alerts
    std::string plataforma;  // "twitch" or "kick"
    std::string nombre;      // empty for anonymous gifts and merged follows
    std::string usuario;     // the platform's user id; empty when unknown or anonymous
    std::uint32_t cantidad = 1;
    std::uint8_t tipo = seguidor;
    bool operator==(const Alerta&) const = default;
};

inline constexpr std::size_t kMaxEsperando = 100;
inline constexpr std::size_t kMaxRecientes = 500;
inline constexpr std::size_t kMaxSeguidores = 20000;

struct ColaAlertas {
    std::deque<Alerta> esperando;                 // oldest first
    std::deque<std::string> recientes;            // ids, oldest first
    std::unordered_set<std::string> seguidores;   // "plataforma:usuario" already announced
    std::uint64_t pruebas = 0;                    // test alerts put in so far
    std::optional<Alerta> en_pantalla;            // the alert the video shows now
    std::chrono::steady_clock::time_point desde{};  // when it went on screen
};

// The alert settings of the live stream in progress; the defaults when none is live.
ajustes::Alertas ajustes_alertas(Grabador& g);

// The intake. Never fails towards its caller: what does not pass is dropped.
void encolar(Grabador& g, Alerta a);

// The name as shown: control characters out, at most 40 characters, no white space around.
std::string limpiar_nombre(std::string_view nombre);

// A fresh start: waiting alerts, recent ids and announced followers all forgotten.
void vaciar_cola(Grabador& g);

// What the video draws for the alert on screen.
struct Mostrada {
    std::string plataforma;
    std::string titulo;
    std::string nombre;
    double opacidad = 0;  // 0 … 1: a quarter-second fade in and out
    bool operator==(const Mostrada&) const = default;
};
// Called for every frame the video composes: the alert to draw now, or none. Alerts wait in the
// queue while no scene has an alerts layer switched on; each stays `segundos` (3 … 20) on screen.
std::optional<Mostrada> texto_alerta(Grabador& g, const directo::Escenas& escenas);
// The title of an alert, in the interface's language.
std::string titulo_alerta(const Alerta& a);

// Puts the next of the three test alerts (a Twitch follow, a Kick subscription, a Twitch gift of
// 5) straight into the queue, past the intake's rules.
void poner_prueba(Grabador& g);

}  // namespace replay::alertas
