#pragma once
// The gamepad channel: the companion app sends its controller's state over UDP on the phone
// server's port, each phone becomes a virtual pad, and the game's rumble goes back signed.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "movil/sello.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/mando_virtual.hpp"

struct sockaddr;

namespace movil {
struct Estado;
}

namespace movil::mando {

using namespace std::chrono_literals;

inline constexpr std::size_t kLargoPaquete = 72;
inline constexpr std::size_t kLargoFirmado = 40;
inline constexpr std::size_t kLargoVibracion = 46;
inline constexpr std::size_t kLargoId = 16;
inline constexpr std::size_t kMaximoMandos = 4;
inline constexpr std::int64_t kVentanaMs = 60'000;
inline constexpr auto kReposo = 300ms;
inline constexpr auto kSoltar = 30s;
inline constexpr auto kReintento = 2s;
inline constexpr auto kRepetir = 200ms;
inline constexpr std::uint8_t kEstado = 1;
inline constexpr std::uint8_t kSuelto = 2;
// The bit the pad's button word leaves free; never passed on.
inline constexpr std::uint16_t kBitLibre = 0x0800;

struct Paquete {
    std::uint8_t tipo = kEstado;
    std::string id;
    std::uint64_t hora = 0;
    plataforma::InformeMando informe;
    Digesto firma{};
};

// Nothing unless `datos` is a whole datagram of a known kind with a text id; checks no signature.
std::optional<Paquete> leer_paquete(std::span<const std::uint8_t> datos);
// Bytes 40 to 71 are the HMAC of bytes 0 to 39 under `llave`, every byte compared.
bool firma_valida(std::string_view llave, std::span<const std::uint8_t> datos);
// The datagram the app sends, signed with `llave` (the test client speaks with it).
std::array<std::uint8_t, kLargoPaquete> escribir_paquete(std::string_view llave, const Paquete& p);
// The 12-byte report in the pad's own little-endian layout.
std::array<std::uint8_t, 12> codificar_informe(const plataforma::InformeMando& r);

std::array<std::uint8_t, kLargoVibracion> escribir_vibracion(std::string_view llave, std::uint64_t secuencia,
                                                            plataforma::Vibracion v);
struct Respuesta {
    std::uint64_t secuencia = 0;
    plataforma::Vibracion vibracion;
};
// Nothing unless the answer is whole and signed with `llave`.
std::optional<Respuesta> leer_vibracion(std::string_view llave, std::span<const std::uint8_t> datos);

// The channel's rules, without the socket: what each datagram and each pass does to the pads.
class Canal {
public:
    Canal(std::shared_ptr<plataforma::BusMandos> bus, std::int64_t inicio_ms);
    ~Canal();
    Canal(const Canal&) = delete;
    Canal& operator=(const Canal&) = delete;

    // The keys of the phones paired now; the pads of phones no longer among them are let go.
    void claves(std::map<std::string, std::string> claves);
    // The vibration answer to send back to the datagram's sender, if any.
    std::optional<std::array<std::uint8_t, kLargoVibracion>> recibir(std::span<const std::uint8_t> datos,
                                                                     const sockaddr* origen, bool vibrar);
    // Puts silent phones' pads at rest, then unplugs those silent for long.
    void mantener();
    std::size_t en_uso() const;
    std::uint64_t descartados() const { return descartados_; }

private:
    struct Movil {
        std::uint64_t ultima_hora = 0;
        nucleo::reloj::Sistema::time_point ultimo_paquete{};
        std::unique_ptr<plataforma::MandoVirtual> mando;
        std::optional<nucleo::reloj::Sistema::time_point> reintentar_en;
        std::uint64_t secuencia = 0;
        plataforma::Vibracion ultima_vibracion;
        nucleo::reloj::Sistema::time_point ultimo_envio{};
        int repetir_parada = 0;
        bool quieto = true;
    };
    static void soltar(Movil& m);

    std::shared_ptr<plataforma::BusMandos> bus_;
    std::int64_t inicio_ms_;
    std::map<std::string, std::string> claves_;
    std::map<std::string, Movil> moviles_;
    std::uint64_t descartados_ = 0;
};

// Starts the channel on `puerto` when it is not running; the error is a sentence for the user.
nucleo::Resultado<void> arrancar(Estado& e, std::uint16_t puerto);
void parar(Estado& e);
bool activo(Estado& e);
// A pad can be plugged in on this machine right now.
bool hay_bus();

}  // namespace movil::mando
