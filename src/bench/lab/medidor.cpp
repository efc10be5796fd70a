#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "bench/estado.hpp"
#include "bench/lab/fases.hpp"
#include "bench/sinteticos.hpp"

namespace bench::lab {

namespace {

// How large and how long the real measurements are: the lab's own, or its shortest runs', which
// take each step on buffers and walks of a few MiB for a tenth of its time.
struct Tamanos {
    double tiempo = 1;  // each step's time, scaled
    std::size_t ancho_mib = 1024;
    std::size_t carga_mib = 512;
    std::uint64_t cadena_max_kib = std::numeric_limits<std::uint64_t>::max();
    // The game workload's world, in chunks of its own (the lab's: the engine's, and the cache-sized
    // one), when smaller.
    std::optional<std::uint64_t> trozos_juego;
    double grupo_segundos = 0.5;  // each bandwidth step on one placement group
    // The scene, drawn at every resolution the lab names.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> escena;
};
constexpr Tamanos kBreve{0.1, 64, 32, 32 * 1024, 4, 0.05, std::pair(640u, 360u)};
constexpr std::uint8_t kCodigoJuego = 4;

Accion fijar_en(const Sitio& sitio) {
    return [sitio] { fijar_hilo(sitio); };
}

class MedidorReal final : public Medidor {
public:
    MedidorReal(std::shared_ptr<Estado> e, const Tamanos& t) : e_(std::move(e)), t_(t) {}

    Medida medir_codigo(std::uint8_t codigo, std::size_t hilos, double segundos, const Sitio& sitio) override {
        // The same workload on a world of that size.
        if (codigo == kCodigoJuego && t_.trozos_juego) return medir_carga(*t_.trozos_juego, hilos, segundos, sitio);
        return e_->medir_prueba(codigo, hilos, s(segundos), fijar_en(sitio));
    }
    Medida medir_carga(std::uint64_t mb, std::size_t hilos, double segundos, const Sitio& sitio) override {
        if (t_.trozos_juego) mb = std::min(mb, *t_.trozos_juego);
        return e_->medir_carga(static_cast<std::size_t>(mb), hilos, s(segundos), fijar_en(sitio));
    }
    Medida medir_simd(std::size_t hilos, double segundos, const Sitio& sitio) override {
        return e_->medir_simd(hilos, s(segundos), fijar_en(sitio));
    }
    std::optional<double> medir_reloj(std::uint32_t ms, const Sitio& sitio) override {
        const auto l = e_->medir_reloj(static_cast<std::uint32_t>(std::max(1.0, std::round(ms * t_.tiempo))), fijar_en(sitio));
        if (!l.valida) return std::nullopt;
        return l.mhz;
    }
    double latencia_entre(const Afinidad& a, const Afinidad& b) override { return latencia_entre_nucleos(*e_, a, b); }
    std::uint64_t tamano_juego_cache() override { return lab::tamano_juego_cache(); }

    void reservar(Bufer b) override {
        if (b == Bufer::ancho) ancho_ = ram::reservar_bufer(t_.ancho_mib);
        if (b == Bufer::carga) carga_ = ram::reservar_bufer(t_.carga_mib);
    }
    void soltar(Bufer b) override {
        // Swapped with an empty vector, so the memory really goes back before the next step.
        if (b == Bufer::ancho) std::vector<std::uint64_t>().swap(ancho_);
        if (b == Bufer::carga) std::vector<std::uint64_t>().swap(carga_);
        if (b == Bufer::cadena) cadena_ = {};
    }
    double medir_ram(ram::Modo modo, std::size_t hilos, double segundos) override {
        return e_->medir_ram(ancho_, modo, hilos, s(segundos), {});
    }
    std::vector<TrioRam> medir_ram_grupo(const Afinidad& grupo, std::size_t repeticiones) override {
        return medir_ram_por_grupo(*e_, ancho_, grupo.mascara, fijar_en(grupo), repeticiones, t_.grupo_segundos);
    }
    void preparar_cadena(std::uint64_t kib) override {
        cadena_ = {};
        cadena_ = ram::cadena_en_paginas(static_cast<std::size_t>(std::min(kib, t_.cadena_max_kib)) * 1024);
    }
    std::uint32_t pagina_cadena_kib() const override { return cadena_.pagina_kib; }
    double latencia_minima(const std::vector<Sitio>& sitios, double segundos) override {
        return minimo_por_grupo(*e_, sitios, cadena_.palabras(), s(segundos));
    }
    double latencia_con_carga(const Sitio& medida, const Afinidad& carga, std::size_t hilos, double segundos) override {
        const auto partes = ram::repartir(carga_, hilos);
        std::atomic<bool> fin{false};
        double ns = 0;
        en_hilos(partes.size() + 1, [&](std::size_t i) {
            if (i == 0) {
                // The load threads run until this side is done, whichever way it ends.
                struct Fin {
                    std::atomic<bool>& f;
                    ~Fin() { f.store(true); }
                } al_salir{fin};
                fijar_hilo(medida);
                ns = ram::latencia_tras_pausa(cadena_.palabras(), s(segundos), e_->parar);
                return;
            }
            fijar_hilo(carga);
            ram::leer_en_bucle(e_->parar, fin, partes[i - 1]);
        });
        return ns;
    }

    pcie::Resultado escena(std::uint32_t ancho, std::uint32_t alto, std::uint64_t pasadas, bool dx12,
                           const std::function<void(float)>& avance) override {
        if (t_.escena) std::tie(ancho, alto) = *t_.escena;
        return pcie::medir(*e_, ancho, alto, pasadas, dx12, avance);
    }
    SalidaCalculo calculo(std::size_t repeticion, std::size_t repeticiones, double inicio, double tramo,
                          const AvisoFase& avisar) override {
        return ejecutar_calculo(repeticion, repeticiones, inicio, tramo, e_->parar, avisar);
    }

private:
    double s(double segundos) const { return segundos * t_.tiempo; }

    std::shared_ptr<Estado> e_;
    Tamanos t_;
    std::vector<std::uint64_t> ancho_, carga_;
    ram::Cadena cadena_;
};

// Measures through `breve` while the benchmark's shortest runs are asked for, which is looked up
// at each phase.
class FasesLab final : public Fases {
public:
    FasesLab(std::shared_ptr<Medidor> m, std::shared_ptr<Medidor> breve) : m_(std::move(m)), breve_(std::move(breve)) {}
    bool construida(Fase) const override { return true; }
    void correr(Fase f, Contexto& c) override {
        Medidor& m = ejecucion_breve() ? *breve_ : *m_;
        switch (f) {
            case Fase::cpu: return fase_cpu(c, m);
            case Fase::ram: return fase_ram(c, m);
            case Fase::gpu: return fase_gpu(c, m);
            case Fase::dx12: return fase_dx12(c, m);
        }
    }

private:
    std::shared_ptr<Medidor> m_, breve_;
};

}  // namespace

std::shared_ptr<Medidor> medidor_real(std::shared_ptr<Estado> estado) {
    return std::make_shared<MedidorReal>(std::move(estado), Tamanos{});
}

std::shared_ptr<Fases> fases_con(std::shared_ptr<Medidor> m) { return std::make_shared<FasesLab>(m, m); }

std::shared_ptr<Fases> fases_del_lab(std::shared_ptr<Estado> estado) {
    return std::make_shared<FasesLab>(medidor_real(estado), std::make_shared<MedidorReal>(estado, kBreve));
}

}  // namespace bench::lab
