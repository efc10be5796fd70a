#pragma once
// The live features' own connections (chat, alerts, RTMP publishing): one TCP socket, plain or
// wrapped in TLS, owned by the thread that opened it. Reads wake up after a short time-out so
// the owner can check whether it is still wanted; writes give up after 10 s without progress.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "nucleo/resultado.hpp"

namespace replay::chat {

struct ErrorRed {
    // The system's or the library's words, or a sentence of ours in its source language: a reader
    // keeps it as a failure and says it through idioma::motivo where it is shown.
    std::string texto;
    bool espera = false;  // the read time-out: nothing arrived yet, read again
};

struct Leido {
    std::size_t bytes = 0;  // 0 without an error: the peer closed
    std::optional<ErrorRed> error;
};

class Conexion {
public:
    struct Estado;
    explicit Conexion(std::unique_ptr<Estado> e);
    ~Conexion();
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    Leido leer(std::span<std::uint8_t> destino);
    // The whole of `datos` or the text of the failure.
    std::optional<std::string> escribir(std::span<const std::uint8_t> datos);
    std::optional<std::string> fijar_espera_lectura(std::chrono::milliseconds espera);
    // Both directions shut down; safe from another thread while the owner reads or writes.
    void apagar();

private:
    std::unique_ptr<Estado> e_;
};

struct OpcionesConexion {
    bool tls = true;
    std::chrono::milliseconds lectura{500};
    bool sin_retraso = false;  // TCP no-delay
};

// Resolves the host (first address only), connects within 10 s and, with TLS, checks the
// server's certificate against the stored root authorities and the host's name. The TLS
// handshake itself runs during the first read or write. Failures are the library's or system's
// text, or "no se encuentra el servidor" / "invalid dns name".
nucleo::Resultado<std::unique_ptr<Conexion>> abrir_conexion(const std::string& host, std::uint16_t puerto,
                                                             const OpcionesConexion& opciones);
nucleo::Resultado<std::unique_ptr<Conexion>> conectar_tls(const std::string& host, std::uint16_t puerto);

bool es_espera(const ErrorRed& e);

// Letters, digits, "-" and "." in labels of 1 to 63 characters, 253 at most, not all digits.
bool nombre_dns_valido(const std::string& host);

}  // namespace replay::chat
