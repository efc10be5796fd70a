#include "plataforma/vigilancia.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <unordered_map>

#include <fmt/core.h>

#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::Resultado;

constexpr std::uint32_t kMascara = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;

// inotify's limit counts every watch of the user; ours are counted across every watcher of this
// process so that together they stay below it, leaving the rest to other programs.
std::atomic<long> vigilancias_en_uso{0};

long leer_limite(const fs::path& archivo) {
    std::ifstream f(archivo);
    long n = 0;
    if (f >> n && n > 0) return n;
    return 8192;  // the kernel's historical default
}

class VigilanteInotify final : public Vigilante {
public:
    VigilanteInotify(nucleo::Descriptor fd, nucleo::Descriptor despertar, long limite, ManejadorCambios manejador)
        : fd_(std::move(fd)), despertar_(std::move(despertar)), limite_(limite), manejador_(std::move(manejador)) {
        hilo_ = nucleo::Hilo("vigilancia", [this](std::stop_token parada) { leer(parada); });
    }

    ~VigilanteInotify() override {
        hilo_.parar();
        std::lock_guard g(m_);
        vigilancias_en_uso -= static_cast<long>(rutas_.size());
    }

    Resultado<void> vigilar(const fs::path& carpeta) override {
        std::vector<fs::path> ya_escritos;  // written before the watch: not news
        std::lock_guard g(m_);
        if (!anadir(carpeta)) return fallo(fmt::format("No se puede vigilar {}", carpeta.string()));
        anadir_debajo(carpeta, ya_escritos);
        return nucleo::hecho();
    }

private:
    // One watch; false when the folder cannot be watched or the limit stops it.
    bool anadir(const fs::path& carpeta) {
        if (vigilancias_en_uso.load() + 1 >= limite_) {
            avisar_limite(carpeta);
            return false;
        }
        int wd = inotify_add_watch(fd_.get(), carpeta.c_str(), kMascara);
        if (wd < 0) {
            if (errno == ENOSPC) avisar_limite(carpeta);
            return false;
        }
        if (rutas_.emplace(wd, carpeta).second) ++vigilancias_en_uso;
        else rutas_[wd] = carpeta;  // the same folder again: inotify gave back its watch
        return true;
    }

    // Every folder below `carpeta` (links not followed); the entries met are gathered, so a folder
    // that appears with files and folders already made inside it reports them as created.
    void anadir_debajo(const fs::path& carpeta, std::vector<fs::path>& archivos) {
        std::error_code ec;
        fs::recursive_directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec);
        for (fs::recursive_directory_iterator fin; !ec && it != fin; it.increment(ec)) {
            std::error_code e2;
            if (it->is_symlink(e2)) {
                it.disable_recursion_pending();
                continue;
            }
            archivos.push_back(it->path());
            if (it->is_directory(e2) && !anadir(it->path())) it.disable_recursion_pending();
        }
    }

    void avisar_limite(const fs::path& carpeta) {
        if (avisado_) return;
        avisado_ = true;
        nucleo::diag("vigilancia", "límite de vigilancias de inotify ({}) alcanzado: {} y las carpetas nuevas quedan sin vigilar",
                     limite_, carpeta.string());
    }

    void leer(std::stop_token parada) {
        std::stop_callback despierta(parada, [this] {
            std::uint64_t uno = 1;
            [[maybe_unused]] auto n = ::write(despertar_.get(), &uno, sizeof uno);
        });
        alignas(inotify_event) char buffer[16384];
        while (!parada.stop_requested()) {
            pollfd p[2] = {{fd_.get(), POLLIN, 0}, {despertar_.get(), POLLIN, 0}};
            // No timeout: the stop writes to the second descriptor, so the thread sleeps until a
            // folder changes or it is asked to end.
            int r = ::poll(p, 2, -1);
            if (r < 0 && errno != EINTR) return;
            if (parada.stop_requested()) return;
            if (r <= 0 || !(p[0].revents & POLLIN)) continue;
            ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
            if (n <= 0) continue;
            CambioArchivos creados{TipoCambio::creado, {}};
            CambioArchivos modificados{TipoCambio::modificado, {}};
            {
                std::lock_guard g(m_);
                for (ssize_t i = 0; i < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
                    i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    tratar(*e, creados.rutas, modificados.rutas);
                }
            }
            if (!creados.rutas.empty()) manejador_(creados);
            if (!modificados.rutas.empty()) manejador_(modificados);
        }
    }

    void tratar(const inotify_event& e, std::vector<fs::path>& creados, std::vector<fs::path>& modificados) {
        if (e.mask & IN_IGNORED) {
            if (rutas_.erase(e.wd)) --vigilancias_en_uso;
            return;
        }
        auto it = rutas_.find(e.wd);
        if (it == rutas_.end() || e.len == 0) return;
        fs::path ruta = it->second / std::string(e.name, ::strnlen(e.name, e.len));
        if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
            creados.push_back(ruta);
            if ((e.mask & IN_ISDIR) && anadir(ruta)) anadir_debajo(ruta, creados);
        } else if (e.mask & IN_MODIFY) {
            modificados.push_back(ruta);
        }
    }

    nucleo::Descriptor fd_;
    nucleo::Descriptor despertar_;
    const long limite_;
    ManejadorCambios manejador_;
    std::mutex m_;
    std::unordered_map<int, fs::path> rutas_;
    bool avisado_ = false;
    nucleo::Hilo hilo_;  // last: stopped before the rest goes
};

class VigilanciaInotify final : public Vigilancia {
public:
    explicit VigilanciaInotify(fs::path limite) : limite_(std::move(limite)) {}

    Resultado<std::unique_ptr<Vigilante>> crear(ManejadorCambios manejador) override {
        nucleo::Descriptor fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!fd.valido()) return fallo(fmt::format("inotify: {}", std::strerror(errno)));
        nucleo::Descriptor despertar(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!despertar.valido()) return fallo(fmt::format("eventfd: {}", std::strerror(errno)));
        std::unique_ptr<Vigilante> v = std::make_unique<VigilanteInotify>(std::move(fd), std::move(despertar),
                                                                         leer_limite(limite_), std::move(manejador));
        return v;
    }

private:
    fs::path limite_;
};

constinit Instancia<Vigilancia> instancia_vigilancia([] { return vigilancia_inotify(); });

}  // namespace

std::shared_ptr<Vigilancia> vigilancia_inotify(fs::path limite) {
    return std::make_shared<VigilanciaInotify>(std::move(limite));
}

std::shared_ptr<Vigilancia> vigilancia() { return instancia_vigilancia.obtener(); }

void fijar_vigilancia(std::shared_ptr<Vigilancia> v) { instancia_vigilancia.fijar(std::move(v)); }

}  // namespace plataforma
