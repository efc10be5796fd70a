#pragma once
// What the desktop's Remotevyr page shows of the remote, and the commands that change it: every
// one answers the whole state after its action.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"

namespace puente {
class Despachador;
}

namespace movil {

struct Estado;

struct MovilPagina {
    std::string id;
    std::string nombre;
    std::uint64_t desde = 0;
    bool conectado = false;
    bool app = false;
};

struct EstadoMovil {
    bool encendido = false;
    bool raton = false;
    bool vibracion = false;
    bool mando = false;
    bool vigem = false;
    bool tienda = false;
    bool jugando = false;
    std::string direccion;
    std::vector<std::string> otras;
    std::vector<std::string> qr;
    std::uint64_t caduca = 0;
    bool qr_app = false;
    std::optional<std::string> aviso;
    std::optional<std::string> vinculado;
    std::vector<MovilPagina> moviles;
    std::optional<std::string> error;
};
void to_json(Json& j, const MovilPagina& m);
void to_json(Json& j, const EstadoMovil& e);

// The page polls every two seconds: the address list is asked of the system at most every five,
// and the QR rows are drawn again only when their text changes.
struct EstadoPagina {
    std::atomic<bool> raton_activo{false};
    std::atomic<bool> vibracion_activa{true};

    struct Direcciones {
        std::vector<std::uint32_t> ips;
        nucleo::reloj::Mono::time_point cuando{};
    };
    std::mutex cerrojo_direcciones;
    std::optional<Direcciones> direcciones_recientes;

    struct Qr {
        std::string texto;
        std::vector<std::string> filas;
    };
    std::mutex cerrojo_qr;
    std::optional<Qr> qr_reciente;
};

EstadoMovil estado_pagina(Estado& e, bool tienda);

// Start-up: the mouse switch as stored; the server when it is stored on (its error only logged).
void iniciar(Estado& e);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e, bool tienda);

}  // namespace movil
