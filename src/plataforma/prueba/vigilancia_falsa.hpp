/*
 * Hands out watchers that a test drives by hand, and stores the notifications it is given. A new
 * watcher is listed in vivos_ by crear and gathers folders through vigilar; cambiar then calls the
 * handlers of those whose folders hold a changed path, until the watcher's destructor takes it off
 * the list. Watchers use their owner's mutex, which guards their folder lists as well.
 */
#pragma once
// Doubles of the folder watcher and of the desktop's notifications: the test sends the changes
// a watcher would hear and reads the notifications shown.
#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/notificaciones.hpp"
#include "plataforma/vigilancia.hpp"

namespace plataforma::prueba {

class VigilanciaFalsa final : public Vigilancia, public std::enable_shared_from_this<VigilanciaFalsa> {
public:
    bool fallar_al_crear = false;
    std::set<fs::path> no_vigilables;  // folders whose watch fails

    nucleo::Resultado<std::unique_ptr<Vigilante>> crear(ManejadorCambios manejador) override {
        std::lock_guard g(m_);
        if (fallar_al_crear) return nucleo::fallo("sin vigilancia");
        // shared_from_this needs this double to be held by a shared_ptr already. The watcher keeps
        // that reference, so its owner outlives it.
        auto v = std::make_unique<Falso>(shared_from_this(), std::move(manejador));
        vivos_.push_back(v.get());
        return std::unique_ptr<Vigilante>(std::move(v));
    }

    // Every live watcher hears the change when one of its folders holds the path.
    void cambiar(TipoCambio tipo, std::vector<fs::path> rutas) {
        std::lock_guard g(m_);
        for (auto* v : vivos_) {
            CambioArchivos c{tipo, {}};
            for (const auto& r : rutas)
                if (v->cubre(r)) c.rutas.push_back(r);
            // The handler runs on the calling thread with m_ held, and the mutex is not recursive,
            // so it must not call back into this double or destroy a watcher. A watcher on /a told
            // of /a/x and /c/y hears only /a/x.
            if (!c.rutas.empty()) v->manejador(c);
        }
    }
    void escribir(std::vector<fs::path> rutas) { cambiar(TipoCambio::modificado, std::move(rutas)); }

    std::size_t vivos() const {
        std::lock_guard g(m_);
        return vivos_.size();
    }
    // The folders of the live watchers.
    std::vector<fs::path> vigiladas() const {
        std::lock_guard g(m_);
        std::vector<fs::path> r;
        for (auto* v : vivos_) r.insert(r.end(), v->carpetas.begin(), v->carpetas.end());
        return r;
    }

private:
    struct Falso final : Vigilante {
        Falso(std::shared_ptr<VigilanciaFalsa> d, ManejadorCambios m) : dueno(std::move(d)), manejador(std::move(m)) {}
        ~Falso() override {
            // The guard is released at the end of this body, before dueno lets go of the owner, so
            // the mutex still exists when it is unlocked.
            std::lock_guard g(dueno->m_);
            std::erase(dueno->vivos_, this);
        }
        nucleo::Resultado<void> vigilar(const fs::path& carpeta) override {
            std::lock_guard g(dueno->m_);
            if (dueno->no_vigilables.count(carpeta)) return nucleo::fallo("no se puede vigilar");
            carpetas.push_back(carpeta);
            return nucleo::hecho();
        }
        // True for a path at any depth below a folder, but not for the folder itself. The '/' test
        // rules out a mere shared prefix: /a/b covers /a/b/c but not /a/bc. The caller holds m_.
        bool cubre(const fs::path& ruta) const {
            const std::string& r = ruta.native();
            return std::any_of(carpetas.begin(), carpetas.end(), [&](const fs::path& c) {
                const std::string& t = c.native();
                return r.size() > t.size() && r.compare(0, t.size(), t) == 0 && r[t.size()] == '/';
            });
        }
        std::shared_ptr<VigilanciaFalsa> dueno;
        ManejadorCambios manejador;
        std::vector<fs::path> carpetas;
    };
    mutable std::mutex m_;
    // Not owned: each watcher belongs to whoever received it from crear.
    std::vector<Falso*> vivos_;
};

struct Notificacion {
    std::string titulo;
    std::string cuerpo;
    // Lets a test compare the list from mostradas with the one it expects.
    bool operator==(const Notificacion&) const = default;
};

class NotificacionesGrabadas final : public Notificaciones {
public:
    nucleo::Resultado<void> mostrar(const std::string& titulo, const std::string& cuerpo) override {
        std::lock_guard g(m_);
        mostradas_.push_back({titulo, cuerpo});
        return nucleo::hecho();
    }
    std::vector<Notificacion> mostradas() const {
        std::lock_guard g(m_);
        return mostradas_;
    }

private:
    mutable std::mutex m_;
    std::vector<Notificacion> mostradas_;
};

}  // namespace plataforma::prueba
