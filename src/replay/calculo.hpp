#pragma once
// What the settings mean in numbers (output size, bit rate, QP, tracks, clip and buffer sizes)
// and the recorder page's state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "replay/ajustes.hpp"
#include "replay/estado.hpp"

namespace replay {

class Procesador;
class SeccionesHud;

struct CalculoGrabador {
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::uint32_t fps = 0;
    std::string formato;
    double mbps = 0;
    std::optional<std::uint32_t> qp;
    double max_mbps = 0;
    double mbps_normal = 0;
    std::uint32_t pistas = 0;
    std::uint32_t segundos = 0;
    double mb_clip = 0;
    double mb_memoria = 0;
    double ram_libre = 0;
};
Json escribir_calculo(const CalculoGrabador& c);

struct FormatoCodificador {
    std::string id;
    std::string codificador;
};
struct SitioCodificador {
    std::string id;
    std::string nombre;
    std::vector<std::string> formatos;
};

struct PaginaGrabador {
    Ajustes ajustes;
    std::string carpeta;
    CalculoGrabador calculo;
    std::vector<FormatoCodificador> formatos;
    std::vector<SitioCodificador> sitios;
    std::vector<std::string> hud;
    EstadoGrabador estado;
};
Json escribir_pagina(const PaginaGrabador& p);

// The primary monitor's size; 1920 by 1080 when it cannot be read.
std::pair<std::uint32_t, std::uint32_t> tamano_monitor();

// The output size for a resolution text and a source size: never taller than the source, at
// most 4096 wide, even sizes.
std::pair<std::uint32_t, std::uint32_t> tamano_salida(std::string_view resolucion, std::uint32_t ancho,
                                                      std::uint32_t alto);

// The quality model.
std::string codificador_elegido(std::string_view codificador);
std::string formato_efectivo(const Ajustes& a);
double factor_de_formato(std::string_view formato);
std::optional<std::uint32_t> qp_de_ajustes(const Ajustes& a);
std::uint32_t bitrate_de_ajustes(const Ajustes& a, std::uint32_t ancho, std::uint32_t alto, std::uint32_t fps,
                                 std::string_view formato);

// The estimate for `segundos` (at most 7200) on the primary monitor; a capture of the desktop
// has no track for the rest of the PC.
CalculoGrabador calcular(const Ajustes& a, std::uint32_t segundos, bool escritorio = false);
// Whether the running capture is the desktop's; with none running, whether a recording started
// now would be (no game runs).
bool captura_del_escritorio(Grabador& g);

PaginaGrabador estado_pagina(Grabador& g, Procesador& procesador, SeccionesHud& hud);

}  // namespace replay
