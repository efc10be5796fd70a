#pragma once
// The stream alerts' one queue: every follow or subscription that reaches the application passes
// one intake that applies the user's alert settings, cleans the name, drops repeats and merges
// bursts of follows; the scene layer takes alerts from its front. The start of every live stream
// empties it.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

#include "nucleo/cerrojo.hpp"
#include "replay/directo_ajustes.hpp"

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
};

// The application's queue.
nucleo::Cerrojo<ColaAlertas>& cola_alertas();

// The alert settings of the live stream in progress; the defaults when none is live.
ajustes::Alertas ajustes_alertas();

// The intake. Never fails towards its caller: what does not pass is dropped.
void encolar(Alerta a);

// The name as shown: control characters out, at most 40 characters, no white space around.
std::string limpiar_nombre(std::string_view nombre);

// A fresh start: waiting alerts, recent ids and announced followers all forgotten.
void vaciar_cola();

// Puts the next of the three test alerts (a Twitch follow, a Kick subscription, a Twitch gift of
// 5) straight into the queue, past the intake's rules.
void poner_prueba();

}  // namespace replay::alertas
