#include "bench/lab/rutinas.hpp"

#include <immintrin.h>

#include <barrier>
#include <bit>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>

#include "bench/estado.hpp"
#include "bench/lab.hpp"
#include "bench/ram.hpp"

namespace bench::lab {

namespace {

constexpr const char* kCargasLab[] = {"comprimir", "resumenes", "fisica", "logica", "juego"};

constexpr int kIntercambios = 2000;
constexpr auto kVentanaLatencia = std::chrono::milliseconds(15);
// One exchange that waits this long means the partner is gone: a preempted partner on a loaded
// machine answers within a few time slices.
constexpr auto kSinRespuesta = std::chrono::seconds(1);
// How many pauses a waiting side spins between looks at the clock and the stop flags, so the
// looks cost nothing next to an exchange.
constexpr std::uint32_t kVueltasEntreMiradas = 4096;

// The measuring side of the latency test, pinned and past the barrier: the best whole batch, else
// the part of one the window held, 0 only when cancelled or the partner fell.
double medir_latencia(const Estado& b, std::atomic<std::uint64_t>& contador, const std::atomic<bool>& caido) {
    using Reloj = std::chrono::steady_clock;
    const auto limite = Reloj::now() + kVentanaLatencia;
    std::optional<double> mejor;
    std::uint64_t impar = 1;
    if (b.parar.load(std::memory_order_relaxed)) return 0;
    // At least one exchange is always made: on a loaded machine this thread may get its core back
    // only after the whole window has gone, and a pair measured as 0 reads as no pair at all.
    do {
        const auto inicio = Reloj::now();
        int hechos = 0;
        for (; hechos < kIntercambios; ++hechos, impar += 2) {
            // The window bounds a batch too: with the partner preempted each exchange costs a
            // time slice, and whole batches of them made a loaded machine's lab last many minutes.
            const auto desde = Reloj::now();
            if (desde >= limite && (hechos > 0 || mejor)) break;
            contador.store(impar, std::memory_order_release);
            for (std::uint32_t vueltas = 1; contador.load(std::memory_order_acquire) != impar + 1; ++vueltas) {
                _mm_pause();
                if (vueltas % kVueltasEntreMiradas != 0) continue;
                if (caido.load(std::memory_order_relaxed) || b.parar.load(std::memory_order_relaxed))
                    return mejor.value_or(0);
                if (Reloj::now() - desde > kSinRespuesta) throw std::runtime_error("el otro núcleo no contesta");
            }
        }
        // A batch cut short counts only when no whole one was done: the figure of a busy machine,
        // not none.
        if (hechos == 0 || (hechos < kIntercambios && mejor)) break;
        const double ns = std::chrono::duration<double, std::nano>(Reloj::now() - inicio).count() / hechos * 0.5;
        if (!mejor || ns < *mejor) mejor = ns;
    } while (Reloj::now() < limite && !b.parar.load(std::memory_order_relaxed));
    return mejor.value_or(0);
}

}  // namespace

// ---- result building

Dato dato(std::string id, const std::vector<double>& medidas, std::string unidad, bool menos_mejor) {
    Dato d;
    const double m = mediana(medidas);
    d.id = std::move(id);
    d.valor = std::round(m * 100) / 100;
    // Comparisons leave a NaN out of both ends.
    double mayor = 0, menor = std::numeric_limits<double>::max();
    for (double v : medidas) {
        if (v > mayor) mayor = v;
        if (v < menor) menor = v;
    }
    if (medidas.size() > 1 && m > 0) d.ruido = std::round(static_cast<float>((mayor - menor) / m * 100) * 10) / 10;
    d.unidad = std::move(unidad);
    d.menos_mejor = menos_mejor;
    return d;
}

Aviso aviso(std::string id) {
    Aviso a;
    a.id = std::move(id);
    return a;
}

std::pair<bool, double> buscar_dato(const std::vector<Dato>& datos, std::string_view id) {
    for (const auto& d : datos)
        if (d.id == id) return {d.valor > 0, d.valor};
    return {false, 0};
}

std::vector<std::pair<bool, double>> valores_por_carga(const std::vector<std::uint8_t>& cargas, std::string_view sufijo,
                                                       const std::vector<Dato>& datos) {
    std::vector<std::pair<bool, double>> r;
    for (auto c : cargas) {
        if (c >= std::size(kCargasLab)) {
            r.emplace_back(false, 0);
            continue;
        }
        r.push_back(buscar_dato(datos, "cpu." + std::string(kCargasLab[c]) + "." + std::string(sufijo)));
    }
    return r;
}

std::vector<double> media_geometrica(const std::vector<std::vector<double>>& filas, std::size_t n, std::size_t primera,
                                     std::size_t fin) {
    std::vector<double> r;
    for (std::size_t c = primera; c < fin; ++c) {
        double suma = 0;
        bool cero = n == 0;
        // A missing row or column is counted as a value of 0 rather than read out of bounds.
        for (std::size_t f = 0; f < n && !cero; ++f) {
            const double v = f < filas.size() && c < filas[f].size() ? filas[f][c] : 0;
            if (!(v > 0)) cero = true;
            else suma += std::log(v);
        }
        r.push_back(cero ? 0 : std::exp(suma / static_cast<double>(n)));
    }
    return r;
}

// ---- pinning steps

void fijar_hilo(const std::optional<Afinidad>& afinidad) {
    if (afinidad) estres::fijar(*afinidad);
}

void fijar_hilo_doble(const std::optional<Afinidad>& primera, const std::optional<Afinidad>& segunda) {
    fijar_hilo(primera ? primera : segunda);
}

void fijar_hilo_en(std::uint16_t grupo, std::uint64_t mascara) { estres::fijar({grupo, mascara}); }

void fijar_primer_logico(std::uint16_t grupo, std::uint64_t mascara) {
    if (const std::uint64_t primero = mascara & (~mascara + 1)) estres::fijar({grupo, primero});
}

// ---- measurements

std::vector<TrioRam> medir_ram_por_grupo(const Estado& b, std::span<std::uint64_t> bufer, std::uint64_t mascara,
                                         const Accion& fijar, std::size_t repeticiones, double segundos) {
    const auto hilos = static_cast<std::size_t>(std::max(std::popcount(mascara), 1));
    std::vector<TrioRam> r;
    for (std::size_t i = 0; i < repeticiones; ++i)
        r.push_back({b.medir_ram(bufer, ram::Modo::leer, hilos, segundos, fijar),
                     b.medir_ram(bufer, ram::Modo::escribir, hilos, segundos, fijar),
                     b.medir_ram(bufer, ram::Modo::copiar, hilos, segundos, fijar)});
    return r;
}

std::vector<double> lecturas_ram(const std::vector<TrioRam>& t) {
    std::vector<double> r;
    for (const auto& x : t) r.push_back(x[0]);
    return r;
}

std::vector<double> escrituras_ram(const std::vector<TrioRam>& t) {
    std::vector<double> r;
    for (const auto& x : t) r.push_back(x[1]);
    return r;
}

std::vector<double> copias_ram(const std::vector<TrioRam>& t) {
    std::vector<double> r;
    for (const auto& x : t) r.push_back(x[2]);
    return r;
}

double cronometrar_en(const Estado& b, const std::optional<Afinidad>& grupo, std::span<const std::uint64_t> cadena,
                      double segundos) {
    fijar_hilo(grupo);
    return b.cronometrar(cadena, segundos);
}

double minimo_por_grupo(const Estado& b, const std::vector<std::optional<Afinidad>>& grupos,
                        std::span<const std::uint64_t> cadena, double segundos) {
    double menor = std::numeric_limits<double>::max();
    // One thread at a time, so only one measurement competes for the memory.
    for (const auto& g : grupos)
        en_hilos(1, [&](std::size_t) { menor = std::min(menor, cronometrar_en(b, g, cadena, segundos)); });
    return menor;
}

double latencia_entre_nucleos(const Estado& b, const Afinidad& a, const Afinidad& otro, const Rebote& rebote) {
    std::atomic<std::uint64_t> contador{0};
    std::atomic<bool> fin{false}, caido{false};
    std::barrier<> barrera(2);
    std::exception_ptr fallo_otro, fallo;
    double r = 0;
    {
        std::jthread companero([&] {
            bool en_barrera = false;
            try {
                fijar_primer_logico(otro.grupo, otro.mascara);
                en_barrera = true;
                barrera.arrive_and_wait();
                rebote(contador, fin);
            } catch (...) {
                fallo_otro = std::current_exception();
                caido.store(true);
                if (!en_barrera) barrera.arrive_and_drop();
            }
        });
        // The measuring side has a thread of its own too: pinning the caller would leave it, and
        // every thread it starts later, on one core (the memory tests, a peer run beside the lab).
        std::jthread medidor([&] {
            try {
                fijar_primer_logico(a.grupo, a.mascara);
                barrera.arrive_and_wait();
                if (!caido.load()) r = medir_latencia(b, contador, caido);
            } catch (...) {
                fallo = std::current_exception();
            }
            // On every way out: the partner spins until it sees this, and the joins below wait for it.
            fin.store(true);
        });
    }
    if (fallo_otro) std::rethrow_exception(fallo_otro);
    if (fallo) std::rethrow_exception(fallo);
    return r;
}

double latencia_entre_nucleos(const Estado& b, const Afinidad& a, const Afinidad& otro) {
    return latencia_entre_nucleos(b, a, otro, rebotar);
}

// ---- progress

std::function<void(double)> avance_fase(std::string fase, double inicio, double tramo, Avisar avisar) {
    return [fase = std::move(fase), inicio, tramo, avisar = std::move(avisar)](double x) {
        avisar(fase, inicio + x * tramo);
    };
}

// ---- summaries of the sampler's list

std::vector<float> muestras_fase(const std::vector<MuestraLab>& lista, std::uint8_t fase, std::size_t limite) {
    std::vector<float> r;
    for (const auto& m : lista) {
        if (m.fase != fase) continue;
        const auto& l = m.lectura;
        const std::optional<float> v = limite == 0 ? l.ppt_pct : limite == 1 ? l.tdc_pct : limite == 2 ? l.edc_pct
                                                                                                    : std::nullopt;
        if (v) r.push_back(*v);
    }
    return r;
}

std::vector<LecturaCpu> lecturas_de_fase(const std::vector<MuestraLab>& lista) {
    std::vector<LecturaCpu> r;
    for (const auto& m : lista)
        if (m.fase == 3) r.push_back(m.lectura);
    return r;
}

std::optional<float> ram_temp_max(const std::vector<LecturaCpu>& lecturas) {
    std::optional<float> r;
    for (const auto& l : lecturas)
        if (l.ram_temp && (!r || *l.ram_temp > *r)) r = l.ram_temp;
    return r;
}

// ---- the latency matrix

std::vector<double> latencias_fila(const MatrizLatencias& m, std::size_t fila) {
    std::vector<double> r;
    if (fila >= m.size()) return r;
    for (float v : m[fila])
        if (v > 0) r.push_back(v);
    return r;
}

std::vector<double> latencias_mismo_grupo(const MatrizLatencias& m, std::size_t fila,
                                          const std::vector<NucleoFisico>& nucleos, const std::vector<Afinidad>& dominios) {
    auto dominio_de = [&](std::size_t n) -> std::optional<std::size_t> {
        if (n >= nucleos.size()) return std::nullopt;
        for (std::size_t i = 0; i < dominios.size(); ++i)
            if (dominios[i].grupo == nucleos[n].grupo && (dominios[i].mascara & nucleos[n].mascara) != 0) return i;
        return std::nullopt;
    };
    std::vector<double> r;
    const auto propio = dominio_de(fila);
    if (!propio || fila >= m.size()) return r;
    for (std::size_t j = 0; j < m[fila].size(); ++j)
        if (m[fila][j] > 0 && dominio_de(j) == propio) r.push_back(m[fila][j]);
    return r;
}

// ---- text

std::string solo_alfanumericos(std::string_view texto) {
    std::string r;
    for (char c : texto)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) r += c;
    return r;
}

}  // namespace bench::lab
