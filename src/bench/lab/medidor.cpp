#include <limits>
#include <span>

#include "bench/estado.hpp"
#include "bench/lab/fases.hpp"
#include "bench/sinteticos.hpp"

namespace bench::lab {

namespace {

constexpr std::size_t kBuferAnchoMib = 1024;
constexpr std::size_t kBuferCargaMib = 512;

Accion fijar_en(const Sitio& sitio) {
    return [sitio] { fijar_hilo(sitio); };
}

class MedidorReal final : public Medidor {
public:
    explicit MedidorReal(std::shared_ptr<Estado> e) : e_(std::move(e)) {}

    Medida medir_codigo(std::uint8_t codigo, std::size_t hilos, double segundos, const Sitio& sitio) override {
        return e_->medir_prueba(codigo, hilos, segundos, fijar_en(sitio));
    }
    Medida medir_carga(std::uint64_t mb, std::size_t hilos, double segundos, const Sitio& sitio) override {
        return e_->medir_carga(static_cast<std::size_t>(mb), hilos, segundos, fijar_en(sitio));
    }
    Medida medir_simd(std::size_t hilos, double segundos, const Sitio& sitio) override {
        return e_->medir_simd(hilos, segundos, fijar_en(sitio));
    }
    std::optional<double> medir_reloj(std::uint32_t ms, const Sitio& sitio) override {
        const auto l = e_->medir_reloj(ms, fijar_en(sitio));
        if (!l.valida) return std::nullopt;
        return l.mhz;
    }
    double latencia_entre(const Afinidad& a, const Afinidad& b) override { return latencia_entre_nucleos(*e_, a, b); }
    std::uint64_t tamano_juego_cache() override { return lab::tamano_juego_cache(); }

    void reservar(Bufer b) override {
        if (b == Bufer::ancho) ancho_ = ram::reservar_bufer(kBuferAnchoMib);
        if (b == Bufer::carga) carga_ = ram::reservar_bufer(kBuferCargaMib);
    }
    void soltar(Bufer b) override {
        // Swapped with an empty vector, so the memory really goes back before the next step.
        if (b == Bufer::ancho) std::vector<std::uint64_t>().swap(ancho_);
        if (b == Bufer::carga) std::vector<std::uint64_t>().swap(carga_);
        if (b == Bufer::cadena) std::vector<std::uint64_t>().swap(cadena_);
    }
    double medir_ram(ram::Modo modo, std::size_t hilos, double segundos) override {
        return e_->medir_ram(ancho_, modo, hilos, segundos, {});
    }
    std::vector<TrioRam> medir_ram_grupo(const Afinidad& grupo, std::size_t repeticiones) override {
        return medir_ram_por_grupo(*e_, ancho_, grupo.mascara, fijar_en(grupo), repeticiones);
    }
    void preparar_cadena(std::uint64_t kib) override {
        std::vector<std::uint64_t>().swap(cadena_);
        cadena_ = ram::cadena_aleatoria(static_cast<std::size_t>(kib) * 1024);
    }
    double latencia_minima(const std::vector<Sitio>& sitios, double segundos) override {
        return minimo_por_grupo(*e_, sitios, cadena_, segundos);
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
                ns = ram::latencia_tras_pausa(cadena_, segundos, e_->parar);
                return;
            }
            fijar_hilo(carga);
            ram::leer_en_bucle(e_->parar, fin, partes[i - 1]);
        });
        return ns;
    }

    pcie::Resultado escena(std::uint32_t ancho, std::uint32_t alto, std::uint64_t pasadas, bool dx12,
                           const std::function<void(float)>& avance) override {
        return pcie::medir(*e_, ancho, alto, pasadas, dx12, avance);
    }
    SalidaCalculo calculo(std::size_t repeticion, std::size_t repeticiones, double inicio, double tramo,
                          const AvisoFase& avisar) override {
        return ejecutar_calculo(repeticion, repeticiones, inicio, tramo, e_->parar, avisar);
    }

private:
    std::shared_ptr<Estado> e_;
    std::vector<std::uint64_t> ancho_, carga_, cadena_;
};

class FasesLab final : public Fases {
public:
    explicit FasesLab(std::shared_ptr<Medidor> m) : m_(std::move(m)) {}
    bool construida(Fase) const override { return true; }
    void correr(Fase f, Contexto& c) override {
        switch (f) {
            case Fase::cpu: return fase_cpu(c, *m_);
            case Fase::ram: return fase_ram(c, *m_);
            case Fase::gpu: return fase_gpu(c, *m_);
            case Fase::dx12: return fase_dx12(c, *m_);
        }
    }

private:
    std::shared_ptr<Medidor> m_;
};

}  // namespace

std::shared_ptr<Medidor> medidor_real(std::shared_ptr<Estado> estado) {
    return std::make_shared<MedidorReal>(std::move(estado));
}

std::shared_ptr<Fases> fases_con(std::shared_ptr<Medidor> m) { return std::make_shared<FasesLab>(std::move(m)); }

std::shared_ptr<Fases> fases_del_lab(std::shared_ptr<Estado> estado) { return fases_con(medidor_real(std::move(estado))); }

}  // namespace bench::lab
