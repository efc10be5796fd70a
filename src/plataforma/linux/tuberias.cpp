/*
 * Opens a client connection to a named Unix stream socket and wraps it as a byte channel.
 * conectar_tuberia checks the name and tries one folder after another through abrir, which yields
 * null on failure so that the search can go on. The TuberiaUnix it returns owns the descriptor.
 */
#include "plataforma/tuberias.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "nucleo/descriptor.hpp"
#include "plataforma/entorno.hpp"

namespace plataforma {

namespace {

// Seconds that one send or recv may block, not a whole transfer: each partial send starts the wait
// anew.
constexpr int kEsperaS = 5;

class TuberiaUnix final : public Tuberia {
public:
    explicit TuberiaUnix(nucleo::Descriptor fd) : fd_(std::move(fd)) {}

    // A send may take only part: if 4 of 10 bytes go, the loop retries with the other 6. On false,
    // a first part may already have been sent. MSG_NOSIGNAL turns a closed peer into an error
    // instead of a SIGPIPE that would end the process.
    bool escribir(std::string_view datos) override {
        while (!datos.empty()) {
            const ssize_t n = ::send(fd_.get(), datos.data(), datos.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            datos.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Zero means the peer closed its side (or largo was 0); nullopt means an error, an expired
    // wait included.
    std::optional<std::size_t> leer(char* destino, std::size_t largo) override {
        for (;;) {
            const ssize_t n = ::recv(fd_.get(), destino, largo, 0);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno == EINTR) continue;
            return std::nullopt;
        }
    }

private:
    nucleo::Descriptor fd_;
};

std::unique_ptr<Tuberia> abrir(const std::string& ruta) {
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    // Equal length is refused too, since the zeroed dir must keep one byte as the path's
    // terminator.
    if (ruta.size() >= sizeof(dir.sun_path)) return nullptr;
    std::memcpy(dir.sun_path, ruta.data(), ruta.size());
    nucleo::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valido()) return nullptr;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&dir), sizeof(dir)) != 0) return nullptr;
    timeval t{kEsperaS, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof(t));
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &t, sizeof(t));
    return std::make_unique<TuberiaUnix>(std::move(fd));
}

}  // namespace

std::unique_ptr<Tuberia> conectar_tuberia(std::string_view nombre) {
    // A name is one path component: it never reaches outside the folder it is looked up in.
    if (nombre.empty() || nombre.find('/') != std::string_view::npos || nombre == "." || nombre == "..") return nullptr;
    const auto e = entorno();
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        auto carpeta = e->variable(variable);
        if (!carpeta || carpeta->empty()) continue;
        if (auto t = abrir(*carpeta + "/" + std::string(nombre))) return t;
    }
    return abrir("/tmp/" + std::string(nombre));
}

}  // namespace plataforma
