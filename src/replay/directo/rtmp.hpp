#pragma once
// The RTMP publishing client's wire layer: AMF0 values, chunking both ways, the handshake and the
// command exchange that makes a server take a live stream.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/directo/conexion.hpp"

namespace replay::directo {

struct PropiedadAmf;

struct ValorAmf {
    enum class Tipo { nulo, numero, booleano, texto, objeto, lista };
    Tipo tipo = Tipo::nulo;
    double numero = 0;
    bool booleano = false;
    std::string texto;
    std::vector<PropiedadAmf> objeto;
    std::vector<ValorAmf> lista;

    static ValorAmf de_numero(double n);
    static ValorAmf de_booleano(bool b);
    static ValorAmf de_texto(std::string t);
    static ValorAmf de_objeto(std::vector<PropiedadAmf> o);
    static ValorAmf de_lista(std::vector<ValorAmf> l);
    // The property's value, or null when the object has none.
    const ValorAmf* propiedad(std::string_view clave) const;
};

struct PropiedadAmf {
    std::string clave;
    ValorAmf valor;
};

void codificar_amf(const ValorAmf& v, std::vector<std::uint8_t>& destino);
std::vector<std::uint8_t> comando_amf(const std::vector<ValorAmf>& valores);
// Every value of a message; nothing when one cannot be decoded (an unknown marker, a value cut
// short, nesting deeper than a server has any reason to send, more values or more properties in
// one object than any answer holds).
std::optional<std::vector<ValorAmf>> decodificar_amf(std::span<const std::uint8_t> datos);

// One message cut into chunks: a type 0 header, then format 3 separators.
std::vector<std::uint8_t> trocear(std::uint32_t id_chunk, std::uint8_t tipo, std::uint32_t id_mensaje,
                                  std::uint32_t tiempo, std::span<const std::uint8_t> datos, std::uint32_t tam_chunk);

struct MensajeRtmp {
    std::uint8_t tipo = 0;
    std::uint32_t tiempo = 0;
    std::uint32_t id_mensaje = 0;
    std::vector<std::uint8_t> datos;
};

// Reassembles incoming chunks. Bounded: a message over 16 MiB or more than 64 chunk streams in
// assembly at once fail the connection.
class LectorRtmp {
public:
    // The next complete message taken from the front of `buffer` (chunks consumed as they are
    // parsed), or nothing while the next chunk is incomplete. Set Chunk Size is applied here.
    nucleo::Resultado<std::optional<MensajeRtmp>> siguiente(std::vector<std::uint8_t>& buffer);
    std::uint32_t tam_chunk() const { return tam_chunk_; }

private:
    struct Cabecera {
        std::uint32_t tiempo = 0;
        std::uint32_t delta = 0;
        std::uint32_t largo = 0;
        std::uint8_t tipo = 0;
        std::uint32_t id_mensaje = 0;
        bool extendido = false;
    };
    struct Flujo {
        Cabecera cabecera;
        std::vector<std::uint8_t> parcial;  // empty: no message in assembly
    };
    std::map<std::uint32_t, Flujo> flujos_;
    std::size_t a_medias_ = 0;
    std::size_t en_montaje_ = 0;  // bytes held by the messages in assembly
    std::uint32_t tam_chunk_ = 128;
};

struct FalloRtmp {
    std::string texto;
    bool rechazo = false;  // the server refused (no retry), else a retry kind
};

struct ConexionRtmp {
    std::unique_ptr<chat::Conexion> flujo;
    std::vector<std::uint8_t> recibido;
    LectorRtmp lector;
    std::uint32_t tam_salida = 128;
    std::uint64_t enviados = 0;
    std::uint32_t id_flujo = 0;
    std::string clave;  // masked out of every server text
};

// The stream key in a server's text shown as stars, so no log line, status or notice carries it.
std::string ocultar_clave(std::string texto, const std::string& clave);

std::optional<FalloRtmp> saludo_rtmp(ConexionRtmp& c);
std::optional<std::string> enviar_mensaje(ConexionRtmp& c, std::uint32_t id_chunk, std::uint8_t tipo,
                                          std::uint32_t id_mensaje, std::uint32_t tiempo,
                                          std::span<const std::uint8_t> datos);
// The next complete message in the receive buffer (pings answered, chunk size applied on the
// way), nothing when none is complete; a failure when the peer broke the bounds.
nucleo::Resultado<std::optional<MensajeRtmp>> leer_mensaje(ConexionRtmp& c);
// One read from the socket into the receive buffer: true when bytes came, false on the read
// time-out; a failure for an end or error.
nucleo::Resultado<bool> recibir(ConexionRtmp& c, std::size_t tope);
// The answer to transaction `transaccion`: its values after the transaction id, or the failure.
std::optional<FalloRtmp> esperar_resultado(ConexionRtmp& c, double transaccion, std::vector<ValorAmf>& valores);
std::optional<FalloRtmp> esperar_publicacion(ConexionRtmp& c);
void cerrar_publicacion(ConexionRtmp& c);

struct DestinoRtmp {
    std::string direccion;  // normalised address text, "rtmp://host/app"
    std::string host;
    std::string app;
    std::uint16_t puerto = 1935;
    bool tls = false;
};

// One connection attempt: connect, handshake, Set Chunk Size, connect/releaseStream/FCPublish/
// createStream/publish and the publish status. `no_h264`: the format is HEVC or AV1.
std::optional<FalloRtmp> conectar_rtmp(const DestinoRtmp& d, const std::string& clave, bool no_h264, ConexionRtmp& c);

// The status code of an AMF0 command message (the `code` of its first object that has one).
std::optional<std::string> codigo_estado(const std::vector<ValorAmf>& valores);

}  // namespace replay::directo
