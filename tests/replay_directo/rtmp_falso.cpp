/*
 * Plays the server side of RTMP on loopback according to a script, and records what each client
 * sends. A single thread accepts and serves one connection at a time: it copies the script, does
 * the handshake, then decodes messages and answers the commands until the client leaves or the
 * script says to hang up. The test thread reads the sessions and changes the script under the same
 * mutex, and a change takes effect from the next connection on.
 */
#include "rtmp_falso.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "apoyo/escucha.hpp"

namespace prueba_rtmp {

namespace {

using replay::directo::ValorAmf;

// Waits in steps of 50 ms so that a stop request is noticed even if the client sends nothing.
// False means that the client closed, the read failed or the stop came before all n bytes.
bool leer_exacto(int fd, std::uint8_t* d, std::size_t n, const std::atomic<bool>& parar) {
    std::size_t hecho = 0;
    while (hecho < n && !parar) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t r = ::recv(fd, d + hecho, n - hecho, 0);
        if (r <= 0) return false;
        hecho += static_cast<std::size_t>(r);
    }
    return hecho == n;
}

// MSG_NOSIGNAL turns a send to a client that has gone into an ignored error; without it SIGPIPE
// could end the whole test process.
void enviar(int fd, const std::vector<std::uint8_t>& d) { (void)::send(fd, d.data(), d.size(), MSG_NOSIGNAL); }

void responder(int fd, std::uint32_t id_mensaje, const std::vector<ValorAmf>& v) {
    enviar(fd, replay::directo::trocear(3, 20, id_mensaje, 0, replay::directo::comando_amf(v), 128));
}

// The level is "status" even when the code reports a failure, so a client has to judge by the
// code.
ValorAmf estado(const std::string& code) {
    return ValorAmf::de_objeto({{"level", ValorAmf::de_texto("status")}, {"code", ValorAmf::de_texto(code)},
                                {"description", ValorAmf::de_texto(code)}});
}

}  // namespace

std::vector<ValorAmf> valores(const replay::directo::MensajeRtmp& m) {
    // A body that cannot be decoded gives an empty list, so callers must check before using an
    // element.
    return replay::directo::decodificar_amf(m.datos).value_or(std::vector<ValorAmf>{});
}

ServidorRtmpFalso::ServidorRtmpFalso(Guion g) : guion_(std::move(g)) {
    // Listening starts before the thread does, so the port is valid and clients can connect as
    // soon as the constructor returns.
    escucha_ = apoyo::escuchar_en_loopback(puerto_, "el servidor RTMP falso");
    hilo_ = std::thread([this] {
        while (!parar_) {
            pollfd p{escucha_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++conexiones_;
            atender(fd);
            ::close(fd);
        }
    });
}

ServidorRtmpFalso::~ServidorRtmpFalso() {
    parar_ = true;
    // The thread sees the flag within one 50 ms wait. The listening socket is closed after the
    // join because the thread polls it until then.
    hilo_.join();
    if (escucha_ >= 0) ::close(escucha_);
}

void ServidorRtmpFalso::callar() {
    std::lock_guard l(m_);
    ::shutdown(escucha_, SHUT_RDWR);
}

void ServidorRtmpFalso::cambiar(Guion g) {
    std::lock_guard l(m_);
    guion_ = std::move(g);
}

void ServidorRtmpFalso::cambiar_al_cortar(Guion g) {
    std::lock_guard l(m_);
    al_cortar_ = std::move(g);
}

std::vector<Sesion> ServidorRtmpFalso::sesiones() {
    std::lock_guard l(m_);
    return sesiones_;
}

std::size_t ServidorRtmpFalso::medios() {
    std::lock_guard l(m_);
    // Counts only the latest session, so the number starts again from zero with each connection.
    if (sesiones_.empty()) return 0;
    std::size_t n = 0;
    for (const auto& m : sesiones_.back().mensajes)
        if (m.tipo == 8 || m.tipo == 9 || m.tipo == 18) ++n;
    return n;
}

void ServidorRtmpFalso::atender(int fd) {
    Guion g;
    {
        std::lock_guard l(m_);
        g = guion_;
        sesiones_.emplace_back();
    }
    // The last session is this connection's own because connections are not served in parallel.
    // The function passed in runs with the mutex held and must not call anything that locks it
    // again.
    auto anotar = [&](auto&& f) {
        std::lock_guard l(m_);
        f(sesiones_.back());
    };
    std::vector<std::uint8_t> c0c1(1537);
    if (!leer_exacto(fd, c0c1.data(), c0c1.size(), parar_)) return;
    if (g.cerrar_sin_saludo) return;
    if (g.antes_de_contestar) g.antes_de_contestar();
    // One version byte and two blocks of 1536, 3073 bytes in all: S1 is a fixed pattern and S2
    // repeats the client's C1.
    std::vector<std::uint8_t> s(1 + 1536 * 2);
    s[0] = g.s0;
    for (std::size_t i = 0; i < 1536; ++i) s[1 + i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::copy(c0c1.begin() + 1, c0c1.end(), s.begin() + 1 + 1536);
    // Sent together with S2, so the client can receive bytes that follow the handshake in the same
    // read.
    s.insert(s.end(), g.tras_s2.begin(), g.tras_s2.end());
    anotar([&](Sesion& x) {
        x.c1.assign(c0c1.begin() + 1, c0c1.end());
        x.s1.assign(s.begin() + 1, s.begin() + 1537);
    });
    enviar(fd, s);
    if (g.s0 != 3) {
        std::uint8_t b[64];
        // Discards input until the client closes. Closing first with unread data could reset the
        // connection and lose the reply the client should see.
        while (!parar_ && ::recv(fd, b, sizeof b, MSG_DONTWAIT) != 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return;
    }
    std::vector<std::uint8_t> c2(1536);
    if (!leer_exacto(fd, c2.data(), c2.size(), parar_)) return;
    anotar([&](Sesion& x) { x.c2 = c2; });

    replay::directo::LectorRtmp lector;
    std::vector<std::uint8_t> buffer;
    std::size_t medios = 0;
    bool en_directo = false;
    std::uint8_t trozo[65536];
    while (!parar_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(fd, trozo, sizeof trozo, 0);
        if (n <= 0) return;
        buffer.insert(buffer.end(), trozo, trozo + n);
        anotar([&](Sesion& x) { x.crudo.insert(x.crudo.end(), trozo, trozo + n); });
        // One read can hold several messages or only part of one; what is incomplete stays in the
        // buffer for the next read.
        while (true) {
            auto m = lector.siguiente(buffer);
            if (!m || !*m) break;
            const auto msg = std::move(**m);
            anotar([&](Sesion& x) { x.mensajes.push_back(msg); });
            // A control message with event 7 is the answer to the ping sent after "publish".
            if (msg.tipo == 4 && msg.datos.size() >= 6 && msg.datos[1] == 7) anotar([&](Sesion& x) { x.pong = true; });
            if (msg.tipo == 8 || msg.tipo == 9 || msg.tipo == 18) {
                ++medios;
                if (g.estado_en_directo && medios == 1) responder(fd, 1, {ValorAmf::de_texto("onStatus"), ValorAmf::de_numero(0), ValorAmf{}, estado(*g.estado_en_directo)});
                if (g.cortar_tras_medios && medios >= *g.cortar_tras_medios) {
                    std::lock_guard l(m_);
                    // The script is swapped before the return closes the socket, so even an
                    // immediate reconnection gets the new one. The exchange empties the stored
                    // script, so it applies to one cut only.
                    if (al_cortar_) guion_ = *std::exchange(al_cortar_, std::nullopt);
                    return;
                }
                continue;
            }
            if (msg.tipo != 20) continue;
            const auto v = valores(msg);
            if (v.empty() || v[0].tipo != ValorAmf::Tipo::texto) continue;
            const auto& nombre = v[0].texto;
            if (nombre == "connect") {
                if (g.error_connect)
                    responder(fd, 0, {ValorAmf::de_texto("_error"), ValorAmf::de_numero(1), ValorAmf{}, estado(*g.error_connect)});
                else
                    responder(fd, 0, {ValorAmf::de_texto("_result"), ValorAmf::de_numero(1),
                                      ValorAmf::de_objeto({{"fmsVer", ValorAmf::de_texto("FMS/3,0,1,123")}}),
                                      estado("NetConnection.Connect.Success")});
            } else if (nombre == "createStream") {
                std::vector<ValorAmf> r{ValorAmf::de_texto("_result"), ValorAmf::de_numero(4), ValorAmf{}};
                // Without the number the reply has three values and lacks the stream id, to test
                // how a client copes.
                if (g.numero_en_create) r.push_back(ValorAmf::de_numero(g.id_flujo));
                responder(fd, 0, r);
            } else if (nombre == "publish") {
                if (g.colgar_al_publicar) return;
                // Event 6 is a ping request carrying the time 0x1234. It goes out before the
                // publish status, so the client must handle it while still waiting.
                if (g.ping_tras_publicar)
                    enviar(fd, replay::directo::trocear(2, 4, 0, 0, std::vector<std::uint8_t>{0, 6, 0, 0, 0x12, 0x34}, 128));
                if (g.estado_publicar)
                    responder(fd, 1, {ValorAmf::de_texto("onStatus"), ValorAmf::de_numero(0), ValorAmf{}, estado(*g.estado_publicar)});
                en_directo = true;
            }
        }
    }
    (void)en_directo;
}

}  // namespace prueba_rtmp
