// The application's side of the pictures drawn inside games (the game's side is capas_imagen.c).
#include "plataforma/capas_juego.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/fotogramas.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/linux/capas_imagen.h"

namespace plataforma {

namespace {

// At most this many games hold the pictures at once; more wait until one goes.
constexpr std::size_t kMaxJuegos = 32;

// The header is a plain C struct shared with the game's C code, so the sequence gets its atomic
// access through a reference.
std::atomic_ref<std::uint32_t> atomico(std::uint32_t& v) { return std::atomic_ref<std::uint32_t>(v); }

class Registro;

// One overlay's picture. It owns the memfd and the writable mapping, and remembers its last place
// and surface so that `pintar` and `mostrar` can come in either order. Holding the registry by
// shared pointer lets a picture outlive the `CapasJuegoLinux` that made it.
class ImagenMemfd final : public ImagenJuego {
public:
    ImagenMemfd(std::shared_ptr<Registro> r, nucleo::Descriptor fd, void* mapa)
        : registro_(std::move(r)), fd_(std::move(fd)), mapa_(mapa) {}
    ~ImagenMemfd() override;

    void pintar(std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto,
                std::span<const std::uint32_t> pixeles) override {
        // `capas_empezar` refuses a shown picture with a side of zero or past the limit, and the
        // mapping has no room for more.
        ancho = std::clamp<std::int32_t>(ancho, 1, CAPAS_LADO_MAXIMO);
        alto = std::clamp<std::int32_t>(alto, 1, CAPAS_LADO_MAXIMO);
        x_ = x;
        y_ = y;
        escribir([&](capas_cabecera& c) {
            c.ancho = static_cast<std::uint32_t>(ancho);
            c.alto = static_cast<std::uint32_t>(alto);
            colocar(c);
            auto* destino = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(mapa_) + CAPAS_CABECERA);
            const std::size_t n = static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto);
            // Missing pixels become transparent: 10 × 10 with 60 given copies 60 and zeroes 40, so
            // nothing of the previous picture shows through. Pixels past the size are ignored.
            const std::size_t copiados = std::min(n, pixeles.size());
            std::memcpy(destino, pixeles.data(), copiados * 4);
            std::memset(destino + copiados, 0, (n - copiados) * 4);
        });
    }

    void mostrar(std::uint32_t pid, const Rectangulo& superficie) override {
        // An unchanged call writes nothing: a write moves the sequence, and the game would copy
        // the same pixels again.
        if (visible_ && pid == pid_ && superficie == superficie_) return;
        visible_ = true;
        pid_ = pid;
        superficie_ = superficie;
        escribir([&](capas_cabecera& c) {
            c.pid = pid;
            c.visible = 1;
            colocar(c);
        });
    }

    void ocultar() override {
        if (!visible_) return;
        visible_ = false;
        escribir([](capas_cabecera& c) { c.visible = 0; });
    }

private:
    capas_cabecera& cabecera() { return *static_cast<capas_cabecera*>(mapa_); }

    // Makes the place relative to the surface: x 2000 over a window starting at 1920 becomes 80.
    // The surface's sides go out as at least 1, since the game divides by them and `capas_empezar`
    // refuses zero.
    void colocar(capas_cabecera& c) {
        c.x = x_ - superficie_.x;
        c.y = y_ - superficie_.y;
        c.ancho_superficie = static_cast<std::uint32_t>(std::max<std::int64_t>(superficie_.ancho, 1));
        c.alto_superficie = static_cast<std::uint32_t>(std::max<std::int64_t>(superficie_.alto, 1));
    }

    // The sequence is odd for as long as the write lasts: a game reading meanwhile skips the frame.
    template <class F>
    void escribir(F&& f) {
        // The load and the store are separate steps, so a picture takes one writer at a time. From
        // 2, a write goes through 3 and ends at 4; wrapping round keeps the parity.
        auto s = atomico(cabecera().secuencia);
        const std::uint32_t antes = s.load(std::memory_order_relaxed);
        s.store(antes + 1, std::memory_order_relaxed);
        // Holds the odd number ahead of the writes that follow; without it a game could meet new
        // fields under the old even number.
        std::atomic_thread_fence(std::memory_order_release);
        f(cabecera());
        // The release makes what `f` wrote visible to a game that loads this even number with
        // acquire.
        s.store(antes + 2, std::memory_order_release);
    }

    std::shared_ptr<Registro> registro_;
    nucleo::Descriptor fd_;
    void* mapa_;
    std::int32_t x_ = 0, y_ = 0;
    Rectangulo superficie_{0, 0, 1, 1};
    std::uint32_t pid_ = 0;
    bool visible_ = false;
};

// The pictures alive and the games connected: what the server and the pictures share.
class Registro {
public:
    struct Juego {
        nucleo::Descriptor s;
        std::uint32_t pid = 0;
        std::vector<int> dados;  // the pictures (their descriptors here) it has
    };

    std::mutex m;
    // Bare numbers, owned by the pictures: each one is good until its picture calls `quitar`.
    std::vector<int> imagenes;
    std::vector<Juego> juegos;

    void quitar(int fd) {
        std::lock_guard g(m);
        imagenes.erase(std::remove(imagenes.begin(), imagenes.end(), fd), imagenes.end());
        // The kernel gives closed numbers out again: left in a game's list, this one would make a
        // new picture pass for already delivered.
        for (auto& j : juegos) j.dados.erase(std::remove(j.dados.begin(), j.dados.end(), fd), j.dados.end());
    }
};

ImagenMemfd::~ImagenMemfd() {
    // A game keeps its mapping; hidden, the picture leaves its frames.
    ocultar();
    // Done in the body, before the members are destroyed, so the number is still ours while it
    // leaves the lists.
    registro_->quitar(fd_.get());
    ::munmap(mapa_, CAPAS_LARGO);
}

// Sends what `j` is missing in one message per picture; false when the game went away.
bool entregar(Registro::Juego& j, const std::vector<int>& imagenes) {
    for (int fd : imagenes) {
        if (std::find(j.dados.begin(), j.dados.end(), fd) != j.dados.end()) continue;
        // Some data must travel with the descriptor: the game takes a receive of zero bytes for
        // the end of the connection.
        unsigned char dato[4] = {'K', 'V', 'C', '1'};
        iovec v{dato, sizeof dato};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr m{};
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
        // This runs under the registry's lock, so a full socket must not block it. MSG_NOSIGNAL
        // makes a closed peer an error instead of a SIGPIPE.
        if (::sendmsg(j.s.get(), &m, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;  // next time
            return false;
        }
        // Noted after a successful send, so a picture that met a full socket is tried again at the
        // next `atender`.
        j.dados.push_back(fd);
    }
    return true;
}

class CapasJuegoLinux final : public CapasJuego {
public:
    explicit CapasJuegoLinux(std::optional<std::filesystem::path> ruta) : ruta_(std::move(ruta)) {}
    ~CapasJuegoLinux() override {
        if (escucha_.valido() && ruta_) {
            struct stat ahora{};
            // Another instance may have put its own socket at this path since: the file is removed
            // if inode and device are still those of ours.
            if (::stat(ruta_->c_str(), &ahora) == 0 && ahora.st_ino == propio_.st_ino && ahora.st_dev == propio_.st_dev)
                ::unlink(ruta_->c_str());
        }
    }

    std::unique_ptr<ImagenJuego> crear() override {
        nucleo::Descriptor fd(::memfd_create("vornelle-capa", MFD_CLOEXEC | MFD_ALLOW_SEALING));
        if (!fd.valido()) return nullptr;
        // The size is set before the seals, which forbid changing it.
        if (::ftruncate(fd.get(), static_cast<off_t>(CAPAS_LARGO)) != 0) return nullptr;
        // Sealed so: a game's mapping of this size can never be cut short under its reads.
        if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) return nullptr;
        void* mapa = ::mmap(nullptr, CAPAS_LARGO, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
        if (mapa == MAP_FAILED) return nullptr;
        auto* c = static_cast<capas_cabecera*>(mapa);
        // `visible` is still 0 in the fresh file, so the picture counts as hidden until `mostrar`.
        c->marca = CAPAS_MARCA;
        c->ancho = c->alto = c->ancho_superficie = c->alto_superficie = 1;
        c->secuencia = 2;  // a game that read nothing yet (0) reads it once
        const int crudo = fd.get();
        {
            std::lock_guard g(registro_->m);
            registro_->imagenes.push_back(crudo);
        }
        return std::make_unique<ImagenMemfd>(registro_, std::move(fd), mapa);
    }

    void atender() override {
        std::lock_guard g(registro_->m);
        if (!escucha_.valido() && !intentado_) escuchar();
        if (escucha_.valido()) aceptar();
        for (auto it = registro_->juegos.begin(); it != registro_->juegos.end();) {
            if (!entregar(*it, registro_->imagenes) || colgado(it->s.get())) it = registro_->juegos.erase(it);
            else ++it;
        }
    }

    bool conectado(std::uint32_t pid) override {
        std::lock_guard g(registro_->m);
        return std::any_of(registro_->juegos.begin(), registro_->juegos.end(), [&](const Registro::Juego& j) {
            return j.pid == pid && !j.dados.empty();
        });
    }

    std::optional<std::uint32_t> reciente() override {
        std::lock_guard g(registro_->m);
        // Games are kept in the order they were accepted, and erasing preserves it, so the search
        // from the back finds the newest one holding a picture.
        for (auto it = registro_->juegos.rbegin(); it != registro_->juegos.rend(); ++it)
            if (!it->dados.empty()) return it->pid;
        return std::nullopt;
    }

private:
    static bool colgado(int s) {
        char c;
        // Peeks without taking anything: 0 is the peer's close, while "would block" is a live game
        // with nothing to say.
        const ssize_t n = ::recv(s, &c, 1, MSG_DONTWAIT | MSG_PEEK);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    void escuchar() {
        // Set first, so that a failure below is not repeated at every `atender`.
        intentado_ = true;
        if (!ruta_) return;
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        // The path must leave room for its terminator, which the zeroed `d` already provides.
        if (ruta_->native().size() >= sizeof d.sun_path) return;
        std::memcpy(d.sun_path, ruta_->c_str(), ruta_->native().size());
        nucleo::Descriptor s(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!s.valido()) return;
        if (::bind(s.get(), reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) {
            if (errno != EADDRINUSE) return;
            // Left by an application that ended without removing it, unless one still listens.
            nucleo::Descriptor prueba(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
            if (prueba.valido() && ::connect(prueba.get(), reinterpret_cast<sockaddr*>(&d), sizeof d) == 0) {
                nucleo::diag("capas", "otra aplicación ya entrega las capas a los juegos");
                return;
            }
            ::unlink(ruta_->c_str());
            if (::bind(s.get(), reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) return;
        }
        if (::listen(s.get(), 8) != 0) return;
        ::stat(ruta_->c_str(), &propio_);
        // Stored last, so a valid `escucha_` is one that already listens.
        escucha_ = std::move(s);
    }

    void aceptar() {
        for (;;) {
            nucleo::Descriptor s(::accept4(escucha_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!s.valido()) return;
            // Only this user's own programs get the pictures (and with them what the HUD shows).
            ucred quien{};
            socklen_t l = sizeof quien;
            if (::getsockopt(s.get(), SOL_SOCKET, SO_PEERCRED, &quien, &l) != 0 || quien.uid != ::getuid()) continue;
            // Dropped here, the game finds the connection closed and tries again about a second
            // later.
            if (registro_->juegos.size() >= kMaxJuegos) continue;
            registro_->juegos.push_back({std::move(s), static_cast<std::uint32_t>(quien.pid), {}});
        }
    }

    std::optional<std::filesystem::path> ruta_;
    std::shared_ptr<Registro> registro_ = std::make_shared<Registro>();
    nucleo::Descriptor escucha_;
    bool intentado_ = false;
    struct stat propio_{};
};

constinit Instancia<CapasJuego> instancia([] {
    return capas_juego_en(socket_capas_en(entorno()->variable("XDG_RUNTIME_DIR")));
});

}  // namespace

std::shared_ptr<CapasJuego> capas_juego_en(std::optional<std::filesystem::path> ruta) {
    return std::make_shared<CapasJuegoLinux>(std::move(ruta));
}

std::shared_ptr<CapasJuego> capas_juego() { return instancia.obtener(); }

void fijar_capas_juego(std::shared_ptr<CapasJuego> c) { instancia.fijar(std::move(c)); }

std::optional<std::filesystem::path> socket_capas_en(const std::optional<std::string>& carpeta) {
    auto c = carpeta_privada(carpeta);
    if (!c) return std::nullopt;
    // The same name that `conectar` in capas_imagen.c appends; the two must change together.
    return *c / "vornelle-capas.sock";
}

}  // namespace plataforma
