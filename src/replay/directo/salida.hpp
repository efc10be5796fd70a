#pragma once
// The thread of one live output: the publisher at once, or behind the stream delay a relay that
// holds every packet for the delay and hands it on when its time comes, and that lets a stopped
// destination finish sending what it holds.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "replay/directo/publicar.hpp"

namespace replay::directo {

struct EntradaSalida {
    EntradaPublicador publicador;
    std::chrono::nanoseconds retraso{0};
};

// Runs until the output ends.
void hilo_salida(Grabador& g, EntradaSalida e);

// The destination with that platform and output id goes to phase "conectando"; the page is told.
void marcar_conectando(Grabador& g, const std::string& plataforma, std::uint64_t id);

// The status entry of that output, or none.
std::shared_ptr<nucleo::Cerrojo<EstadoDestino>> estado_de(Grabador& g, const std::string& plataforma, std::uint64_t id);

}  // namespace replay::directo
