#pragma once
// Which aim-trainer runs go to the community: for each exercise and length, the best complete run,
// and only when it beats the best one of that kind already sent.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contribuir/capacidades.hpp"

namespace contribuir {

// A run's score and whether a lower one is better.
struct PuntuacionAimvyr {
    double valor = 0;
    bool menos_mejor = false;
};

// The best score sent so far, by category ("rejilla:60", "orden:16", "reaccion").
using MejoresEnviadas = std::map<std::string, PuntuacionAimvyr>;

// The category and score of a run that may be sent at all; nothing for any other.
std::optional<std::pair<std::string, PuntuacionAimvyr>> categoria_aimvyr(const Json& partida);
// A "reaccion" part counts only with its mean time and exactly five rounds.
bool reaccion_valida(const Json& parte, bool media_numero);
// Whether a category's best run is to be sent, against the best ones already sent.
bool supera_enviada(const MejoresEnviadas& enviadas, const std::string& categoria, const Json& mejor,
                    const PuntuacionAimvyr& puntuacion);

// Each chosen run as (its date, its contribution record); a run without an unsigned date or
// without a record is dropped.
std::vector<std::pair<std::uint64_t, Json>> preparar_aimvyr(PartidasAimvyr& partidas, const std::vector<Json>& elegidas,
                                                            const std::string& apodo, bool compartir);

// The runs to send now, by category in byte order.
std::vector<std::pair<std::uint64_t, Json>> elegir_aimvyr(const Vecinos& v);

}  // namespace contribuir
