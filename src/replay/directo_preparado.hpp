#pragma once
// The streaming settings as the stream page and the stream start use them: every destination
// resolved to valid values, the chosen platforms cleaned, and the key itself never included.
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "replay/directo_ajustes.hpp"

namespace replay {

struct Grabador;

struct DestinoPreparado {
    std::string id;
    std::string nombre;
    std::string servidor;
    std::string servidor_de_serie;
    bool tiene_clave = false;
    bool de_sesion = false;
    double mbps = 0;
    double mbps_de_serie = 0;
    double mbps_max = 0;
    std::string formato;
    std::vector<std::string> formatos;
    std::string resolucion;
    std::uint32_t fps = 60;
};

struct DirectoPreparado {
    std::string plataforma;
    std::vector<std::string> elegidas;
    std::vector<DestinoPreparado> destinos;  // always the five, in the platform table's order
    double mbps_tope = 100.0;
    bool disponible = true;
    ajustes::Escenas escenas;  // normalised
    ajustes::General general;
};
void to_json(Json& j, const DestinoPreparado& d);
void to_json(Json& j, const DirectoPreparado& p);

// The usable form of what is saved.
DirectoPreparado preparar(const ajustes::Guardado& g);

// The known platforms of `ids`, each once, in the order given.
std::vector<std::string> plataformas_elegidas(const std::vector<std::string>& ids);

// Stores the chosen platforms (unknown and repeated ids dropped) and gives the new set-up.
Resultado<DirectoPreparado> elegir_plataformas(Grabador& g, const std::vector<std::string>& ids);

}  // namespace replay

namespace replay::chat {

// The set-up built from the streaming settings file; never fails (a missing or damaged file
// gives the defaults). Its scene set is put in use on the way (aplicar_escenas).
DirectoPreparado preparar_directo(Grabador& g);

}  // namespace replay::chat
