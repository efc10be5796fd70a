// The compute child's stress modes: the card's memory filled with a pattern and checked over and
// over, or the same arithmetic repeated and compared with its first result. Both report once a
// second and follow the load pattern.
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bench/comun.hpp"
#include "bench/gpu/calculo.hpp"
#include "bench/gpu/gpu.hpp"
#include "bench/gpu/opciones.hpp"
#include "nucleo/reloj.hpp"

namespace bench_gpu::calculo {

namespace {

using Segundos = std::chrono::duration<double>;

// The run's clock, pacing and reports.
class Marcha {
public:
    Marcha(const std::vector<std::string>& args)
        : inicio_(nucleo::reloj::monotono()), ultimo_(inicio_), carga_(leer_carga(args)) {
        const double s = opcion_numero(args, "--segundos=").value_or(0);
        duracion_ = s > 0 ? std::min(s, kSegundosMaximos) : 0;
    }
    double transcurrido() const { return Segundos(nucleo::reloj::monotono() - inicio_).count(); }
    // Waits until the load pattern lets work run; false once the duration has passed.
    bool esperar_turno() const {
        for (;;) {
            const double t = transcurrido();
            if (duracion_ > 0 && t >= duracion_) return false;
            if (toca_fotograma(carga_, t)) return true;
            nucleo::reloj::dormir(std::chrono::milliseconds(2));
        }
    }
    // True at most once a second.
    bool toca_informe() {
        const auto ahora = nucleo::reloj::monotono();
        if (ahora - ultimo_ < std::chrono::seconds(1)) return false;
        ultimo_ = ahora;
        return true;
    }
    std::string seg() const { return numero(transcurrido(), 1); }

private:
    nucleo::reloj::Mono::time_point inicio_, ultimo_;
    Carga carga_;
    double duracion_ = 0;
};

nucleo::Resultado<void> terminar(std::uint64_t errores) {
    imprimir_linea(fmt::format("{{\"fin_estres\":{{\"errores\":{}}}}}", errores));
    return nucleo::hecho();
}

nucleo::Resultado<void> memoria(Gpu& gpu, const Tamanos& dados, const Memorias& memorias, const std::vector<std::string>& args) {
    // The shortest runs take blocks of at most 16 MiB: on the software card a pass over a whole one
    // outlasts the load pattern's turns, which then no longer pace it.
    const Tamanos t = bench::ejecucion_breve() ? tamanos_de(std::min<std::uint64_t>(dados.bloque, 16ull << 20)) : dados;
    Marcha marcha(args);
    const auto objetivo = objetivo_vram(memorias.vram_mb, opcion_numero(args, "--vram="), t.bloque);
    const VkDeviceSize contadores = std::uint64_t{t.grupos} * 16;
    auto cuentas = gpu.bufer(contadores, Uso::dispositivo);
    auto lectura = gpu.bufer(contadores, Uso::lectura);
    if (!cuentas || !lectura) return nucleo::fallo("sin_vram");

    // Blocks until the target is reached or the card's memory runs out; the shortest runs hold two,
    // each pass still writing and checking block after block.
    const std::uint64_t cuantos =
        bench::ejecucion_breve() ? std::min<std::uint64_t>(bloques_para(objetivo, t.bloque), 2) : bloques_para(objetivo, t.bloque);
    std::vector<std::unique_ptr<Bufer>> bloques;
    while (bloques.size() < cuantos) {
        auto b = gpu.bufer(t.bloque, Uso::dispositivo);
        if (!b) break;
        gpu.ejecutar([&](Grabacion& g) { g.limpiar(*b, t.bloque); });
        bloques.push_back(std::move(b));
    }
    if (bloques.empty()) return nucleo::fallo("sin_vram");
    const double gb = static_cast<double>(bloques.size() * t.bloque) / double(1ull << 30);

    const auto n = static_cast<std::uint32_t>(t.bloque / 16);
    std::uint64_t errores = 0;
    for (std::uint32_t r = 0;; ++r) {
        if (!marcha.esperar_turno()) return terminar(errores);
        const std::uint32_t semilla = (r * 0x9E3779B9u) ^ 0x12345678u;
        std::vector<std::unique_ptr<Enlace>> escribir, comprobar;
        for (const auto& b : bloques) {
            escribir.push_back(gpu.enlazar(*cuentas, *b, n, semilla, t.hilos));
            comprobar.push_back(gpu.enlazar(*b, *cuentas, n, semilla, t.hilos));
        }
        const double pasada = gpu.ejecutar([&](Grabacion& g) {
                                      g.limpiar(*cuentas, contadores);
                                      for (const auto& e : escribir) g.despachar(Programa::patron, *e, t.grupos);
                                      for (const auto& e : comprobar) g.despachar(Programa::comprobar, *e, t.grupos);
                                      g.copiar(*cuentas, *lectura, contadores);
                                  }).count();
        errores += sumar_contadores(lectura->leer());
        if (marcha.toca_informe())
            imprimir_linea(fmt::format("{{\"estres\":{{\"seg\":{},\"errores\":{},\"gb\":{},\"gbs\":{}}}}}", marcha.seg(),
                                       errores, numero(gb, 2), medida(gb * 2 * 1.073741824 / std::max(pasada, 1e-6), 1)));
    }
}

nucleo::Resultado<void> aritmetica(Gpu& gpu, const std::vector<std::string>& args) {
    Marcha marcha(args);
    constexpr VkDeviceSize kSalida = 1 << 20;
    auto salida = gpu.bufer(kSalida, Uso::dispositivo);
    auto lectura = gpu.bufer(kSalida, Uso::lectura);
    auto nada = gpu.bufer(16, Uso::dispositivo);
    if (!salida || !lectura || !nada) return nucleo::fallo("sin_vram");
    auto enlace = gpu.enlazar(*nada, *salida, 65'536, 256, 0);

    const std::uint32_t grupos = grupos_aritmetica();
    const double flops = 8 * kFlopsGrupo * grupos;
    std::vector<std::uint8_t> referencia;
    std::uint64_t errores = 0;
    for (;;) {
        if (!marcha.esperar_turno()) return terminar(errores);
        const double pasada = gpu.ejecutar([&](Grabacion& g) {
                                      for (int i = 0; i < 8; ++i) g.despachar(Programa::flops_comprobar, *enlace, grupos);
                                      g.copiar(*salida, *lectura, kSalida);
                                  }).count();
        auto bytes = lectura->leer();
        // The first pass defines what every later one must give, bit for bit.
        if (referencia.empty()) {
            referencia = std::move(bytes);
        } else if (bytes.size() == referencia.size()) {
            for (std::size_t i = 0; i < bytes.size(); i += 16)
                if (std::memcmp(bytes.data() + i, referencia.data() + i, 16) != 0) ++errores;
        }
        if (marcha.toca_informe())
            imprimir_linea(fmt::format("{{\"estres\":{{\"seg\":{},\"errores\":{},\"tflops\":{}}}}}", marcha.seg(), errores,
                                       medida(flops / std::max(pasada, 1e-9) / 1e12, 2)));
    }
}

}  // namespace

nucleo::Resultado<void> estresar(Gpu& gpu, const Tamanos& t, const Memorias& memorias,
                                 const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a.rfind("--estres=", 0) != 0) continue;
        if (a == "--estres=vram") return memoria(gpu, t, memorias, args);
        break;
    }
    return aritmetica(gpu, args);
}

}  // namespace bench_gpu::calculo
