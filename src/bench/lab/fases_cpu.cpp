/*
 * Measures the processor for a lab run and writes the figures into the run's record. One object
 * goes through the steps in a fixed order: complete repetitions of the one-thread and all-thread
 * tests, then thread scaling, each core alone, core-to-core latency, and last a summary of the
 * sensor samples taken meanwhile. Rates become points against a fixed reference per workload, and
 * several stored figures are geometric means of those points. The stop flag is looked at between
 * steps: a stop caused by heat keeps what was completed and still gets the summary, while any
 * other stop ends the phase early. The sampling phase number, shared through the context, tells
 * the summary which samples belong to all-thread load.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "bench/estado.hpp"
#include "bench/lab/fases.hpp"

namespace bench::lab {

namespace {

struct Carga {
    const char* nombre;
    double referencia;
};
// The position in this table is the workload code given to `medir_codigo`, so the order is fixed:
// `kJuego` and `kCargasNucleo` index into it, and the names become part of the stored ids, such as
// "cpu.fisica.1".
constexpr std::array<Carga, 5> kCargasCpu = {{{"comprimir", 4809.6},
                                           {"resumenes", 5817.4},
                                           {"fisica", 9314.0},
                                           {"logica", 2985.4},
                                           {"juego", 9732.5}}};
// The same figure as the `juego` entry, which puts the cache-sized game and the plain one on one
// scale, so their points can be compared directly.
constexpr double kReferenciaJuegoCache = 9732.5;
constexpr std::uint8_t kJuego = 4;
// The workloads each core runs alone: comprimir, fisica, logica.
constexpr std::array<std::uint8_t, 3> kCargasNucleo = {0, 2, 3};
// From this many cores on only the pairs with core 0 are measured: all pairs would take too long.
constexpr std::size_t kNucleosTodosLosPares = 25;

// A rate equal to the reference gives 1000 points; for `fisica`, 18628 against 9314 gives 2000.
double puntos(double tasa, double referencia) { return 1000.0 * tasa / referencia; }

// `escala` 10 keeps one decimal: 12.34 becomes 123.4, rounds to 123 and returns 12.3.
double redondear(double v, double escala) { return std::round(v * escala) / escala; }

// The geometric mean of the values, 0 when one is 0 or below.
double media_geo(const std::vector<double>& v) {
    // The shared helper works on a table, so each value becomes a row with a single column and the
    // one mean that comes back is taken. 1000 and 4000 give 2000.
    std::vector<std::vector<double>> filas;
    for (double x : v) filas.push_back({x});
    return media_geometrica(filas, filas.size(), 0, 1).front();
}

// What one completed repetition of the one- and all-thread tests measured.
struct Repeticion {
    // Indexed like `kCargasCpu` and already in points; the vector figures stay in GFLOPS.
    // `relojes` can hold fewer entries than there are placement groups, since an unreadable clock
    // adds none.
    std::array<double, 5> uno{}, todos{};
    double vectorial_1 = 0, vectorial_n = 0;
    double cache_1 = 0, cache_n = 0;
    std::vector<double> relojes;
};

class Procesador {
public:
    // `pc_` is the processor's share of the whole run's progress: weights of 30 out of 100 give
    // 0.3. The cast comes before the division so that it is not done in integers.
    Procesador(Contexto& c, Medidor& m)
        : c_(c), m_(m), pc_(static_cast<double>(c.pesos.cpu) / c.pesos.total), hilos_(static_cast<std::size_t>(c.entorno.hilos)) {}

    void correr() {
        c_.muestreo->fase.store(1);
        c_.avisar("lab_cpu", 0);
        // The rate of this first run is dropped and only its errors count; it puts three seconds
        // of load on all threads before the first repetition is measured.
        contar(m_.medir_codigo(0, hilos_, 3.0, std::nullopt));
        const std::uint64_t tamano = m_.tamano_juego_cache();
        std::vector<Repeticion> hechas;
        // A repetition that was cut short comes back empty and is dropped whole, so every stored
        // list has one value per completed repetition.
        for (std::uint32_t k = 0; k < c_.opciones.repeticiones && !parada(); ++k) {
            auto r = repeticion(tamano);
            if (!r) break;
            hechas.push_back(std::move(*r));
        }
        // After a heat stop `cancelada` is false, so the completed repetitions are still stored,
        // the three later tests are skipped and the summary runs.
        if (cancelada()) return;
        resultados(hechas, tamano);
        // Leaves phase 1 before the scaling test, whose runs on few threads would otherwise lower
        // the all-thread clock average.
        c_.muestreo->fase.store(2);
        if (!parada()) escala();
        if (!parada()) nucleos();
        if (!parada()) latencias();
        if (cancelada()) return;
        resumen_muestras();
    }

private:
    bool parada() const { return c_.estado->parar.load(); }
    bool cancelada() const { return parada() && !c_.muestreo->calor.load(); }
    void contar(const Medida& m) { c_.errores_cpu += m.fallos; }

    // The best score of `veces` runs.
    template <class F>
    double mejor_de(int veces, F medir) {
        // With `veces` 1, a rate of 0 leads to a second and at most a third run, ending at the
        // first rate above 0; with `veces` 3 there are at most five. Errors of every run are
        // counted, including those that did not give the best score.
        double mejor = 0;
        // A window that got no unit done (the core was taken by another program all along) measured
        // nothing, not a core worth 0: it is tried twice more before 0 stands.
        for (int i = 0; i < veces || (mejor <= 0 && i < veces + 2); ++i) {
            const Medida r = medir();
            contar(r);
            mejor = std::max(mejor, r.tasa);
        }
        return mejor;
    }

    // One repetition makes 7 passes over the groups (five workloads, vector, cached game) and 7
    // all-thread steps, hence (groups + 1) * 7: 3 repetitions with 2 groups are 63 steps. They
    // fill the first 0.6 of the processor's share; adding a test to `repeticion` means changing
    // the 7.
    void paso() {
        ++pasos_;
        const double total = static_cast<double>(c_.opciones.repeticiones) * (c_.grupos.size() + 1) * 7;
        c_.avisar("lab_cpu", static_cast<double>(pasos_) * 0.6 * pc_ / total);
    }

    // The best over the placement groups, one step each.
    template <class F>
    double por_grupos(F medir) {
        // It goes through all the groups even after a stop, so callers check the flag before they
        // keep the result. On a processor with unequal groups the fastest one sets the score.
        double mejor = 0;
        for (const auto& g : c_.grupos) {
            mejor = std::max(mejor, medir(g));
            paso();
        }
        return mejor;
    }

    // Nothing when the stop flag cut it short.
    std::optional<Repeticion> repeticion(std::uint64_t tamano) {
        Repeticion r;
        // Phase 2 marks one-thread work, so these samples stay out of the all-thread clock and
        // power figures.
        c_.muestreo->fase.store(2);
        for (std::uint8_t w = 0; w < kCargasCpu.size(); ++w) {
            const double mejor = por_grupos([&](const Sitio& g) {
                if (w == kJuego) return mejor_de(3, [&] { return m_.medir_codigo(w, 1, 0.6, g); });
                return mejor_de(1, [&] { return m_.medir_codigo(w, 1, 2.0, g); });
            });
            r.uno[w] = puntos(mejor, kCargasCpu[w].referencia);
            if (parada()) return std::nullopt;
        }
        r.vectorial_1 = por_grupos([&](const Sitio& g) {
            const double gflops = mejor_de(1, [&] { return m_.medir_simd(1, 1.0, g); });
            // Read on the same group straight after its vector run, while the core has just been
            // under load.
            if (auto mhz = m_.medir_reloj(60, g)) r.relojes.push_back(*mhz);
            return gflops;
        });
        if (parada()) return std::nullopt;
        r.cache_1 = puntos(por_grupos([&](const Sitio& g) {
                               return mejor_de(3, [&] { return m_.medir_carga(tamano, 1, 0.6, g); });
                           }),
                           kReferenciaJuegoCache);
        if (parada()) return std::nullopt;
        // From here all threads are loaded. The flag is not checked between these tests; the check
        // at the end discards the repetition if any of them was cut.
        c_.muestreo->fase.store(1);
        for (std::uint8_t w = 0; w < kCargasCpu.size(); ++w) {
            r.todos[w] = puntos(mejor_de(3, [&] { return m_.medir_codigo(w, hilos_, 0.4, std::nullopt); }),
                                kCargasCpu[w].referencia);
            paso();
        }
        r.vectorial_n = mejor_de(3, [&] { return m_.medir_simd(hilos_, 0.4, std::nullopt); });
        paso();
        r.cache_n =
            puntos(mejor_de(3, [&] { return m_.medir_carga(tamano, hilos_, 0.4, std::nullopt); }), kReferenciaJuegoCache);
        paso();
        if (parada()) return std::nullopt;
        return r;
    }

    void resultados(const std::vector<Repeticion>& hechas, std::uint64_t tamano) {
        auto& datos = c_.lab.datos;
        auto lista = [&](auto valor) {
            std::vector<double> v;
            for (const auto& r : hechas) v.push_back(valor(r));
            return v;
        };
        auto anotar = [&](std::string id, const std::vector<double>& v, const char* unidad) {
            // A heat stop in the first repetition leaves nothing to give a value.
            if (!v.empty()) datos.push_back(dato(std::move(id), v, unidad, false));
        };
        for (std::size_t w = 0; w < kCargasCpu.size(); ++w) {
            const std::string base = std::string("cpu.") + kCargasCpu[w].nombre;
            anotar(base + ".1", lista([w](const Repeticion& r) { return r.uno[w]; }), "pts");
            anotar(base + ".n", lista([w](const Repeticion& r) { return r.todos[w]; }), "pts");
        }
        anotar("cpu.vectorial.1", lista([](const Repeticion& r) { return r.vectorial_1; }), "GFLOPS");
        anotar("cpu.vectorial.n", lista([](const Repeticion& r) { return r.vectorial_n; }), "GFLOPS");
        anotar("cpu.juego_cache.1", lista([](const Repeticion& r) { return r.cache_1; }), "pts");
        anotar("cpu.juego_cache.n", lista([](const Repeticion& r) { return r.cache_n; }), "pts");
        c_.lab.ajustes.emplace_back("Juego en caché", fmt::format("{} MB", tamano));
        // The mean is taken inside each repetition, over the five workloads only; the vector and
        // cached-game results have their own entries and do not weigh here.
        anotar("cpu.un_nucleo", lista([](const Repeticion& r) { return media_geo({r.uno.begin(), r.uno.end()}); }),
               "pts");
        anotar("cpu.todos", lista([](const Repeticion& r) { return media_geo({r.todos.begin(), r.todos.end()}); }),
               "pts");
        // A single value for the run: the highest clock over all repetitions and groups. It stays
        // absent if no reading succeeded.
        std::optional<double> reloj;
        for (const auto& r : hechas)
            for (double mhz : r.relojes) reloj = std::max(reloj.value_or(mhz), mhz);
        if (reloj) datos.push_back(dato("cpu.mhz_1", {*reloj}, "MHz", false));
    }

    void escala() {
        const auto cuentas = cuentas_hilos(c_.entorno.hilos);
        for (std::size_t i = 0; i < cuentas.size(); ++i) {
            c_.avisar("lab_escala", (0.6 + 0.15 * static_cast<double>(i) / static_cast<double>(cuentas.size())) * pc_);
            std::vector<double> p;
            for (std::uint8_t w = 0; w < kCargasCpu.size(); ++w)
                p.push_back(puntos(mejor_de(1, [&] { return m_.medir_codigo(w, cuentas[i], 0.4, std::nullopt); }),
                                   kCargasCpu[w].referencia));
            // Checked before storing, so a point measured while stopping is left out and the
            // earlier ones remain.
            if (parada()) return;
            c_.lab.escalado.emplace_back(static_cast<std::uint32_t>(cuentas[i]),
                                         static_cast<float>(redondear(media_geo(p), 10)));
        }
    }

    void nucleos() {
        const auto& nucleos = c_.nucleos;
        for (std::size_t i = 0; i < nucleos.size(); ++i) {
            c_.avisar("lab_nucleos",
                      (0.75 + 0.15 * static_cast<double>(i) / static_cast<double>(nucleos.size())) * pc_);
            const auto& n = nucleos[i];
            // Keeps only the lowest set bit of the core's mask, so the test runs on one logical
            // processor: 1100 in binary gives 0100.
            const Sitio primero = Afinidad{n.grupo, n.mascara & (~n.mascara + 1)};
            std::vector<double> p;
            for (std::uint8_t w : kCargasNucleo)
                p.push_back(puntos(mejor_de(1, [&] { return m_.medir_codigo(w, 1, 0.3, primero); }),
                                   kCargasCpu[w].referencia));
            std::optional<std::uint32_t> mhz;
            // Clamped before the cast because converting a double outside the 32-bit range is
            // undefined.
            if (auto r = m_.medir_reloj(50, primero))
                mhz = static_cast<std::uint32_t>(std::clamp(std::round(*r), 0.0, 4294967295.0));
            if (parada()) return;
            c_.lab.nucleos.push_back(NucleoLab{static_cast<std::uint32_t>(i), n.clase,
                                               static_cast<float>(redondear(media_geo(p), 10)), mhz});
        }
    }

    void latencias() {
        const auto& nucleos = c_.nucleos;
        const std::size_t n = nucleos.size();
        // Pairs that are not measured, and the diagonal, stay at 0. 8 cores give 28 pairs and 24
        // give 276, but 32 give only the 31 pairs with core 0.
        MatrizLatencias matriz(n, std::vector<float>(n, 0.0f));
        std::vector<std::pair<std::size_t, std::size_t>> pares;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (n < kNucleosTodosLosPares || i == 0) pares.emplace_back(i, j);
        const double total = static_cast<double>(std::max<std::size_t>(pares.size(), 1));
        for (std::size_t k = 0; k < pares.size(); ++k) {
            if (k % 4 == 0) c_.avisar("lab_latencia", (0.9 + 0.1 * static_cast<double>(k) / total) * pc_);
            const auto [i, j] = pares[k];
            const double ns = m_.latencia_entre({nucleos[i].grupo, nucleos[i].mascara},
                                                {nucleos[j].grupo, nucleos[j].mascara});
            matriz[i][j] = matriz[j][i] = static_cast<float>(redondear(ns, 10));
            // Leaves the loop, not the method: the figures gathered so far are still averaged and
            // the matrix stored.
            if (parada()) break;
        }
        std::vector<double> todas, mismo;
        for (std::size_t i = 0; i < n; ++i) {
            const auto fila = latencias_fila(matriz, i);
            todas.insert(todas.end(), fila.begin(), fila.end());
            const auto dominio = latencias_mismo_grupo(matriz, i, nucleos, c_.dominios);
            mismo.insert(mismo.end(), dominio.begin(), dominio.end());
        }
        if (n >= 2 && !todas.empty()) {
            auto media = [](const std::vector<double>& v) {
                double s = 0;
                for (double x : v) s += x;
                return s / static_cast<double>(v.size());
            };
            c_.lab.datos.push_back(dato("cpu.entre_nucleos", {media(todas)}, "ns", true));
            c_.lab.datos.push_back(
                dato("cpu.entre_nucleos_max", {*std::max_element(todas.begin(), todas.end())}, "ns", true));
            // Without level-3 domains there is no same-domain mean, and a stored value cannot be
            // missing: the entry is left out.
            if (!mismo.empty()) c_.lab.datos.push_back(dato("cpu.entre_nucleos_ccd", {media(mismo)}, "ns", true));
        }
        c_.lab.entre_nucleos = std::move(matriz);
    }

    void resumen_muestras() {
        // Copied in one statement, so the lock is released before the samples are gone through.
        const std::vector<MuestraLab> lista = *c_.muestreo->lista.bloquear();
        std::vector<double> mhz;
        std::optional<float> vcore, temp, vrm, vatios;
        auto mayor = [](std::optional<float>& a, const std::optional<float>& v) {
            if (v && (!a || *v > *a)) a = v;
        };
        for (const auto& m : lista) {
            const auto& l = m.lectura;
            mayor(vcore, l.vcore);
            mayor(temp, l.temp);
            mayor(vrm, l.vrm_temp);
            // Voltage and temperatures are maxima over every phase; clock and power count only
            // under all-thread load.
            if (m.fase != 1) continue;
            if (l.mhz_media) mhz.push_back(*l.mhz_media);
            mayor(vatios, l.vatios);
        }
        auto& a = c_.lab.ajustes;
        if (!mhz.empty()) {
            double s = 0;
            for (double x : mhz) s += x;
            a.emplace_back("MHz todos", fmt::format("{} MHz", static_cast<float>(s / static_cast<double>(mhz.size()))));
        }
        if (vcore) a.emplace_back("Vcore máx.", fmt::format("{:.3f} V", *vcore));
        if (temp) a.emplace_back("Temp. máx.", fmt::format("{} °C", *temp));
        if (vrm) a.emplace_back("Temp. VRM máx.", fmt::format("{} °C", *vrm));
        if (vatios) a.emplace_back("Consumo máx.", fmt::format("{} W", *vatios));
        constexpr std::array<const char*, 3> kLimites = {"PPT usado", "TDC usado", "EDC usado"};
        for (std::size_t i = 0; i < kLimites.size(); ++i) {
            const auto v = muestras_fase(lista, 1, i);
            if (!v.empty()) a.emplace_back(kLimites[i], fmt::format("{} %", *std::max_element(v.begin(), v.end())));
        }
        const auto [hay, todos] = buscar_dato(c_.lab.datos, "cpu.todos");
        if (vatios && *vatios > 1.0f && hay)
            c_.lab.datos.push_back(dato("cpu.pts_vatio", {todos / static_cast<double>(*vatios)}, "pts/W", false));
    }

    Contexto& c_;
    Medidor& m_;
    double pc_;
    std::size_t hilos_;
    std::uint64_t pasos_ = 0;
};

}  // namespace

// A code outside the table gives 0 instead of reading past its end, so a caller that divides by it
// must check.
double referencia_carga(std::uint8_t codigo) { return codigo < kCargasCpu.size() ? kCargasCpu[codigo].referencia : 0; }

// 12 gives 1, 2, 4, 8, 12, and 16 gives 1, 2, 4, 8, 16: the loop stops below `hilos`, so the last
// count is never repeated. 0 and 1 come back as the only entry.
std::vector<std::uint64_t> cuentas_hilos(std::uint64_t hilos) {
    if (hilos < 2) return {hilos};
    std::vector<std::uint64_t> r;
    for (std::uint64_t k = 1; k < hilos; k *= 2) r.push_back(k);
    r.push_back(hilos);
    return r;
}

void fase_cpu(Contexto& c, Medidor& m) { Procesador(c, m).correr(); }

}  // namespace bench::lab
