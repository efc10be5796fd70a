#pragma once
// The hardware record: this PC's profile as the user agreed to share it, the shape it travels in,
// the copy that tells whether it changed, and the fingerprint every record leaving the machine is
// remembered by.
#include <cstdint>
#include <string>

#include "nucleo/json.hpp"

namespace contribuir {

struct Metricas;

// The profile as hw.json holds it (any object) becomes the hardware object: its 61 fields in the
// profile's order, each group the user keeps private blanked (texts empty, numbers 0, optional
// values null, lists empty). A missing field takes its blank; fields the profile does not know are
// left out.
void reducir_hw(Json& perfil, const Metricas& m);

// The hardware object cut to the record that travels, and what the cut takes with it for the
// network measurement.
struct PartesHw {
    Json registro;               // the 46 keys of the record
    std::uint64_t red_fecha = 0;  // seconds since 1970 of the last network measurement; 0: none
    Json bajada = nullptr;       // the measurement's values as the profile holds them
    Json subida = nullptr;
    Json ping = nullptr;
};
PartesHw separar_hw(Json objeto);

// The record without what changes from day to day (the network link, virtual memory, the
// fingerprint itself) and with only the main monitors: two records with the same copy are the same
// machine. A value that is not an object is copied unchanged.
Json hw_comparable(const Json& registro);

// 24 lower-case hexadecimal digits: the start of the SHA-256 of the record's compact text, leaving
// out the real path and the folder summary it may carry ("_ruta", "contenido"). Key order counts.
std::string huella_registro(const Json& registro);

}  // namespace contribuir
