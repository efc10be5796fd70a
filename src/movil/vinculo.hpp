#pragma once
// Pairing a phone from the one-time code of a QR, and the credential every later request carries.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "movil/ajustes.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"

namespace movil {

inline constexpr int kMaximoMoviles = 8;
inline constexpr std::int64_t kVidaCodigoSegundos = 300;
inline constexpr std::int64_t kVentanaMs = 60'000;
inline constexpr std::uint32_t kFallosPermitidos = 9;
// Addresses remembered with failed attempts, and nonces remembered inside the clock window.
inline constexpr std::size_t kMaximoIntentos = 1024;
inline constexpr std::size_t kPodaUsados = 8192;
inline constexpr std::size_t kMaximoUsados = 65536;

struct Pendiente {
    std::string codigo;
    nucleo::reloj::Mono::time_point creado{};
    bool app = false;
};

struct UltimaVinculacion {
    std::string nombre;
    nucleo::reloj::Sistema::time_point cuando{};
};

struct Autorizado {
    std::string id;
    std::string llave;
    bool app = false;
    std::string nonce;
};

enum class Rechazo { hora = 0, credencial = 1, sin_cabecera = 2 };

// An answer of the pairing and refusal routes, for the server to write.
struct Respuesta {
    std::string estado;
    std::string cuerpo;  // JSON
};

// The pairing and credential state of the application.
struct EstadoVinculo {
    EstadoAjustes ajustes;

    std::mutex cerrojo_pendiente;
    std::optional<Pendiente> pendiente;

    struct Intento {
        std::uint32_t fallos = 0;
        std::uint64_t orden = 0;
    };
    std::mutex cerrojo_intentos;
    std::unordered_map<std::string, Intento> intentos;
    std::uint64_t siguiente_intento = 0;

    std::mutex cerrojo_usados;
    std::unordered_map<std::string, std::uint64_t> usados;

    std::mutex cerrojo_aviso;
    // With its template: the PC's page says it in the language of each reading.
    std::optional<nucleo::Fallo> aviso;
    std::optional<UltimaVinculacion> ultima_vinculacion;

    // When the server last started (ms since 1970): nothing signed before it is accepted.
    std::atomic<std::uint64_t> arranque{0};
    std::atomic<bool> fallo_proteccion_anotado{false};
};

// A new pending code (a new QR): any earlier one stops pairing, every blocked address is free again.
std::string nuevo_codigo(EstadoVinculo& e, bool app);
void descartar_codigo(EstadoVinculo& e);

std::string limpiar_nombre(std::string_view nombre);

// POST "/api/vincular"; the body is read as JSON whatever type the request names.
Respuesta vincular(EstadoVinculo& e, std::string_view ip, std::string_view cuerpo);

std::variant<Autorizado, Rechazo> comprobar_firma(EstadoVinculo& e, std::string_view cabeza, std::string_view metodo,
                                                  std::string_view objetivo, std::string_view cuerpo);

bool bloqueado(EstadoVinculo& e, std::string_view ip);
// Counts a failure and makes the caller wait before it answers.
void anotar_fallo(EstadoVinculo& e, std::string_view ip);

Respuesta respuesta_demasiados();
// Counts the failure first when the reason asks for it.
Respuesta respuesta_no_autorizado(EstadoVinculo& e, std::string_view ip, Rechazo motivo);

// Milliseconds since 1970 on the application's clock.
std::uint64_t ahora_ms();

}  // namespace movil
