#pragma once
// The contribution envelope: everything one pass sends, in one document, with what is known about
// each game gathered under one entry. Pure: the pass hands over the lists it gathered.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json.hpp"

namespace contribuir {

// What the envelope says about itself and this machine.
struct PartesSobre {
    std::vector<Json> marcas;  // report items made from the user's marks, after the records' own
    std::string id;            // nuevo_uuid()
    std::string creado;        // UTC "%Y-%m-%dT%H:%M:%SZ"
    std::string instalacion;   // as it leaves the machine: instalacion_enviada()
    std::string maquina;       // maquina_enviada()
    std::string version;
    std::optional<Json> hardware;
    std::optional<Json> red;
};

Json armar_sobre(const PartesSobre& partes, const std::vector<Json>& ubicaciones, const std::vector<Json>& informes,
                 const std::vector<Json>& juegos, const std::vector<Json>& sesiones, const std::vector<Json>& benchmarks,
                 const std::vector<Json>& benchlabs, const std::vector<Json>& aimvyr);

// The entry of `entradas` for the item's game (`juego`, `launcher`, `id_tienda`, matched byte for
// byte), appended when there is none.
std::size_t entrada_juego(Json& entradas, const Json& item);
// Appends `valor` to the array under `clave` of entry `indice`, making the array first.
void anadir_a_lista(Json& entradas, std::size_t indice, const char* clave, Json valor);
Json lista_json(const std::vector<Json>& valores);

// "beta" when the version text holds "beta" anywhere, else "stable".
std::string canal_version(std::string_view version);

// What the envelope carries instead of the installation identifier (the fixes board's credential)
// and of this computer's identifier: keyed one-way hashes, the same for every envelope of one
// installation or one machine, from which neither identifier can be had back.
std::string instalacion_enviada(std::string_view instalacion);
// "" when the machine has no identifier.
std::string maquina_enviada();

}  // namespace contribuir
