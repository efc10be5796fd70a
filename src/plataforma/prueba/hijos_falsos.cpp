#include "plataforma/prueba/hijos_falsos.hpp"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <stop_token>
#include <thread>

#include "nucleo/reloj.hpp"

namespace plataforma::prueba {

namespace {

// Whether a thread of this process is blocked reading descriptor `fd`.
bool leyendo(int fd) {
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream f(t.path() / "syscall");
        long numero = -1;
        std::string primero;
        if (f >> numero >> primero && numero == SYS_read && std::strtol(primero.c_str(), nullptr, 16) == fd) return true;
    }
    return false;
}

}  // namespace

struct HijosFalsos::Compartido {
    mutable std::mutex m;
    std::deque<Guion> guiones;
    Guion ultimo;
    std::optional<std::string> fallo;
    std::vector<std::vector<std::string>> argumentos;
    std::atomic<int> vivos{0};
    std::atomic<int> matados{0};
    struct Salida {
        int lectura = -1;  // the parent's end
        bool acabada = false;  // the script ended
    };
    // By the write end of every child not yet dropped.
    std::map<int, Salida> salidas;
};

namespace {

// The script's thread tells where it is, so a look at the child never races it: a child that
// is printing is waited for, and so is one whose pause is over on the clock.
class HijoFalso final : public Hijo {
public:
    HijoFalso(Guion g, std::shared_ptr<HijosFalsos::Compartido> c) : c_(std::move(c)) {
        int par[2] = {-1, -1};
        // A socket, so a write after the parent closed its end fails instead of raising SIGPIPE.
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par);
        salida_ = nucleo::Descriptor(par[0]);
        propia_ = nucleo::Descriptor(par[1]);
        {
            std::lock_guard l(c_->m);
            c_->salidas[par[1]] = {par[0], false};
        }
        ++c_->vivos;
        hilo_ = std::jthread([this, g = std::move(g), fd = par[1]](std::stop_token parada) {
            correr(g, fd, parada);
            // The end of its output; the socket stays open so the reader's end can be watched.
            ::shutdown(fd, SHUT_WR);
            {
                std::lock_guard l(c_->m);
                c_->salidas[fd].acabada = true;
            }
            --c_->vivos;
            poner(Fase::acabado, {});
        });
    }
    ~HijoFalso() override {
        hilo_.request_stop();
        if (hilo_.joinable()) hilo_.join();
        std::lock_guard l(c_->m);
        c_->salidas.erase(propia_.get());
    }

    nucleo::Descriptor tomar_salida() override { return std::move(salida_); }

    Estado estado() override {
        std::unique_lock l(m_);
        const auto quieto = [&] {
            return fase_ == Fase::acabado || (fase_ == Fase::pausa && nucleo::reloj::monotono() < hasta_);
        };
        // Bounded: the clock may have moved on while the thread was about to pause.
        cv_.wait_for(l, std::chrono::seconds(1), quieto);
        return fase_ == Fase::acabado ? Estado::acabado : Estado::vivo;
    }
    void matar() override {
        {
            std::lock_guard l(m_);
            if (fase_ != Fase::acabado && !hilo_.get_stop_token().stop_requested()) ++c_->matados;
        }
        hilo_.request_stop();
    }
    void esperar() override {
        if (hilo_.joinable()) hilo_.join();
    }

private:
    enum class Fase { escribiendo, pausa, acabado };

    void poner(Fase f, nucleo::reloj::Mono::time_point hasta) {
        {
            std::lock_guard l(m_);
            fase_ = f;
            hasta_ = hasta;
        }
        cv_.notify_all();
    }

    void correr(const Guion& g, int fd, std::stop_token parada) {
        for (const auto& p : g) {
            if (parada.stop_requested()) return;
            switch (p.tipo) {
                case PasoGuion::Tipo::linea: {
                    const std::string t = p.texto + "\n";
                    ::send(fd, t.data(), t.size(), MSG_NOSIGNAL);
                    break;
                }
                case PasoGuion::Tipo::bytes: ::send(fd, p.texto.data(), p.texto.size(), MSG_NOSIGNAL); break;
                case PasoGuion::Tipo::pausa: {
                    const auto hasta = nucleo::reloj::monotono() + p.pausa;
                    poner(Fase::pausa, hasta);
                    while (nucleo::reloj::monotono() < hasta)
                        if (!nucleo::reloj::esperar(parada, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                hasta - nucleo::reloj::monotono())) &&
                            parada.stop_requested())
                            return;
                    poner(Fase::escribiendo, {});
                    break;
                }
                case PasoGuion::Tipo::colgar:
                    poner(Fase::pausa, nucleo::reloj::Mono::time_point::max());
                    while (!parada.stop_requested()) nucleo::reloj::esperar(parada, std::chrono::hours(24));
                    return;
            }
        }
    }

    std::shared_ptr<HijosFalsos::Compartido> c_;
    nucleo::Descriptor salida_;
    nucleo::Descriptor propia_;
    std::mutex m_;
    std::condition_variable cv_;
    Fase fase_ = Fase::escribiendo;
    nucleo::reloj::Mono::time_point hasta_{};
    std::jthread hilo_;
};

}  // namespace

HijosFalsos::HijosFalsos() : c_(std::make_shared<Compartido>()) {}
HijosFalsos::~HijosFalsos() = default;

void HijosFalsos::guion(Guion g) {
    std::lock_guard l(c_->m);
    c_->guiones.push_back(std::move(g));
}

void HijosFalsos::fallar_arranque(std::optional<std::string> texto) {
    std::lock_guard l(c_->m);
    c_->fallo = std::move(texto);
}

std::vector<std::vector<std::string>> HijosFalsos::argumentos() const {
    std::lock_guard l(c_->m);
    return c_->argumentos;
}

int HijosFalsos::vivos() const { return c_->vivos.load(); }

bool HijosFalsos::leidos() const {
    std::lock_guard l(c_->m);
    for (const auto& [fd, s] : c_->salidas) {
        int pendiente = 0;
        if (::ioctl(fd, SIOCOUTQ, &pendiente) == 0 && pendiente > 0) return false;
        pollfd p{fd, 0, 0};
        const bool soltada = ::poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP);
        if (soltada) continue;
        // A child whose output ended: its reader has not let go of its end yet.
        if (s.acabada) return false;
        // Bytes off the socket are not yet lines handed on: the reader has done with what it took
        // only once it waits on its end again.
        if (!leyendo(s.lectura)) return false;
    }
    return true;
}
int HijosFalsos::matados() const { return c_->matados.load(); }

nucleo::Resultado<std::unique_ptr<Hijo>> HijosFalsos::iniciar(const std::vector<std::string>& argumentos) {
    Guion g;
    {
        std::lock_guard l(c_->m);
        c_->argumentos.push_back(argumentos);
        if (c_->fallo) return nucleo::fallo(*c_->fallo);
        if (!c_->guiones.empty()) {
            c_->ultimo = std::move(c_->guiones.front());
            c_->guiones.pop_front();
        }
        g = c_->ultimo;
    }
    ++arrancados_;
    return std::unique_ptr<Hijo>(std::make_unique<HijoFalso>(std::move(g), c_));
}

}  // namespace plataforma::prueba
