#pragma once
// A camera double: a fixed list, or a failed enumeration; and fixture cameras that open through
// the same device interface and deliver scripted frames.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/reloj.hpp"
#include "plataforma/camaras.hpp"

namespace plataforma::prueba {

// What one fixture camera does. Its fields may be changed while a capture runs.
struct GuionCamara {
    std::mutex m;
    std::vector<FormatoCamara> formatos;
    std::optional<FalloCamara> fallo_apertura;  // every opening fails so while set
    std::optional<FalloCamara> fallo_lectura;   // every read fails so while set
    // Frames in the taken format, delivered in turn, one per `intervalo`.
    std::vector<std::vector<std::uint8_t>> cuadros;
    std::uint32_t paso = 0;  // row pitch in bytes; 0: width × 4
    std::chrono::milliseconds intervalo{33};
    std::atomic<int> aperturas{0};
    std::atomic<int> abiertas{0};
    std::optional<FormatoCamara> elegido;
};

class CamaraGuionada final : public DispositivoCamara {
public:
    explicit CamaraGuionada(std::shared_ptr<GuionCamara> g) : g_(std::move(g)) { ++g_->abiertas; }
    ~CamaraGuionada() override { --g_->abiertas; }

    std::vector<FormatoCamara> formatos() override {
        std::lock_guard l(g_->m);
        return g_->formatos;
    }
    std::variant<FormatoCamara, FalloCamara> empezar(const FormatoCamara& f) override {
        std::lock_guard l(g_->m);
        g_->elegido = f;
        formato_ = f;
        return f;
    }
    LecturaCamara leer() override {
        LecturaCamara r;
        std::chrono::milliseconds espera;
        {
            std::lock_guard l(g_->m);
            espera = g_->intervalo;
        }
        for (auto hecho = std::chrono::milliseconds(0); hecho < espera && !cerrada_; hecho += std::chrono::milliseconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a device keeps real time
        std::lock_guard l(g_->m);
        if (cerrada_) {
            r.tipo = LecturaCamara::Tipo::Fallo;
            r.fallo = {CausaCamara::Otra, "cerrada"};
            return r;
        }
        if (g_->fallo_lectura) {
            r.tipo = LecturaCamara::Tipo::Fallo;
            r.fallo = *g_->fallo_lectura;
            return r;
        }
        if (g_->cuadros.empty()) return r;
        actual_ = g_->cuadros[siguiente_++ % g_->cuadros.size()];
        r.tipo = LecturaCamara::Tipo::Cuadro;
        r.cuadro = {actual_.data(), actual_.size(), formato_.codigo, formato_.ancho, formato_.alto,
                    g_->paso ? g_->paso : formato_.ancho * 4};
        return r;
    }
    void cerrar() override { cerrada_ = true; }

private:
    std::shared_ptr<GuionCamara> g_;
    FormatoCamara formato_;
    std::vector<std::uint8_t> actual_;
    std::size_t siguiente_ = 0;
    std::atomic<bool> cerrada_{false};
};

class CamarasFalsas final : public Camaras {
public:
    std::vector<DispositivoVideo> lista;
    std::optional<std::string> fallo_lista;
    // By `enlace`; an id without a script cannot be opened, like a node that is gone.
    std::map<std::string, std::shared_ptr<GuionCamara>> guiones;
    std::atomic<int> intentos{0};

    nucleo::Resultado<std::vector<DispositivoVideo>> listar() override {
        if (fallo_lista) return nucleo::fallo(*fallo_lista);
        return lista;
    }
    std::variant<std::unique_ptr<DispositivoCamara>, FalloCamara> abrir(const std::string& enlace) override {
        ++intentos;
        const auto it = guiones.find(enlace);
        if (it == guiones.end()) return FalloCamara{CausaCamara::Desconectada, "No such device"};
        auto& g = *it->second;
        ++g.aperturas;
        {
            std::lock_guard l(g.m);
            if (g.fallo_apertura) return *g.fallo_apertura;
        }
        return std::make_unique<CamaraGuionada>(it->second);
    }
};

}  // namespace plataforma::prueba
