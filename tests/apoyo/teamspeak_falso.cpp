/*
 * Plays the server side of ClientQuery on loopback, answering each command line from a state that
 * a test can read and change while connections are open. One thread runs the io_context, and the
 * list of connections is touched on that thread alone, so the public methods that act on
 * connections post work to it. The state and the command log are shared with the caller's thread
 * under a mutex instead. Each connection loops through leer, responder and escribir: one line in,
 * its reply out, then the next read.
 */
#include "apoyo/teamspeak_falso.hpp"

#include <future>
#include <list>
#include <stdexcept>
#include <mutex>
#include <thread>

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include "plataforma/red.hpp"

namespace apoyo {

namespace {

// Makes a value fit in one field of a reply: "a b|c" becomes "a\sb\pc". Only these five characters
// are changed.
std::string escapar(const std::string& t) {
    std::string r;
    for (char c : t) {
        switch (c) {
            case ' ': r += "\\s"; break;
            case '|': r += "\\p"; break;
            case '/': r += "\\/"; break;
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            default: r += c;
        }
    }
    return r;
}

// Undoes escapar in a single left-to-right pass, which keeps an escaped backslash followed by an
// "s" as a backslash and an "s", not a space. A lone backslash at the end is kept as it is.
std::string desescapar(const std::string& t) {
    std::string r;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\\' || i + 1 == t.size()) {
            r += t[i];
            continue;
        }
        char c = t[++i];
        r += c == 's' ? ' ' : c == 'p' ? '|' : c == 'n' ? '\n' : c;
    }
    return r;
}

bool empieza(const std::string& t, const std::string& p) { return t.rfind(p, 0) == 0; }

// Ends every successful reply; a command that returns data puts its data line before this one.
const char* kBien = "error id=0 msg=ok\r\n";

}  // namespace

struct TeamSpeakFalso::Impl {
    // Pending handlers hold a shared_ptr to it, so the socket and buffer outlive their removal
    // from the list until the last handler is done.
    struct Conexion {
        asio::ip::tcp::socket socket;
        asio::streambuf entrada;
        std::string avisos;  // notifications waiting for the next reply
        explicit Conexion(asio::io_context& io) : socket(io) {}
    };

    // Guards e and ordenes only; conexiones and each avisos belong to the thread in hilo.
    mutable std::mutex m;
    Estado e;
    std::vector<std::string> ordenes;
    // Declared before the acceptor and the connections, which refer to it and so must be destroyed
    // first.
    asio::io_context io;
    asio::ip::tcp::acceptor aceptor{io};
    std::list<std::shared_ptr<Conexion>> conexiones;
    std::thread hilo;

    // Rearms itself after each connection. Closing the acceptor makes the handler fail and return,
    // which ends the chain.
    void aceptar() {
        auto c = std::make_shared<Conexion>(io);
        aceptor.async_accept(c->socket, [this, c](std::error_code ec) {
            if (ec) return;
            conexiones.push_back(c);
            escribir(c, "TS3 Client\r\nWelcome to the TeamSpeak 3 ClientQuery interface.\r\nselected schandlerid=1\r\n");
            leer(c);
            aceptar();
        });
    }

    // The write blocks, so texto lives until it finishes. A failure is not reported here; it is
    // leer that drops connections.
    void escribir(const std::shared_ptr<Conexion>& c, std::string texto) {
        std::error_code ec;
        asio::write(c->socket, asio::buffer(texto), ec);
    }

    void leer(const std::shared_ptr<Conexion>& c) {
        // The read may bring in more than one line. n counts up to and including the first
        // newline, and only that much is consumed, so further commands stay in entrada for the
        // next call.
        asio::async_read_until(c->socket, c->entrada, '\n', [this, c](std::error_code ec, std::size_t n) {
            if (ec) {
                // Removing a connection that cortar or the destructor already cleared finds
                // nothing and does no harm.
                conexiones.remove(c);
                return;
            }
            std::string linea(asio::buffers_begin(c->entrada.data()), asio::buffers_begin(c->entrada.data()) + n);
            c->entrada.consume(n);
            while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.pop_back();
            std::string respuesta = responder(linea);
            // The exchange empties avisos, so each notification goes out once per connection. The
            // mutex is already released here, so a slow reader does not block the test's calls.
            escribir(c, std::exchange(c->avisos, "") + respuesta);
            leer(c);
        });
    }

    // Logs the line before looking at it, so rejected and unknown commands appear in ordenes too.
    // The lock is held throughout, which keeps cambiar from altering the state halfway through a
    // reply.
    std::string responder(const std::string& linea) {
        std::lock_guard g(m);
        ordenes.push_back(linea);
        if (empieza(linea, "auth apikey=")) {
            return e.claves.count(desescapar(linea.substr(12))) ? kBien : "error id=256 msg=invalid\\sapikey\r\n";
        }
        if (empieza(linea, "clientnotifyregister ")) return kBien;
        if (linea == "whoami") {
            if (!e.servidor) return "error id=1794 msg=not\\sconnected\r\n";
            return "clid=" + e.clid + " cid=" + e.cid + "\r\n" + kBien;
        }
        if (linea == "servervariable virtualserver_name")
            return "virtualserver_name=" + escapar(e.servidor.value_or("")) + "\r\n" + kBien;
        // The id in this command and in clientvariable is not looked at: both answer for the own
        // channel and client.
        if (empieza(linea, "channelvariable cid="))
            return "cid=" + e.cid + " channel_name=" + escapar(e.canal) + "\r\n" + kBien;
        if (empieza(linea, "clientvariable clid=")) {
            return "clid=" + e.clid + " client_input_muted=" + (e.micro ? "1" : "0") +
                   " client_output_muted=" + (e.cascos ? "1" : "0") + "\r\n" + kBien;
        }
        if (linea == "clientlist -voice") {
            // The own client always comes first, so each further user can simply be prefixed with
            // "|". A "|" inside a nickname is escaped and cannot split the list.
            std::string r = "clid=" + e.clid + " cid=" + e.cid + " client_nickname=" + escapar(e.nombre_propio) +
                            " client_type=0 client_flag_talking=0";
            for (const auto& u : e.usuarios)
                r += "|clid=" + u.clid + " cid=" + e.cid + " client_nickname=" + escapar(u.nombre) +
                     " client_type=" + (u.consulta ? "1" : "0") + " client_flag_talking=" + (u.hablando ? "1" : "0");
            return r + "\r\n" + kBien;
        }
        if (linea == "clientupdate client_input_muted=1" || linea == "clientupdate client_input_muted=0") {
            e.micro = linea.back() == '1';
            return kBien;
        }
        if (linea == "clientupdate client_output_muted=1" || linea == "clientupdate client_output_muted=0") {
            e.cascos = linea.back() == '1';
            return kBien;
        }
        if (empieza(linea, "sendtextmessage targetmode=2 msg=")) {
            // The prefix is 33 characters long. The text is compared unescaped, so
            // textos_rechazados holds plain text.
            const std::string texto = desescapar(linea.substr(33));
            if (e.textos_rechazados.count(texto)) return "error id=1538 msg=invalid\\sparameter\r\n";
            // The client tells its own message back to every listener, as it does any other.
            return "notifytextmessage schandlerid=1 targetmode=2 msg=" + escapar(texto) + " invokerid=" + e.clid +
                   " invokername=" + escapar(e.nombre_propio) + "\r\n" + kBien;
        }
        return "error id=256 msg=command\\snot\\sfound\r\n";
    }
};

// The first accept is queued before the thread starts; with no work pending, run() would return at
// once.
TeamSpeakFalso::TeamSpeakFalso(Estado inicial) : i_(std::make_unique<Impl>()) {
    i_->e = std::move(inicial);
    // Throwing here comes before hilo is started, so no joinable thread is left to be destroyed.
    if (plataforma::red::escuchar_local(i_->aceptor)) throw std::runtime_error("no port for the TeamSpeak fake");
    i_->aceptar();
    i_->hilo = std::thread([i = i_.get()] { i->io.run(); });
}

// Closing happens on the io thread, which owns the connections. It cancels the pending accept and
// reads, run() runs out of work, and the join can return before i_ is freed.
TeamSpeakFalso::~TeamSpeakFalso() {
    asio::post(i_->io, [i = i_.get()] {
        std::error_code ec;
        i->aceptor.close(ec);
        for (auto& c : i->conexiones) c->socket.close(ec);
        i->conexiones.clear();
    });
    i_->hilo.join();
}

std::uint16_t TeamSpeakFalso::puerto() const { return i_->aceptor.local_endpoint().port(); }

std::vector<std::string> TeamSpeakFalso::ordenes() const {
    std::lock_guard g(i_->m);
    return i_->ordenes;
}

TeamSpeakFalso::Estado TeamSpeakFalso::estado() const {
    std::lock_guard g(i_->m);
    return i_->e;
}

// f runs with the mutex held, so it must not call estado, ordenes or cambiar, which would lock it
// again.
void TeamSpeakFalso::cambiar(const std::function<void(Estado&)>& f) {
    std::lock_guard g(i_->m);
    f(i_->e);
}

// Waits until the io thread has queued the line, so a command sent afterwards gets it before its
// reply. The wait also keeps hecho alive for the posted lambda. Connections accepted later do not
// receive it.
void TeamSpeakFalso::avisar(const std::string& linea) {
    std::promise<void> hecho;
    asio::post(i_->io, [this, linea, &hecho] {
        for (auto& c : i_->conexiones) c->avisos += linea + "\r\n";
        hecho.set_value();
    });
    hecho.get_future().wait();
}

// Returns once the sockets are closed and the list is empty; the acceptor is left open.
void TeamSpeakFalso::cortar() {
    std::promise<void> hecho;
    asio::post(i_->io, [this, &hecho] {
        std::error_code ec;
        for (auto& c : i_->conexiones) c->socket.close(ec);
        i_->conexiones.clear();
        hecho.set_value();
    });
    hecho.get_future().wait();
}

}  // namespace apoyo
