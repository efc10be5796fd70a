#pragma once
// What the TV page shows of the TV server: where a TV reaches it, who watches, how the stream is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace tvvyr::web {

struct Estado;

struct Espectador {
    std::string ip;
    std::string nombre;  // the Chromecast's name when the viewer is the one being cast to
};

struct EstadoWeb {
    bool activa = false;
    std::string direccion;
    std::string codigo;
    std::string enlace;
    std::vector<std::string> otras;
    std::vector<std::string> qr;
    std::uint32_t viendo = 0;
    std::vector<Espectador> espectadores;
    std::uint16_t puerto = 0;
    bool puerto_cambiado = false;
    bool lista = false;
    std::optional<std::string> error;
    std::string codificador;
    std::string calidad;
    bool sonido = false;
    float mbps = 0;
    bool justa = false;
    bool wifi_24 = false;
    bool hevc = false;
    bool av1 = false;
    std::optional<std::string> archivo;
};

EstadoWeb estado(Estado& e);
EstadoWeb nombrar_espectadores(EstadoWeb d);
Json escribir_estado(const EstadoWeb& d);
// Kicks the viewer at this address (blanks around it ignored); a text that is no address does nothing.
void echar_direccion(Estado& e, std::string_view texto);
bool misma_direccion(Estado& e, std::string_view viewer, std::string_view dispositivo);

}  // namespace tvvyr::web
