#pragma once
// The phone remote's switches, its paired phones and the phone page's own buttons, kept in
// "remotevyr.json" and read through a short-lived copy with the phones' keys cached beside it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"

namespace movil {

inline constexpr const char* kArchivoAjustes = "remotevyr.json";

struct Movil {
    std::string id;
    std::string nombre;
    std::string llave;  // only ever the protected form
    std::uint64_t desde = 0;
    bool app = false;
    std::string ip;
    bool operator==(const Movil&) const = default;
};

struct Boton {
    std::string id;
    std::string nombre;
    std::string color;
    std::string orden;
    std::string oid;
    double valor = 0;
    bool operator==(const Boton&) const = default;
};

struct Ajustes {
    bool encendido = false;
    std::vector<Movil> moviles;
    bool raton = false;
    std::vector<Boton> botones;
    bool sin_vibracion = false;
    bool mando = false;
    bool operator==(const Ajustes&) const = default;
};

void to_json(Json& j, const Movil& m);
void from_json(const Json& j, Movil& m);
void to_json(Json& j, const Boton& b);
void from_json(const Json& j, Boton& b);
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

// A phone's key as the credential check holds it: nothing for a phone that is not paired or
// whose key cannot be unprotected.
struct Clave {
    std::optional<std::string> llave;
    bool app = false;
};

// The copy of the file read last, and the keys unprotected since.
struct CopiaAjustes {
    std::mutex cerrojo;
    std::optional<Ajustes> ajustes;
    nucleo::reloj::Mono::time_point leido{};
    std::map<std::string, Clave> claves;
};

// The phone remote's settings state of the application.
struct EstadoAjustes {
    CopiaAjustes copia;
    // Held by every read-change-write of the record, taken before the copy's lock.
    std::mutex cerrojo_moviles;
    std::atomic<std::uint64_t> version_moviles{1};
};

// Unknown ids a flood may add to the key cache before its unknown entries are forgotten.
inline constexpr std::size_t kMaximoClaves = 64;

std::optional<std::filesystem::path> ruta_ajustes();
std::string escribir_ajustes(const Ajustes& a);
Ajustes leer_ajustes(EstadoAjustes& e);
void guardar_ajustes(EstadoAjustes& e, const Ajustes& a);

}  // namespace movil
