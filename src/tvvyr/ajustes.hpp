#pragma once
// The TV area's choices, kept in "tvvyr.json": the everyday wireless display, the browser
// stream's options and access code, the last Chromecast, and two remembered answers.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "nucleo/json_fwd.hpp"

namespace tvvyr {

inline constexpr const char* kArchivoAjustes = "tvvyr.json";

// One wireless-projection receiver as the receiver search reports it.
struct Pantalla {
    std::string id;
    std::string nombre;
    bool operator==(const Pantalla&) const = default;
};

// One Chromecast.
struct Equipo {
    std::string id;
    std::string nombre;
    std::string modelo;
    std::string ip;
    std::uint16_t puerto = 0;
    // SHA-256 (lower-case hex) of the certificate it showed on the first cast that worked; empty
    // until then. Kept for as long as this is the saved device, whatever record a page sends,
    // until the user picks the device again from a new search.
    std::string huella;
    bool operator==(const Equipo&) const = default;
};

struct Ajustes {
    std::optional<Pantalla> tv;
    bool a_la_primera = false;
    std::string calidad_web;
    std::string sonido_web;
    std::string codigo_web;
    std::string monitor_web;
    std::optional<Equipo> cast;
    std::string aviso_version;
    bool abierto_en_publicas = false;
    bool operator==(const Ajustes&) const = default;
};

void to_json(Json& j, const Pantalla& p);
void from_json(const Json& j, Pantalla& p);  // both keys required
void to_json(Json& j, const Equipo& e);
void from_json(const Json& j, Equipo& e);
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

std::optional<std::filesystem::path> ruta_ajustes();
std::string escribir_ajustes(const Ajustes& a);
// Never fails: a missing, unreadable or damaged file gives the defaults (the damaged one set aside).
Ajustes leer_ajustes();
// A write that fails leaves the old file; the writer logs it.
void guardar_ajustes(const Ajustes& a);
// The file's one lock, held by every read-change-write of the record.
std::mutex& cerrojo_ajustes();

}  // namespace tvvyr
