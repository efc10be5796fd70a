/*
 * Plays the listening side of the socket from one background thread: correr() accepts a client,
 * atender() reads its frames and answers them until the connection ends, and the loop goes back to
 * accepting. The test's thread changes the behaviour and reads the record through the public
 * methods, which share the state in Impl with the server thread under its mutex. The destructor
 * raises fin and joins the thread before it closes anything.
 */
#include "apoyo/discord_falso.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace apoyo {

namespace {

// Least significant byte first, whatever the machine's own order: 1 goes out as 01 00 00 00.
void poner_u32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint32_t leer_u32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

struct DiscordFalso::Impl {
    std::filesystem::path ruta;
    mutable std::mutex m;
    std::vector<Recibida> recibidas;
    std::set<std::string> rechazados;
    std::size_t conexiones = 0;
    bool ping = false;
    bool enorme = false;
    int escucha = -1;
    int cliente = -1;
    // Atomic, as the server thread reads it between polls without taking the mutex.
    std::atomic<bool> fin{false};
    std::thread hilo;

    void abrir() {
        std::error_code e;
        std::filesystem::remove(ruta, e);
        escucha = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un dir{};
        dir.sun_family = AF_UNIX;
        std::strncpy(dir.sun_path, ruta.c_str(), sizeof(dir.sun_path) - 1);
        if (::bind(escucha, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 || ::listen(escucha, 4) != 0) {
            ::close(escucha);
            escucha = -1;
        }
    }

    bool escribir(int fd, std::uint32_t op, const Json& j) {
        const std::string cuerpo = j.dump();
        std::string t;
        poner_u32(t, op);
        poner_u32(t, static_cast<std::uint32_t>(cuerpo.size()));
        t += cuerpo;
        // MSG_NOSIGNAL turns a client that has gone into a failed send; a SIGPIPE would end the
        // whole test process.
        return ::send(fd, t.data(), t.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(t.size());
    }

    bool leer_todo(int fd, char* p, std::size_t n) {
        while (n > 0) {
            pollfd f{fd, POLLIN, 0};
            // Wakes every 50 ms even when nothing arrives, so a silent client cannot keep the
            // destructor waiting in join().
            const int r = ::poll(&f, 1, 50);
            if (fin) return false;
            if (r == 0) continue;
            const ssize_t k = ::recv(fd, p, n, 0);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }

    // Returning ends the connection; correr() closes the descriptor, not this method.
    void atender(int fd) {
        for (;;) {
            unsigned char cab[8];
            if (!leer_todo(fd, reinterpret_cast<char*>(cab), 8)) return;
            const std::uint32_t op = leer_u32(cab), largo = leer_u32(cab + 4);
            std::string cuerpo(largo, '\0');
            if (largo > 0 && !leer_todo(fd, cuerpo.data(), largo)) return;
            // Parsing without exceptions: a malformed body becomes a discarded value and is still
            // recorded, which is why later steps ask is_object() first.
            Recibida r{op, Json::parse(cuerpo, nullptr, false)};
            bool con_ping;
            bool rechazar;
            bool grande;
            {
                // The settings are copied together with the recording, so the answer is sent
                // without holding the mutex.
                std::lock_guard g(m);
                recibidas.push_back(r);
                con_ping = ping;
                grande = enorme;
                rechazar = op == 0 && r.cuerpo.is_object() && rechazados.count(r.cuerpo.value("client_id", ""));
            }
            if (op == 2) return;
            if (op == 4) continue;  // a pong
            if (con_ping && !escribir(fd, 3, Json::object())) return;
            if (op == 0) {
                if (rechazar) {
                    escribir(fd, 2, Json{{"code", 4000}, {"message", "Invalid Client ID"}});
                    return;
                }
                if (!escribir(fd, 1, Json{{"cmd", "DISPATCH"}, {"data", {{"v", 1}}}, {"evt", "READY"}, {"nonce", nullptr}}))
                    return;
            } else if (op == 1 && grande) {
                if (!escribir(fd, 1, Json{{"relleno", std::string(70 * 1024, 'x')}, {"nonce", r.cuerpo.value("nonce", Json())}}))
                    return;
            } else if (op == 1 && r.cuerpo.is_object()) {
                if (!escribir(fd, 1, Json{{"cmd", r.cuerpo.value("cmd", "")}, {"data", nullptr}, {"evt", nullptr},
                                          {"nonce", r.cuerpo.value("nonce", Json())}}))
                    return;
            }
        }
    }

    void correr() {
        while (!fin) {
            int e;
            {
                // Read afresh on each turn, since irse() sets it to -1 and volver() opens another.
                std::lock_guard g(m);
                e = escucha;
            }
            if (e < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pollfd f{e, POLLIN, 0};
            if (::poll(&f, 1, 50) <= 0) continue;
            const int c = ::accept4(e, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            {
                std::lock_guard g(m);
                ++conexiones;
                cliente = c;
            }
            atender(c);
            // Closing and forgetting the descriptor under one lock keeps irse() from shutting down
            // a number already closed.
            std::lock_guard g(m);
            if (cliente == c) {
                ::close(c);
                cliente = -1;
            }
        }
    }
};

DiscordFalso::DiscordFalso(std::filesystem::path carpeta) : i_(std::make_unique<Impl>()) {
    std::filesystem::create_directories(carpeta);
    i_->ruta = carpeta / "discord-ipc-0";
    i_->abrir();
    i_->hilo = std::thread([this] { i_->correr(); });
}

DiscordFalso::~DiscordFalso() {
    i_->fin = true;
    // After the join no other thread uses the descriptors, so they are closed without the lock.
    i_->hilo.join();
    if (i_->escucha >= 0) ::close(i_->escucha);
    if (i_->cliente >= 0) ::close(i_->cliente);
    std::error_code e;
    std::filesystem::remove(i_->ruta, e);
}

std::vector<DiscordFalso::Recibida> DiscordFalso::recibidas() const {
    std::lock_guard g(i_->m);
    return i_->recibidas;
}

std::vector<Json> DiscordFalso::actividades() const {
    std::vector<Json> r;
    for (const auto& x : recibidas())
        if (x.op == 1 && x.cuerpo.is_object() && x.cuerpo.value("cmd", "") == "SET_ACTIVITY")
            r.push_back(x.cuerpo["args"].value("activity", Json()));
    return r;
}

std::size_t DiscordFalso::conexiones() const {
    std::lock_guard g(i_->m);
    return i_->conexiones;
}

void DiscordFalso::irse() {
    std::lock_guard g(i_->m);
    // Only shut down, not closed: the server thread may be waiting on it, sees the end of the
    // stream and closes it itself.
    if (i_->cliente >= 0) ::shutdown(i_->cliente, SHUT_RDWR);
    if (i_->escucha >= 0) ::close(i_->escucha);
    i_->escucha = -1;
    std::error_code e;
    std::filesystem::remove(i_->ruta, e);
}

void DiscordFalso::volver() {
    std::lock_guard g(i_->m);
    // Does nothing while still listening, so a repeated call does not bind twice.
    if (i_->escucha < 0) i_->abrir();
}

void DiscordFalso::rechazar(std::string id) {
    std::lock_guard g(i_->m);
    i_->rechazados.insert(std::move(id));
}

void DiscordFalso::respuesta_enorme(bool si) {
    std::lock_guard g(i_->m);
    i_->enorme = si;
}

void DiscordFalso::con_ping(bool si) {
    std::lock_guard g(i_->m);
    i_->ping = si;
}

}  // namespace apoyo
