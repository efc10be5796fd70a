#pragma once
// The TLS connection to a Chromecast that carries Cast V2 messages, and its heartbeat. One thread
// (the cast session's) owns it: blocking socket, 400 ms reads so the session wakes regularly.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/cast/mensaje.hpp"

namespace tvvyr::cast {

class Canal {
public:
    // TCP (6 s to connect), then TLS 1.2 or 1.3 with the device's IP as the server name (so none is
    // sent). Receivers show self-made certificates, so no chain is checked; instead a device whose
    // `huella` is set must show that same certificate, or it is refused with a sentence that says
    // to choose it again. Port 0 means 8009.
    static nucleo::Resultado<std::unique_ptr<Canal>> abrir(const Equipo& equipo);
    ~Canal();
    Canal(const Canal&) = delete;
    Canal& operator=(const Canal&) = delete;

    // SHA-256 of the certificate the receiver showed, lower-case hex: what `huella` keeps.
    const std::string& huella() const { return huella_; }

    // One frame, written whole.
    [[nodiscard]] nucleo::Resultado<void> enviar_mensaje(std::string_view destino, std::string_view espacio, const Json& carga);

    // One read of at most 16 KiB (nothing when the 400 ms pass with no bytes), then every message
    // complete so far. A closed or failed stream, or a frame past 1 MiB, loses the connection.
    nucleo::Resultado<std::vector<Mensaje>> recibir();

    // Starts both heartbeat clocks (the session does it once its LAUNCH is sent).
    void empezar_latido();
    // One turn of the session loop: `recibir`, a PONG for every PING, a PING when the last went
    // out more than 5 s ago, and the connection lost after more than 20 s without any message.
    nucleo::Resultado<std::vector<Mensaje>> turno();

private:
    struct Tls;
    explicit Canal(std::unique_ptr<Tls> tls, std::string huella);

    std::unique_ptr<Tls> tls_;
    std::string huella_;
    Tramas tramas_;
    bool latiendo_ = false;
    nucleo::reloj::Mono::time_point ultimo_ping_{};
    nucleo::reloj::Mono::time_point ultimo_mensaje_{};
};

// Keeps `huella` in the saved device when it is still the one cast to (same id, ASCII case
// ignored) and has none yet: the first cast that worked. Nothing else of the record changes.
void guardar_huella(const Equipo& equipo, const std::string& huella);

}  // namespace tvvyr::cast
