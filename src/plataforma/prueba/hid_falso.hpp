#pragma once
// HID interfaces a test scripts: what each answers to the reports written to it, which input
// reports wait to be read, and how its feature transfers end. A read with nothing waiting spends
// its whole time-out on the clock (the fake one in tests), as a silent device does.
#include <deque>
#include <functional>
#include <mutex>

#include "nucleo/reloj.hpp"
#include "plataforma/hid.hpp"

namespace plataforma::prueba {

struct DispositivoHidFalso {
    using Bytes = std::vector<std::uint8_t>;
    hid::Interfaz interfaz;
    bool abre = true;
    std::optional<hid::Descriptor> descriptor;
    // The input reports an output report makes the device send.
    std::function<std::vector<Bytes>(const Bytes&)> al_escribir;
    int escrituras_rechazadas = 0;  // the first this many writes fail
    std::deque<Bytes> entrada;
    bool lectura_falla = false;  // with nothing waiting, a read errors instead of timing out
    // Feature reads answered in this order; once used up, each read fails.
    std::deque<hid::Transferencia> caracteristicas;
    std::optional<hid::Fallo> envio_falla;
    std::function<hid::Transferencia(std::uint8_t)> entrada_por_id;
    // What the device saw.
    std::vector<Bytes> escritos, enviados;
    int aperturas = 0;
};

class HidFalso final : public hid::Acceso {
public:
    using Disp = std::shared_ptr<DispositivoHidFalso>;

    Disp agregar(hid::Interfaz i) {
        std::lock_guard g(m_);
        auto d = std::make_shared<DispositivoHidFalso>();
        d->interfaz = std::move(i);
        if (d->interfaz.ruta.empty()) d->interfaz.ruta = "/dev/hidraw" + std::to_string(dispositivos_.size());
        dispositivos_.push_back(d);
        return d;
    }
    void disponible(bool si) { disponible_ = si; }
    int enumeraciones() const { return enumeraciones_; }

    std::optional<std::vector<hid::Interfaz>> enumerar() override {
        std::lock_guard g(m_);
        ++enumeraciones_;
        if (!disponible_) return std::nullopt;
        std::vector<hid::Interfaz> r;
        for (const auto& d : dispositivos_) r.push_back(d->interfaz);
        return r;
    }

    std::unique_ptr<hid::Abierto> abrir(const hid::Interfaz& i) override {
        std::lock_guard g(m_);
        for (const auto& d : dispositivos_)
            if (d->interfaz == i) {
                ++d->aperturas;
                if (!d->abre) return nullptr;
                return std::make_unique<Abierto>(d, m_);
            }
        return nullptr;
    }

    std::optional<hid::Descriptor> descriptor(const hid::Interfaz& i) override {
        std::lock_guard g(m_);
        for (const auto& d : dispositivos_)
            if (d->interfaz == i) return d->descriptor;
        return std::nullopt;
    }

private:
    class Abierto final : public hid::Abierto {
    public:
        Abierto(Disp d, std::mutex& m) : d_(std::move(d)), m_(m) {}
        bool escribir(std::span<const std::uint8_t> informe) override {
            std::lock_guard g(m_);
            DispositivoHidFalso::Bytes b(informe.begin(), informe.end());
            d_->escritos.push_back(b);
            if (d_->escrituras_rechazadas > 0) {
                --d_->escrituras_rechazadas;
                return false;
            }
            if (d_->al_escribir)
                for (auto& r : d_->al_escribir(b)) d_->entrada.push_back(std::move(r));
            return true;
        }
        std::optional<std::vector<std::uint8_t>> leer(std::size_t maximo, std::chrono::milliseconds espera) override {
            {
                std::lock_guard g(m_);
                if (!d_->entrada.empty()) {
                    auto r = std::move(d_->entrada.front());
                    d_->entrada.pop_front();
                    if (r.size() > maximo) r.resize(maximo);
                    return r;
                }
                if (d_->lectura_falla) return std::nullopt;
            }
            nucleo::reloj::dormir(espera);
            return std::vector<std::uint8_t>{};
        }
        hid::Transferencia enviar_caracteristica(std::span<const std::uint8_t> informe) override {
            std::lock_guard g(m_);
            d_->enviados.emplace_back(informe.begin(), informe.end());
            if (d_->envio_falla) return {{}, d_->envio_falla};
            return {};
        }
        hid::Transferencia leer_caracteristica(std::uint8_t, std::size_t largo) override {
            hid::Transferencia t{{}, hid::Fallo::falla};
            {
                std::lock_guard g(m_);
                if (!d_->caracteristicas.empty()) {
                    t = std::move(d_->caracteristicas.front());
                    d_->caracteristicas.pop_front();
                }
            }
            // The kernel gives a silent device this long before it says so.
            if (t.fallo == hid::Fallo::no_contesta) nucleo::reloj::dormir(std::chrono::milliseconds(1500));
            if (t.bytes.size() > largo) t.bytes.resize(largo);
            return t;
        }
        hid::Transferencia leer_entrada(std::uint8_t id, std::size_t) override {
            std::lock_guard g(m_);
            if (!d_->entrada_por_id) return {{}, hid::Fallo::falla};
            return d_->entrada_por_id(id);
        }

    private:
        Disp d_;
        std::mutex& m_;
    };

    std::mutex m_;
    std::vector<Disp> dispositivos_;
    bool disponible_ = true;
    int enumeraciones_ = 0;
};

}  // namespace plataforma::prueba
