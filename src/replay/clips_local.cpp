#include "replay/clips_local.hpp"

#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>

#include <algorithm>

#include <fmt/format.h>

#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"

namespace replay::clips_local {

namespace sl = plataforma::servidor_local;
using asio::ip::tcp;

namespace {

// What every connection of one server shares.
struct Comun {
    std::string token;
    Manejador manejador;
};

class Conexion final : public sl::Conexion {
public:
    Conexion(sl::Servidor& s, tcp::socket socket, std::shared_ptr<const Comun> comun)
        : sl::Conexion(s, std::move(socket)), comun_(std::move(comun)) {}

    // An answer made by the handler.
    void contestar(puente::RespuestaEsquema r, bool cabeza) {
        if (!abierta() || !esperando_) return;
        esperando_ = false;
        actividad();
        salida_ = escribir_respuesta(r, cabeza);
        if (!cabeza) tramo_ = std::move(r.tramo);
        enviar();
    }

protected:
    void al_recibir(std::string texto) override {
        auto cabecera = leer_cabecera(texto);
        if (!cabecera) return contestar_y_cerrar(sl::respuesta_vacia(400));
        const bool cabeza = cabecera->metodo == "HEAD";
        auto decision = decidir(*cabecera, comun_->token);
        if (!decision.peticion) return contestar_y_cerrar(sl::respuesta_vacia(decision.estado));
        // The handler answers from any thread; the answer comes back through the door, to this
        // connection if it is still there.
        esperando_ = true;
        std::weak_ptr<Conexion> debil = std::static_pointer_cast<Conexion>(shared_from_this());
        comun_->manejador(std::move(*decision.peticion),
                          puente::una_vez([puerta = servidor().puerta(), debil, cabeza](puente::RespuestaEsquema r) {
                              puerta->publicar([debil, cabeza, r = std::move(r)]() mutable {
                                  if (auto c = debil.lock()) c->contestar(std::move(r), cabeza);
                              });
                          }));
    }

    void al_cerrar() override { tramo_.reset(); }

private:
    // Writes the head, then the file part piece by piece; each piece the reader takes counts as
    // progress, so a slow reader that keeps reading is never cut.
    void enviar() {
        if (!abierta()) return;
        asio::const_buffer b;
        if (enviado_ < salida_.size()) {
            b = asio::buffer(salida_.data() + enviado_, salida_.size() - enviado_);
        } else if (tramo_) {
            if (pendiente_ == lleno_) {
                if (trozo_.empty()) trozo_.resize(std::min<std::uint64_t>(kTrozo, std::max<std::uint64_t>(tramo_->largo(), 1)));
                auto n = tramo_->leer(trozo_.data(), trozo_.size());
                if (!n) {
                    // The file went away or shrank after the head promised its length: the
                    // reader sees a short body, never bytes that are not the file's.
                    nucleo::diag("clips_local", "el archivo de un clip dejó de leerse a mitad de respuesta");
                    return cerrar(true);
                }
                if (*n == 0) return cerrar();
                lleno_ = *n;
                pendiente_ = 0;
            }
            b = asio::buffer(trozo_.data() + pendiente_, lleno_ - pendiente_);
        } else {
            return cerrar();
        }
        auto yo = std::static_pointer_cast<Conexion>(shared_from_this());
        socket().async_write_some(b, [yo](const std::error_code& ec, std::size_t n) { yo->al_escribir(ec, n); });
    }

    void al_escribir(const std::error_code& ec, std::size_t n) {
        if (!abierta()) return;
        if (ec) return cerrar();
        if (n > 0) actividad();
        if (enviado_ < salida_.size()) enviado_ += n;
        else pendiente_ += n;
        enviar();
    }

    std::shared_ptr<const Comun> comun_;
    bool esperando_ = false;   // the handler has the request
    std::string salida_;       // status line, headers and a body held in memory
    std::size_t enviado_ = 0;  // of salida_
    std::shared_ptr<puente::Tramo> tramo_;
    std::vector<char> trozo_;  // one piece of the file, reused
    std::size_t lleno_ = 0;    // bytes of trozo_ holding the current piece
    std::size_t pendiente_ = 0;  // of those, already written
};

}  // namespace

struct Servidor::Estado {
    std::string token;
    std::unique_ptr<sl::Servidor> base;
};

Decision decidir(const Cabecera& c, std::string_view token) {
    Decision d;
    puente::Peticion p;
    p.cabeceras = c.cabeceras;
    // Requests carry no body here: one announced is refused rather than left unread.
    auto largo = p.cabecera("Content-Length");
    if (p.cabecera("Transfer-Encoding") || (largo && nucleo::http::recortar(*largo) != "0")) {
        d.estado = 400;
        return d;
    }
    std::string_view objetivo = c.objetivo;
    std::string_view consulta;
    if (auto q = objetivo.find('?'); q != std::string_view::npos) {
        consulta = objetivo.substr(q + 1);
        objetivo = objetivo.substr(0, q);
    }
    // "/<token>/<path>": anything else is answered as if nothing were there.
    std::string_view ruta = sl::tras_el_token(objetivo, token).value_or(std::string_view());
    if (ruta.empty()) {
        d.estado = 404;
        return d;
    }
    if (c.metodo != "GET" && c.metodo != "HEAD") {
        d.estado = 405;
        return d;
    }
    p.webview = "main";
    p.metodo = "GET";
    p.ruta = std::string(ruta);
    p.consulta = std::string(consulta);
    d.peticion = std::move(p);
    return d;
}

std::string escribir_respuesta(const puente::RespuestaEsquema& r, bool solo_cabeceras) {
    std::string s = fmt::format("HTTP/1.1 {} {}\r\n", r.estado, sl::frase(r.estado));
    for (const auto& [k, v] : r.cabeceras) {
        // A value that could end the header block never reaches the socket.
        if (k.find_first_of("\r\n:") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) continue;
        if (k == "Connection" || k == "connection") continue;
        s += fmt::format("{}: {}\r\n", k, v);
    }
    if (!r.cabecera("Content-Length"))
        s += fmt::format("Content-Length: {}\r\n", r.tramo ? r.tramo->largo() : r.cuerpo.size());
    s += "Connection: close\r\n\r\n";
    if (!solo_cabeceras && !r.tramo) s += r.cuerpo;
    return s;
}

nucleo::Resultado<std::unique_ptr<Servidor>> Servidor::abrir(Manejador manejador) {
    auto comun = std::make_shared<Comun>();
    comun->token = sl::token_nuevo();
    if (comun->token.empty()) return nucleo::fallo("no hay generador aleatorio para el servidor de clips");
    comun->manejador = std::move(manejador);
    auto e = std::make_unique<Estado>();
    e->token = comun->token;
    auto base = sl::Servidor::abrir("clips_local", {kMaxCabecera, kMaxConexiones, kInactividad},
                                    [comun](sl::Servidor& s, tcp::socket c) -> std::shared_ptr<sl::Conexion> {
                                        return std::make_shared<Conexion>(s, std::move(c), comun);
                                    });
    if (!base) return nucleo::fallo(fmt::format("no se pudo abrir el servidor de clips: {}", base.mensaje()));
    e->base = std::move(*base);
    std::unique_ptr<Servidor> s(new Servidor());
    s->e_ = std::move(e);
    return s;
}

// The loopback server's own end closes every connection and drops answers still being made.
Servidor::~Servidor() = default;

std::uint16_t Servidor::puerto() const { return e_->base->puerto(); }
std::string Servidor::origen() const { return e_->base->origen(); }
std::string Servidor::base() const { return origen() + "/" + e_->token; }

}  // namespace replay::clips_local
