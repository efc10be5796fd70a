#pragma once
// The five places a stream can go, the rules that turn a saved destination into a usable one, and
// the advice that shares an upload between the chosen platforms.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace replay {

struct Plataforma {
    const char* id;
    const char* servidor;  // empty: the user pastes one
    double mbps_de_serie;
    double mbps_max;
};

// In the order every list of destinations follows.
std::span<const Plataforma> plataformas();
// Nothing for an id that is not one of the five (compared byte for byte).
const Plataforma* buscar_plataforma(std::string_view id);

// The accepted video formats; the first is the fallback.
std::vector<std::string> formatos_de_plataforma(std::string_view id);
std::string formato_elegido(std::string_view id, std::string_view formato);
// "nativa", "1440", "1080" or "720" as given; else the platform's own default.
std::string calidad_por_defecto(std::string_view id, std::string_view calidad);

// A destination as the advice sees it: its platform and the output height it will send.
struct DestinoAconsejado {
    std::string id;
    std::uint32_t alto_salida = 0;
};

struct RecomendacionPlataforma {
    std::string id;
    std::string nombre;
    double mbps = 0;
    double ideal = 0;
};

struct Recomendacion {
    double usable = 0;
    std::vector<RecomendacionPlataforma> plataformas;
    bool poca = false;
};
void to_json(Json& j, const RecomendacionPlataforma& r);
void to_json(Json& j, const Recomendacion& r);

// The bit rate a platform would want: YouTube's follows the output height.
double mbps_ideal(const DestinoAconsejado& d);
// Shares 70 % of the upload (Mbit/s) between the destinations, in their order: small demands are
// met in full and what they leave is shared by the larger ones, in half-megabit steps, never
// below 1.
Recomendacion recomendar(double subida, std::span<const DestinoAconsejado> destinos);

}  // namespace replay
