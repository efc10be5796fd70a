#pragma once
// An RTMP server on loopback that follows a script: its handshake byte, bytes after S2, how it
// answers connect, createStream and publish, pings, and when it cuts. It keeps every message it
// received after the handshake, and the raw bytes, per connection.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "replay/directo/rtmp.hpp"

namespace prueba_rtmp {

struct Guion {
    std::uint8_t s0 = 3;
    std::vector<std::uint8_t> tras_s2;            // bytes sent in the same write as S0..S2
    std::optional<std::string> error_connect;     // "_error" with this code
    bool numero_en_create = true;
    double id_flujo = 1;
    std::optional<std::string> estado_publicar = "NetStream.Publish.Start";  // nothing: silence
    bool ping_tras_publicar = false;
    std::optional<std::string> estado_en_directo;  // an onStatus sent after the first media message
    std::optional<std::size_t> cortar_tras_medios;  // closes after this many media messages
    bool cerrar_sin_saludo = false;
    bool colgar_al_publicar = false;  // closes on the publish without a word, as a wrong key gets
    std::function<void()> antes_de_contestar;  // run on each connection before the handshake's answer
};

struct Sesion {
    std::vector<replay::directo::MensajeRtmp> mensajes;
    std::vector<std::uint8_t> c1;
    std::vector<std::uint8_t> c2;
    std::vector<std::uint8_t> s1;
    std::vector<std::uint8_t> crudo;  // everything after C2
    bool pong = false;
};

class ServidorRtmpFalso {
public:
    explicit ServidorRtmpFalso(Guion g = {});
    ~ServidorRtmpFalso();
    std::uint16_t puerto() const { return puerto_; }
    void cambiar(Guion g);
    // The script from the connection after this script's cut on: changed by the server itself,
    // so no reconnection can come in between.
    void cambiar_al_cortar(Guion g);
    std::vector<Sesion> sesiones();
    std::size_t conexiones() const { return conexiones_.load(); }
    // Media messages (audio, video, data) of the last session.
    std::size_t medios();
    // Stops listening: new connections are refused from now on.
    void callar();

private:
    void atender(int fd);

    int escucha_ = -1;
    std::uint16_t puerto_ = 0;
    std::mutex m_;
    Guion guion_;
    std::optional<Guion> al_cortar_;
    std::vector<Sesion> sesiones_;
    std::atomic<std::size_t> conexiones_{0};
    std::atomic<bool> parar_{false};
    std::thread hilo_;
};

std::vector<replay::directo::ValorAmf> valores(const replay::directo::MensajeRtmp& m);

}  // namespace prueba_rtmp
