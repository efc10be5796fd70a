/*
 * Runs the processor, memory and graphics phases of the lab benchmark against a measuring double
 * that answers from tables, so each stored figure can be worked out by hand. A fixture builds a
 * context with made-up cores and cache domains; a phase asks the double for measurements, writes
 * its figures, settings and warnings to the context's lab record, and reports progress through a
 * callback that the fixture keeps. The double logs each request, which lets tests check counts,
 * order, times and pinning. Its hook runs just before a measurement and is how tests raise a heat
 * stop or a cancel at an exact point. Heat keeps what was already complete, while a cancel throws
 * the phase's figures away.
 */
#include "bench/lab/fases.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "bench/estado.hpp"
#include "bench/lab/puntos.hpp"
#include "hw/graficas.hpp"

namespace prueba_fases {

using bench::Aviso;
using bench::Dato;
using bench::Medida;
using bench::lab::Afinidad;
using bench::lab::Bufer;
using bench::lab::Contexto;
using bench::lab::NucleoFisico;
using bench::lab::Sitio;
namespace pcie = bench::pcie;

// The points each workload's reference score is worth.
constexpr double kReferencias[] = {4809.6, 5817.4, 9314.0, 2985.4, 9732.5};

// One measurement the phases asked for.
struct Llamada {
    // The kind of request; it decides what the number in a means.
    std::string que;  // "codigo", "carga", "simd", "reloj", "latencia", "ram", "ram_grupo", "cadena",
                      // "minima", "con_carga", "escena", "calculo", "reservar", "soltar"
    std::uint64_t a = 0;  // workload code, MB, KiB, mode, width
    std::size_t hilos = 0;
    double segundos = 0;
    // Empty when the measurement was not pinned to particular processors.
    Sitio sitio;
    std::optional<Afinidad> otra;  // the partner core, the load mask
    bool dx12 = false;
    Llamada(std::string q, std::uint64_t x = 0, std::size_t h = 0, double s = 0, Sitio si = std::nullopt,
            std::optional<Afinidad> o = std::nullopt, bool d = false)
        : que(std::move(q)), a(x), hilos(h), segundos(s), sitio(si), otra(o), dx12(d) {}
};

// Measurements from tables: every single-thread workload at its reference (1000 points), twice
// that on all threads, and whatever a test scripts for the graphics children.
class MedidorDoble final : public bench::lab::Medidor {
public:
    explicit MedidorDoble(bench::Estado& e) : estado(e) {}
    // Held by reference, so the state must outlive the double.
    bench::Estado& estado;
    std::vector<Llamada> llamadas;
    // Called before each measurement with its index among all of them.
    std::function<void(const Llamada&, std::size_t)> antes;
    // Receives the pinning, so a test can give one core another clock, or no reading at all.
    std::function<std::optional<double>(const Sitio&)> reloj = [](const Sitio&) { return 4500.0; };
    std::function<double(const Afinidad&, const Afinidad&)> latencia = [](const Afinidad&, const Afinidad&) {
        return 31.25;
    };
    // Looked up by width on each call, so repetitions of one resolution get the same answer.
    std::map<std::uint32_t, pcie::Resultado> escenas;        // by width, Direct3D 12 off
    std::map<std::uint32_t, pcie::Resultado> escenas_dx12;  // by width
    // Indexed by repetition: entry 0 answers the first compute pass.
    std::vector<bench::lab::SalidaCalculo> calculos;
    // Added to the result of each workload run, and to no other kind of measurement.
    std::uint64_t fallos_por_medida = 0;
    std::vector<double> minimas;  // the next answers of latencia_minima, then 80

    Medida medir_codigo(std::uint8_t codigo, std::size_t hilos, double segundos, const Sitio& sitio) override {
        anotar({"codigo", codigo, hilos, segundos, sitio});
        // One thread gives the reference itself, which scores 1000, and more threads give double,
        // 2000. For code 0 that is 4809.6 and 9619.2. The table has five entries, so codes run
        // from 0 to 4.
        return {fallos_por_medida, kReferencias[codigo] * (hilos == 1 ? 1.0 : 2.0)};
    }
    Medida medir_carga(std::uint64_t mb, std::size_t hilos, double segundos, const Sitio& sitio) override {
        anotar({"carga", mb, hilos, segundos, sitio});
        // The same reference as workload 4, so the cache-sized game also scores 1000 and 2000.
        return {0, 9732.5 * (hilos == 1 ? 1.0 : 2.0)};
    }
    Medida medir_simd(std::size_t hilos, double segundos, const Sitio& sitio) override {
        anotar({"simd", 0, hilos, segundos, sitio});
        // Stored as it comes, without a reference score: tests expect 800 itself on all threads.
        return {0, hilos == 1 ? 100.0 : 800.0};
    }
    std::optional<double> medir_reloj(std::uint32_t ms, const Sitio& sitio) override {
        anotar({"reloj", ms, 1, 0, sitio});
        return reloj(sitio);
    }
    double latencia_entre(const Afinidad& a, const Afinidad& b) override {
        anotar({"latencia", 0, 2, 0, a, b});
        // Logged before it is answered, so the pair count includes each pair that was asked for.
        return latencia(a, b);
    }
    std::uint64_t tamano_juego_cache() override { return 16; }
    // The buffer's enum value goes into the log, which lets a test check who is held and in what
    // order it is given back.
    void reservar(Bufer b) override { anotar({"reservar", static_cast<std::uint64_t>(b)}); }
    void soltar(Bufer b) override { anotar({"soltar", static_cast<std::uint64_t>(b)}); }
    double medir_ram(bench::ram::Modo modo, std::size_t hilos, double segundos) override {
        anotar({"ram", static_cast<std::uint64_t>(modo), hilos, segundos, std::nullopt});
        // Encodes both arguments in the answer: mode 0 on 8 threads gives 10.08 and on 2 threads
        // 10.02, so a figure shows which request it came from.
        return 10.0 * (static_cast<double>(modo) + 1) + static_cast<double>(hilos) / 100;
    }
    std::vector<bench::lab::TrioRam> medir_ram_grupo(const Afinidad& grupo, std::size_t repeticiones) override {
        anotar({"ram_grupo", repeticiones, 0, 0, grupo});
        // One equal trio for each repetition, unlike any whole-machine figure, so the group's
        // values cannot be confused with them.
        return std::vector<bench::lab::TrioRam>(repeticiones, {5, 6, 7});
    }
    void preparar_cadena(std::uint64_t kib) override { anotar({"cadena", kib}); }
    std::uint32_t pagina_cadena_kib() const override { return 2048; }
    double latencia_minima(const std::vector<Sitio>& sitios, double segundos) override {
        anotar({"minima", sitios.size(), 0, segundos});
        // Scripted answers are used up from the front, in call order; once they run out the steady
        // 80 follows, so a script for the first windows leaves the rest of the phase calm.
        if (!minimas.empty()) {
            const double v = minimas.front();
            minimas.erase(minimas.begin());
            return v;
        }
        return 80.0;
    }
    double latencia_con_carga(const Sitio& medida, const Afinidad& carga, std::size_t hilos, double segundos) override {
        anotar({"con_carga", 0, hilos, segundos, medida, carga});
        return 120.0;
    }
    pcie::Resultado escena(std::uint32_t ancho, std::uint32_t, std::uint64_t, bool dx12,
                           const std::function<void(float)>& avance) override {
        anotar({"escena", ancho, 0, 0, std::nullopt, std::nullopt, dx12});
        // One half-way report for each scene, so progress tests expect two lines per resolution:
        // its start and this one.
        avance(0.5f);
        auto& tabla = dx12 ? escenas_dx12 : escenas;
        if (auto it = tabla.find(ancho); it != tabla.end()) return it->second;
        // A width with no script answers like a build without Direct3D 12, so tests of that part
        // need no setup.
        return pcie::Parada{pcie::Fallo{"sin_dx12"}};
    }
    bench::lab::SalidaCalculo calculo(std::size_t repeticion, std::size_t, double inicio, double tramo,
                                      const bench::lab::AvisoFase&) override {
        anotar({"calculo", repeticion, 0, tramo, std::nullopt});
        // Kept in its own list because a log entry has no field for the start position.
        inicios.push_back(inicio);
        // A repetition past the end of the script fails as if Vulkan were absent; a test that asks
        // for more repetitions must script them all.
        if (repeticion < calculos.size()) return calculos[repeticion];
        return bench::lab::ErrorCalculo{"sin_vulkan"};
    }
    std::vector<double> inicios;

    std::size_t cuantas(std::string_view que) const {
        return static_cast<std::size_t>(
            std::count_if(llamadas.begin(), llamadas.end(), [&](const Llamada& l) { return l.que == que; }));
    }

private:
    void anotar(Llamada l) {
        // The hook runs before the entry is added, so the index it gets is the position this call
        // will take, starting at 0. A stop raised here is already set while the call is answered.
        if (antes) antes(l, llamadas.size());
        llamadas.push_back(std::move(l));
    }
};

NucleoFisico nucleo(unsigned primer_logico, std::uint8_t clase = 0) {
    // Two neighbouring logical processors: nucleo(2) has the mask 0b1100.
    return {std::uint64_t{3} << primer_logico, 0, clase};
}

// A machine of `n` two-thread cores; `dominios` level-3 caches splitting them evenly (0: none known).
struct Maquina {
    // Core i holds logical processors 2i and 2i + 1, which is what lets tests write masks by hand.
    std::vector<NucleoFisico> nucleos;
    std::vector<Afinidad> dominios;
};
Maquina maquina(unsigned n, unsigned dominios) {
    Maquina m;
    for (unsigned i = 0; i < n; ++i) m.nucleos.push_back(nucleo(2 * i));
    for (unsigned d = 0; d < dominios; ++d) {
        std::uint64_t mascara = 0;
        // A domain's mask joins those of its share of cores. With 4 cores and 2 domains the first
        // covers cores 0 and 1, 0x0F, and the second cores 2 and 3, 0xF0.
        for (unsigned i = d * n / dominios; i < (d + 1) * n / dominios; ++i) mascara |= m.nucleos[i].mascara;
        m.dominios.push_back({0, mascara});
    }
    return m;
}

class Fases : public ::testing::Test {
protected:
    // Declared before the double, which binds a reference to it during construction.
    std::shared_ptr<bench::Estado> estado = std::make_shared<bench::Estado>();
    MedidorDoble medidor{*estado};
    Contexto c;
    // Each progress report as phase name and overall fraction. preparar does not empty it, so a
    // test that repeats a phase clears it when it counts reports.
    std::vector<std::pair<std::string, double>> avisos;

    // Fills the context but does not reset the lab record; a test that runs a phase twice assigns
    // a new context first. The last weight is the total, so the default gives the processor 10/100
    // of the bar and the memory the next 20/100.
    void preparar(const Maquina& m, std::uint64_t hilos, std::uint32_t r, bench::lab::Pesos pesos = {10, 20, 30, 40, 100}) {
        c.estado = estado;
        // A new sampler each time, so its samples and its heat flag do not carry over from an
        // earlier run.
        c.muestreo = std::make_shared<bench::lab::Muestreo>();
        c.nucleos = m.nucleos;
        c.dominios = m.dominios;
        c.grupos = bench::lab::grupos_de_trabajo(m.dominios, m.nucleos);
        c.entorno.hilos = hilos;
        // Enough free memory for the memory phase to run; the test about low memory lowers it
        // afterwards.
        c.entorno.ram_libre_gb = 16;
        c.opciones.repeticiones = r;
        c.pesos = pesos;
        c.avisar = [this](const std::string& f, double a) { avisos.emplace_back(f, a); };
    }
    std::vector<double> avances(std::string_view fase) const {
        std::vector<double> r;
        for (const auto& [f, a] : avisos)
            if (f == fase) r.push_back(a);
        return r;
    }
    // The pointer goes into the record's own list, so it is good only until the context is
    // replaced or the list grows. Null means the figure was not stored.
    const Dato* buscar(std::string_view id) const {
        for (const auto& d : c.lab.datos)
            if (d.id == id) return &d;
        return nullptr;
    }
    std::vector<std::string> ids(std::string_view prefijo) const {
        std::vector<std::string> r;
        for (const auto& d : c.lab.datos)
            if (d.id.starts_with(prefijo)) r.push_back(d.id);
        return r;
    }
    std::optional<std::string> ajuste(std::string_view etiqueta) const {
        for (const auto& [k, v] : c.lab.ajustes)
            if (k == etiqueta) return v;
        return std::nullopt;
    }
    const Aviso* aviso(std::string_view id) const {
        for (const auto& a : c.lab.avisos)
            if (a.id == id) return &a;
        return nullptr;
    }
    // A heat stop from the sampler: both flags, as its thread sets them.
    void calor() {
        // The heat flag is what tells this from a cancel, which raises parar alone; phases treat
        // the two differently.
        c.muestreo->calor.store(true);
        estado->parar.store(true);
    }
};

// ---------------------------------------------------------------- processor

TEST(CuentasHilos, uno_doblando_y_todos) {
    // Doubling stops at the machine's total, which closes the list: 12 gives 1, 2, 4, 8, 12, while
    // 16 is already a power of two and appears once.
    const std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>> casos = {
        {12, {1, 2, 4, 8, 12}}, {16, {1, 2, 4, 8, 16}}, {1, {1}}, {2, {1, 2}}, {3, {1, 2, 3}}};
    for (const auto& [hilos, esperado] : casos) EXPECT_EQ(bench::lab::cuentas_hilos(hilos), esperado) << hilos;
}

TEST_F(Fases, el_procesador_da_sus_valores_en_orden_con_las_cuentas_de_escala) {
    preparar(maquina(4, 2), 8, 1);
    bench::lab::fase_cpu(c, medidor);
    const std::vector<std::string> esperados = {
        "cpu.comprimir.1",  "cpu.comprimir.n",  "cpu.resumenes.1",   "cpu.resumenes.n",   "cpu.fisica.1",
        "cpu.fisica.n",     "cpu.logica.1",     "cpu.logica.n",      "cpu.juego.1",       "cpu.juego.n",
        "cpu.vectorial.1",  "cpu.vectorial.n",  "cpu.juego_cache.1", "cpu.juego_cache.n", "cpu.un_nucleo",
        "cpu.todos",        "cpu.mhz_1",        "cpu.entre_nucleos", "cpu.entre_nucleos_max", "cpu.entre_nucleos_ccd"};
    // The order is part of the check, because the record keeps its figures in the order they were
    // added.
    EXPECT_EQ(ids("cpu."), esperados);
    EXPECT_DOUBLE_EQ(buscar("cpu.fisica.1")->valor, 1000);
    EXPECT_DOUBLE_EQ(buscar("cpu.fisica.n")->valor, 2000);
    EXPECT_DOUBLE_EQ(buscar("cpu.vectorial.n")->valor, 800);
    EXPECT_DOUBLE_EQ(buscar("cpu.un_nucleo")->valor, 1000);
    EXPECT_DOUBLE_EQ(buscar("cpu.mhz_1")->valor, 4500);
    EXPECT_EQ(ajuste("Juego en caché"), "16 MB");
    // The single-thread game runs three short times per group; the others once for 2 s.
    std::size_t juego_corto = 0;
    // Counts the short game runs, with their pinning: three for each of the two domains makes 6.
    // The 0.6 s length is what sets them apart from the other single-thread runs.
    for (const auto& l : medidor.llamadas)
        if (l.que == "codigo" && l.a == 4 && l.hilos == 1 && l.segundos == 0.6) {
            ++juego_corto;
            EXPECT_TRUE(l.sitio.has_value());
        }
    EXPECT_EQ(juego_corto, 3u * 2u);
    // One entry for each thread count: 1, 2, 4 and 8.
    ASSERT_EQ(c.lab.escalado.size(), 4u);
    EXPECT_EQ(c.lab.escalado[3].first, 8u);
    EXPECT_FLOAT_EQ(c.lab.escalado[0].second, 1000);
    // Each core alone, pinned to its lowest logical processor.
    ASSERT_EQ(c.lab.nucleos.size(), 4u);
    // Cores are numbered from 0, so the third entry is core 2.
    EXPECT_EQ(c.lab.nucleos[2].n, 2u);
    EXPECT_FLOAT_EQ(c.lab.nucleos[2].puntos, 1000);
    EXPECT_EQ(c.lab.nucleos[2].mhz, 4500u);
    for (const auto& l : medidor.llamadas)
        if (l.que == "codigo" && l.segundos == 0.3) EXPECT_EQ(std::popcount(l.sitio->mascara), 1);
    // Four cores: all six pairs, both halves.
    ASSERT_EQ(c.lab.entre_nucleos.size(), 4u);
    // Each pair is measured once, 4 × 3 / 2 = 6, and the answer is written to both halves of the
    // table.
    EXPECT_EQ(medidor.cuantas("latencia"), 6u);
    // The double answers 31.25 and the table keeps one decimal.
    EXPECT_FLOAT_EQ(c.lab.entre_nucleos[3][1], 31.3f);
    EXPECT_FLOAT_EQ(c.lab.entre_nucleos[0][0], 0);
    EXPECT_EQ(c.errores_cpu, 0u);
}

TEST_F(Fases, los_pasos_del_procesador_con_dos_grupos_y_tres_repeticiones) {
    preparar(maquina(4, 2), 8, 3);
    medidor.fallos_por_medida = 1;
    bench::lab::fase_cpu(c, medidor);
    const double pc = 0.1;
    const auto a = avances("lab_cpu");
    // One report at the start and then one for each step: 3 repetitions of 21 steps make 63.
    ASSERT_EQ(a.size(), 1u + 63u);
    EXPECT_EQ(a.front(), 0);
    // The repetitions fill the first 60 % of the processor's share in equal steps, so the last one
    // lands at 0.06.
    for (std::size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(a[i], static_cast<double>(i) * 0.6 * pc / 63, 1e-12);
    // Scaling, cores and pairs report inside their own spans.
    EXPECT_NEAR(avances("lab_escala").front(), 0.6 * pc, 1e-12);
    // The cores have the span from 75 % to 90 % of the share, and each reports before it is
    // measured. The last of four is therefore at 0.75 + 0.15 × 3/4 = 0.8625 of the share.
    EXPECT_NEAR(avances("lab_nucleos").back(), (0.75 + 0.15 * 3 / 4) * pc, 1e-12);
    EXPECT_EQ(avances("lab_latencia").size(), 2u);  // pairs 0 and 4 of 6
    // One failure per workload run, so the sum must equal the number of runs, the warm-up
    // included.
    EXPECT_EQ(c.errores_cpu, medidor.cuantas("codigo"));
    // Equal repetitions have no spread.
    EXPECT_EQ(buscar("cpu.comprimir.1")->ruido, 0);
}

TEST_F(Fases, el_byte_de_fase_sigue_a_cada_parte) {
    preparar(maquina(2, 1), 4, 1);
    std::vector<std::pair<std::string, int>> vistas;
    medidor.antes = [&](const Llamada& l, std::size_t) {
        // Thread count joins the label because the expected byte depends on it: the single-thread
        // parts and the core pairs carry 2, while the warm-up on all threads carries 1.
        vistas.emplace_back(l.que + (l.hilos == 1 ? "1" : "n"), c.muestreo->fase.load());
    };
    bench::lab::fase_cpu(c, medidor);
    EXPECT_EQ(vistas.front(), (std::pair<std::string, int>{"codigon", 1}));  // the warm-up
    for (const auto& [que, fase] : vistas) {
        if (que == "codigo1" || que == "simd1" || que == "latencian") EXPECT_EQ(fase, 2) << que;
    }
    // The second measurement already carries the new byte, so samples taken from there on are not
    // counted with the warm-up.
    EXPECT_EQ(vistas[1].second, 2);
}

TEST_F(Fases, una_parada_por_calor_guarda_las_repeticiones_acabadas) {
    struct Caso {
        // An index over all measurements, where 0 is the warm-up. The first repetition takes 1 to
        // 33 and the second 34 to 66, so 39 falls in the second and 6 in the first.
        std::size_t parada_en;  // the single-thread measurement of the repetition that gets the stop
        std::size_t repeticiones_guardadas;
    };
    // After the warm-up, 33 measurements each repetition on one group: 7 workload runs (3 for the
    // game), a vector run, a clock, three cache runs, then 5 × 3 + 3 + 3 on all threads.
    for (const Caso caso : {Caso{1 + 33 + 5, 1}, Caso{1 + 5, 0}}) {
        SCOPED_TRACE(caso.parada_en);
        // The stop from the previous row would end this one at once, and the old record would
        // still hold its figures.
        estado->parar.store(false);
        c = Contexto{};
        avisos.clear();
        medidor.llamadas.clear();
        preparar(maquina(2, 1), 4, 3);
        medidor.antes = [&](const Llamada&, std::size_t i) {
            if (i == caso.parada_en) calor();
        };
        bench::lab::fase_cpu(c, medidor);
        if (caso.repeticiones_guardadas == 0) {
            // The stopped repetition is dropped whole, even the measurements it had finished, so
            // there is nothing to score.
            EXPECT_EQ(ids("cpu."), std::vector<std::string>{});
            EXPECT_FALSE(bench::lab::puntuar(c.lab.datos).cpu);
        } else {
            // One value each: no spread, and the medians of one repetition.
            EXPECT_EQ(buscar("cpu.comprimir.1")->valor, 1000);
            EXPECT_EQ(buscar("cpu.juego_cache.n")->valor, 2000);
            EXPECT_EQ(buscar("cpu.un_nucleo")->valor, 1000);
        }
        // Scaling, single cores and core pairs come after the repetitions, so a heat stop leaves
        // them out.
        EXPECT_TRUE(c.lab.escalado.empty());
        EXPECT_TRUE(c.lab.nucleos.empty());
        EXPECT_TRUE(c.lab.entre_nucleos.empty());
        EXPECT_EQ(ajuste("Juego en caché"), "16 MB");
    }
}

TEST_F(Fases, un_cancelar_deja_el_procesador_sin_nada) {
    preparar(maquina(2, 1), 4, 2);
    // Gives the summary a temperature to report, so the empty settings below show that a cancel
    // drops them and not that there was nothing to say.
    c.muestreo->lista.bloquear()->push_back({1, {.temp = 70}});
    medidor.antes = [&](const Llamada&, std::size_t i) {
        // Measurement 50 is in the second repetition. The first one was complete, and a cancel
        // still discards it.
        if (i == 50) estado->parar.store(true);
    };
    bench::lab::fase_cpu(c, medidor);
    EXPECT_TRUE(c.lab.datos.empty());
    EXPECT_TRUE(c.lab.ajustes.empty());
}

TEST_F(Fases, treinta_y_dos_nucleos_miden_solo_los_pares_con_el_primero) {
    preparar(maquina(32, 2), 64, 1);
    bench::lab::fase_cpu(c, medidor);
    // All pairs of 32 cores would be 496; a machine this large measures core 0 against the other
    // 31.
    EXPECT_EQ(medidor.cuantas("latencia"), 31u);
    for (std::size_t i = 0; i < 32; ++i)
        for (std::size_t j = 0; j < 32; ++j)
            EXPECT_EQ(c.lab.entre_nucleos[i][j] > 0, i != j && (i == 0 || j == 0)) << i << "," << j;
    // Both halves count, so the mean is the one value.
    EXPECT_DOUBLE_EQ(buscar("cpu.entre_nucleos")->valor, 31.3);
}

TEST_F(Fases, la_media_del_mismo_dominio_y_sin_dominios) {
    // Two domains: pairs inside a domain are fast, across slow.
    preparar(maquina(4, 2), 8, 1);
    medidor.latencia = [](const Afinidad& a, const Afinidad& b) {
        // Masks below 0x10 belong to the first domain, cores 0 and 1. Two pairs stay inside a
        // domain and take 20; the other four cross and take 80.
        return (a.mascara < 0x10) == (b.mascara < 0x10) ? 20.0 : 80.0;
    };
    bench::lab::fase_cpu(c, medidor);
    EXPECT_DOUBLE_EQ(buscar("cpu.entre_nucleos_ccd")->valor, 20);
    EXPECT_DOUBLE_EQ(buscar("cpu.entre_nucleos_max")->valor, 80);
    // (2 × 20 + 4 × 80) / 6 = 60.
    EXPECT_DOUBLE_EQ(buscar("cpu.entre_nucleos")->valor, 60);

    // Without a new context the figures from the first half would still be found below.
    c = Contexto{};
    preparar(maquina(4, 0), 8, 1);
    bench::lab::fase_cpu(c, medidor);
    EXPECT_TRUE(buscar("cpu.entre_nucleos"));
    // With no known domain there is no same-domain mean, while the overall mean stays.
    EXPECT_FALSE(buscar("cpu.entre_nucleos_ccd"));
}

TEST_F(Fases, un_nucleo_sin_reloj_tiene_sus_puntos) {
    preparar(maquina(3, 1), 6, 1);
    medidor.reloj = [](const Sitio& s) -> std::optional<double> {
        // 0b100 is the lowest logical processor of core 1, the one its measurement is pinned to.
        if (s && s->mascara == 0b100) return std::nullopt;
        return 3999.6;
    };
    bench::lab::fase_cpu(c, medidor);
    ASSERT_EQ(c.lab.nucleos.size(), 3u);
    // A clock that cannot be read leaves that one field empty; the core keeps its row and its
    // points.
    EXPECT_EQ(c.lab.nucleos[1].mhz, std::nullopt);
    EXPECT_FLOAT_EQ(c.lab.nucleos[1].puntos, 1000);
    // 3999.6 is rounded to the nearest MHz, not cut off.
    EXPECT_EQ(c.lab.nucleos[0].mhz, 4000u);
}

TEST_F(Fases, el_resumen_de_muestras_y_los_puntos_por_vatio) {
    struct Caso {
        // No reading, one too small to divide by, and a usable one.
        std::optional<float> vatios;
        bool con_consumo;
    };
    for (const Caso caso : {Caso{std::nullopt, false}, Caso{0.5f, false}, Caso{100.0f, true}}) {
        c = Contexto{};
        preparar(maquina(2, 1), 4, 1);
        {
            // The lock ends with this block. Held any longer, it would still be taken when the
            // phase goes to read the same list.
            auto l = c.muestreo->lista.bloquear();
            l->push_back({1, {.mhz_media = 4000, .vatios = caso.vatios, .vcore = 1.25f, .ppt_pct = 80}});
            l->push_back({1, {.mhz_media = 4500, .temp = 81.5f}});
            // Sample from the single-thread part. Its clock and its tripled power must not enter
            // the all-thread figures, but its regulator temperature does count towards that
            // maximum.
            l->push_back({2, {.mhz_media = 5000, .vatios = caso.vatios ? std::optional(*caso.vatios * 3) : std::nullopt,
                              .vrm_temp = 60}});
        }
        bench::lab::fase_cpu(c, medidor);
        // The mean of 4000 and 4500, the two samples with phase 1; taking in the 5000 would give
        // 4500.
        EXPECT_EQ(ajuste("MHz todos"), "4250 MHz");
        EXPECT_EQ(ajuste("Vcore máx."), "1.250 V");
        EXPECT_EQ(ajuste("Temp. máx."), "81.5 °C");
        EXPECT_EQ(ajuste("Temp. VRM máx."), "60 °C");
        EXPECT_EQ(ajuste("PPT usado"), "80 %");
        EXPECT_FALSE(ajuste("TDC usado"));
        // The reading is shown whenever there is one, even the 0.5 W that is too low for a
        // points-per-watt figure.
        if (caso.vatios) EXPECT_EQ(ajuste("Consumo máx."), fmt::format("{} W", *caso.vatios));
        else EXPECT_FALSE(ajuste("Consumo máx."));
        if (caso.con_consumo) EXPECT_DOUBLE_EQ(buscar("cpu.pts_vatio")->valor, 20);  // 2000 pts / 100 W
        else EXPECT_FALSE(buscar("cpu.pts_vatio"));
    }
}

// ---------------------------------------------------------------- memory

TEST_F(Fases, poca_memoria_libre_salta_la_memoria_y_la_grafica_sigue) {
    preparar(maquina(2, 1), 4, 1);
    // Just under the amount the phase needs; the warning carries it rounded to one decimal, 2.0.
    c.entorno.ram_libre_gb = 1.96f;
    medidor.escenas[1920] = pcie::Medicion{.fps_pasadas = {100}, .fps = 100};
    bench::lab::fase_ram(c, medidor);
    ASSERT_TRUE(aviso("poca_ram_lab"));
    EXPECT_FLOAT_EQ(*aviso("poca_ram_lab")->n, 2.0f);
    EXPECT_TRUE(ids("ram.").empty());
    // The check comes before the first measurement or buffer, so nothing was asked of the double.
    EXPECT_TRUE(medidor.llamadas.empty());
    // Skipping the memory is not a stop: with parar raised the graphics phase below would not run.
    EXPECT_FALSE(estado->parar.load());
    bench::lab::fase_gpu(c, medidor);
    EXPECT_TRUE(buscar("gpu.1080p.fps"));
}

TEST_F(Fases, la_memoria_da_sus_valores_y_su_curva) {
    preparar(maquina(4, 2), 8, 2);
    // Only samples marked with phase 3 count as memory samples. The hotter 90 °C one has phase 1
    // and must not become the maximum.
    c.muestreo->lista.bloquear()->push_back({3, {.ram_temp = 48.26f}});
    c.muestreo->lista.bloquear()->push_back({1, {.ram_temp = 90.0f}});
    bench::lab::fase_ram(c, medidor);
    const std::vector<std::string> esperados = {
        "ram.lectura", "ram.lectura_1ccd", "ram.escritura_1ccd", "ram.copia_1ccd", "ram.escritura", "ram.copia",
        "ram.latencia", "ram.latencia_carga", "ram.l1",         "ram.l2",         "ram.l3"};
    EXPECT_EQ(ids("ram."), esperados);
    // The read mode on all 8 threads, as the double encodes it.
    EXPECT_DOUBLE_EQ(buscar("ram.lectura")->valor, 10.08);
    EXPECT_DOUBLE_EQ(buscar("ram.lectura_1ccd")->valor, 5);  // the first domain alone
    EXPECT_TRUE(buscar("ram.latencia")->menos_mejor);
    // The curve goes from 16 KiB to 1 GiB.
    ASSERT_EQ(c.lab.curva.size(), 19u);
    EXPECT_EQ(c.lab.curva.front().first, 16u);
    EXPECT_EQ(c.lab.curva.back().first, 1048576u);
    // Bandwidth for 1, 2, 4 and 8 threads.
    ASSERT_EQ(c.lab.ancho_hilos.size(), 4u);
    EXPECT_FLOAT_EQ(c.lab.ancho_hilos[1].second, 10.0f);  // 10.02 to one decimal
    EXPECT_EQ(ajuste("Temp. RAM máx."), "48.3 °C");
    EXPECT_EQ(ajuste(bench::lab::kAjustePaginas), "2 MiB");
    // Each buffer is given back before the next step holds the next one.
    std::vector<std::string> bufs;
    for (const auto& l : medidor.llamadas)
        if (l.que == "reservar" || l.que == "soltar") bufs.push_back(l.que + std::to_string(l.a));
    // The middle part holds two buffers at once and gives them back in reverse order; the first
    // and last parts hold one. Peak memory use rests on this order.
    EXPECT_EQ(bufs, (std::vector<std::string>{"reservar0", "soltar0", "reservar2", "reservar1", "soltar1", "soltar2",
                                              "reservar2", "soltar2"}));
    // The progress of two repetitions.
    const double pc = 0.1, pr = 0.2;
    const auto a = avances("lab_ram");
    ASSERT_EQ(a.size(), 5u + 19u);
    // The first five reports are 15 % of the memory share apart; the 19 curve sizes then fill the
    // remaining 40 % and end exactly at 0.3.
    const std::vector<double> primeros = {pc, pc + 0.15 * pr, pc + 0.3 * pr, pc + 0.45 * pr, pc + 0.6 * pr};
    for (std::size_t i = 0; i < primeros.size(); ++i) EXPECT_NEAR(a[i], primeros[i], 1e-12) << i;
    EXPECT_NEAR(a.back(), pc + pr, 1e-12);
}

// One disturbed window of the three moves neither the figure nor the curve; its spread is kept.
TEST_F(Fases, cada_medida_de_memoria_es_la_mediana_de_sus_ventanas) {
    preparar(maquina(2, 1), 4, 1);
    // The first three windows belong to the plain latency: the median is 82, and the spread is
    // (400 - 80) / 82, or 390.2 %.
    medidor.minimas = {80, 400, 82};
    bench::lab::fase_ram(c, medidor);
    EXPECT_EQ(medidor.cuantas("ram"), 9u + 3u);  // three windows of each mode, then 1, 2 and 4 threads
    EXPECT_DOUBLE_EQ(buscar("ram.latencia")->valor, 82);
    EXPECT_FLOAT_EQ(buscar("ram.latencia")->ruido, 390.2f);
    // Three windows for the latency and three for each of the 19 curve sizes.
    EXPECT_EQ(medidor.cuantas("minima"), 3u + 3u * 19u);
    // The windows share the step's time, so the run takes no longer than before.
    double segundos = 0;
    for (const auto& l : medidor.llamadas)
        if (l.que == "minima") segundos += l.segundos;
    // The 0.4 s of the latency and the 0.12 s of each size are split among their windows, so
    // adding windows must not add time.
    EXPECT_NEAR(segundos, 0.4 + 0.12 * 19, 1e-9);
    // The warning is given when the record is closed, and it names the figure that varied too
    // much.
    bench::lab::cerrar({}, c.lab);
    ASSERT_TRUE(aviso("inestable"));
    EXPECT_EQ(aviso("inestable")->texto, "ram.latencia");
}

TEST_F(Fases, un_solo_dominio_copia_las_listas_de_toda_la_maquina) {
    preparar(maquina(4, 1), 8, 1);
    bench::lab::fase_ram(c, medidor);
    // A single domain is the whole machine, so measuring it again would add time and noise; the
    // figures are copied instead.
    EXPECT_EQ(medidor.cuantas("ram_grupo"), 0u);
    EXPECT_EQ(buscar("ram.lectura_1ccd")->valor, buscar("ram.lectura")->valor);
    EXPECT_EQ(buscar("ram.copia_1ccd")->valor, buscar("ram.copia")->valor);
}

TEST_F(Fases, la_carga_de_un_solo_hilo_va_con_la_medida) {
    Maquina m;
    // One core with one logical processor: there is no other place to put the load.
    m.nucleos = {{0b1, 0, 0}};
    preparar(m, 1, 1);
    bench::lab::fase_ram(c, medidor);
    ASSERT_EQ(medidor.cuantas("con_carga"), 3u);
    for (const auto& l : medidor.llamadas) {
        if (l.que != "con_carga") continue;
        EXPECT_EQ(l.hilos, 1u);
        ASSERT_TRUE(l.sitio);
        EXPECT_EQ(l.sitio->mascara, 0b1u);
        // Load and measurement share the processor here, because an empty load mask would leave
        // nothing to run on.
        EXPECT_EQ(l.otra->mascara, 0b1u);
        EXPECT_DOUBLE_EQ(l.segundos, 0.4);
    }
    EXPECT_EQ(c.lab.ancho_hilos.size(), 1u);
}

TEST_F(Fases, la_carga_deja_fuera_el_nucleo_que_mide_y_son_cuatro_hilos_como_mucho) {
    preparar(maquina(8, 1), 16, 1);
    bench::lab::fase_ram(c, medidor);
    for (const auto& l : medidor.llamadas) {
        if (l.que != "con_carga") continue;
        EXPECT_EQ(l.hilos, 4u);
        // The load stays off the measuring core, and the two masks together still cover all 16
        // logical processors. The thread count stops at 4 although more would fit.
        EXPECT_EQ(l.otra->mascara & l.sitio->mascara, 0u);
        EXPECT_EQ(l.otra->mascara | l.sitio->mascara, 0xFFFFu);
    }
}

TEST_F(Fases, una_parada_por_calor_en_la_curva_guarda_ancho_y_latencias) {
    preparar(maquina(2, 1), 4, 1);
    medidor.antes = [&](const Llamada& l, std::size_t) {
        // Raised part-way through the curve, when the bandwidth and latency figures are already
        // complete.
        if (l.que == "cadena" && l.a == 4096) calor();
    };
    bench::lab::fase_ram(c, medidor);
    // A partial curve is dropped whole, and with it the cache latencies such as ram.l1. The
    // per-thread bandwidth comes later, so it stays empty too.
    EXPECT_TRUE(c.lab.curva.empty());
    EXPECT_TRUE(c.lab.ancho_hilos.empty());
    EXPECT_TRUE(buscar("ram.lectura"));
    EXPECT_TRUE(buscar("ram.latencia_carga"));
    EXPECT_FALSE(buscar("ram.l1"));
    EXPECT_EQ(c.fase_calor, "lab_ram");
    // A heat stop named during the processor tests keeps that name.
    c = Contexto{};
    // The stop flag lives in the shared state, which a new context does not reset. The heat flag
    // goes away with the new sampler.
    estado->parar.store(false);
    preparar(maquina(2, 1), 4, 1);
    c.fase_calor = "lab_nucleos";
    // The hook is still in place, so heat strikes again at the same size; the earlier name has to
    // survive a real second stop.
    bench::lab::fase_ram(c, medidor);
    EXPECT_EQ(c.fase_calor, "lab_nucleos");
}

TEST_F(Fases, un_cancelar_en_la_memoria_no_deja_valores) {
    preparar(maquina(2, 1), 4, 1);
    medidor.antes = [&](const Llamada& l, std::size_t) {
        // Raises parar without the heat flag, which makes it a cancel: even the finished bandwidth
        // figures go.
        if (l.que == "con_carga") estado->parar.store(true);
    };
    bench::lab::fase_ram(c, medidor);
    EXPECT_TRUE(ids("ram.").empty());
    // The buffers went back all the same.
    EXPECT_EQ(medidor.cuantas("reservar"), medidor.cuantas("soltar"));
}

// ---------------------------------------------------------------- graphics

pcie::Medicion medicion(float fps) {
    pcie::Medicion m;
    m.adaptador = "NVIDIA GeForce RTX 4080";
    m.tipo = "dedicada";
    m.version = 2;
    m.medida = "gpu";
    // Three passes around the given rate, so their median is the rate itself, and the low figure
    // is half of it.
    m.fps_pasadas = {fps - 1, fps, fps + 1};
    m.fps = fps;
    m.fps_1 = fps / 2;
    return m;
}

bench::lab::CalculoHecho calculo(std::optional<std::uint64_t> errores, std::optional<std::uint64_t> visible = std::nullopt) {
    bench::lab::CalculoHecho h;
    h.calculo.lectura = 700;
    h.calculo.escritura = 650;
    h.calculo.copia = 600;
    h.calculo.tflops = 40;
    // Empty means the memory check gave no count, which is different from a count of zero.
    h.calculo.errores_vram = errores;
    h.calculo.visible_mb = visible;
    // The total is given only together with the visible part, since the Resizable BAR report
    // compares a card's window with its memory.
    h.calculo.vram_mb = visible ? std::optional<std::uint64_t>(16384) : std::nullopt;
    // The last point, 450, is the one that becomes the video memory latency.
    h.calculo.curva = {{16, 100}, {131072, 450}};
    h.info = bench::lab::Info{"NVIDIA GeForce RTX 4080", 2, "555.1", "dedicada"};
    return h;
}

class FasesGrafica : public Fases {
protected:
    void SetUp() override {
        // Graphics gets 57 of the 100 points and Direct3D 12 gets 13. With 30 before them, the
        // parts start at 0.30 and 0.87.
        preparar(maquina(2, 1), 4, 1, {10, 20, 57, 13, 100});
        // The card the profile expects; the scenes report the same name unless a test changes it.
        c.hw.gpu_modelo = "NVIDIA GeForce RTX 4080";
        c.hw.cpu_modelo = "AMD Ryzen 7 7840HS";
        c.lab.piezas = bench::Piezas{};
        c.lab.piezas->gpu_modelo = c.hw.gpu_modelo;
        c.lab.gpu_modelo = c.hw.gpu_modelo;
        medidor.escenas[1920] = medicion(300);
        medidor.escenas[2560] = medicion(200);
        medidor.escenas[3840] = medicion(100);
        // One compute result for the single repetition the fixture asks for.
        medidor.calculos = {calculo(0)};
    }
};

TEST_F(FasesGrafica, las_partes_del_avance_con_una_repeticion) {
    bench::lab::fase_gpu(c, medidor);
    // Each resolution takes 17 of the 57 points, 0.17 of the bar, so they start at 0.30, 0.47 and
    // 0.64.
    const double base = 0.3, pg = 0.57, s = pg * 17 / 57;
    const auto a = avances("lab_gpu");
    ASSERT_EQ(a.size(), 6u);  // the start of each resolution and the scene's half-way line
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[2 * i], base + i * s, 1e-9);
        EXPECT_NEAR(a[2 * i + 1], base + (i + 0.5) * s, 1e-6);
    }
    ASSERT_EQ(medidor.inicios.size(), 1u);
    // Compute follows the three scenes at 0.81; its 6 points, 0.06, bring the bar to 0.87, where
    // Direct3D 12 begins.
    EXPECT_NEAR(medidor.inicios[0], base + 3 * s, 1e-9);
    for (const auto& l : medidor.llamadas)
        if (l.que == "calculo") EXPECT_NEAR(l.segundos, pg * 6 / 57, 1e-9);
    const std::vector<std::string> esperados = {
        "gpu.1080p.fps",    "gpu.1080p.fps_1",     "gpu.1440p.fps",      "gpu.1440p.fps_1", "gpu.4k.fps",
        "gpu.4k.fps_1",     "gpu.vram.lectura",    "gpu.vram.escritura", "gpu.vram.copia",  "gpu.vram.latencia",
        "gpu.tflops",       "gpu.vram.errores"};
    EXPECT_EQ(ids("gpu."), esperados);
    EXPECT_EQ(c.lab.gpu.size(), 3u);
    EXPECT_EQ(c.lab.version_gpu, 2u);
    EXPECT_DOUBLE_EQ(buscar("gpu.vram.latencia")->valor, 450);
    EXPECT_EQ(c.lab.curva_gpu, (std::vector<bench::Par>{{16, 100}, {131072, 450}}));
    EXPECT_TRUE(bench::lab::puntuar(c.lab.datos).gpu);
}

// A software card too slow for 1440p: the record says so, with the resolution, rather than
// naming it a failure; what 1080p measured stays.
TEST_F(FasesGrafica, una_grafica_demasiado_lenta_lo_dice_con_su_resolucion) {
    medidor.escenas[2560] = pcie::Parada{pcie::Fallo{"demasiado_lenta"}};
    bench::lab::fase_gpu(c, medidor);
    EXPECT_TRUE(buscar("gpu.1080p.fps"));
    EXPECT_TRUE(ids("gpu.1440p").empty());
    EXPECT_FALSE(aviso("grafica_fallo"));
    ASSERT_TRUE(aviso("grafica_lenta"));
    EXPECT_EQ(aviso("grafica_lenta")->texto, "1440p");
    // A graphics score needs the resolutions that were lost here, so 1080p alone gives none.
    EXPECT_FALSE(bench::lab::puntuar(c.lab.datos).gpu);
}

TEST_F(FasesGrafica, un_fallo_a_1440p_guarda_1080p_y_el_direct3d_12_sigue) {
    medidor.escenas[2560] = pcie::Parada{pcie::Fallo{"gpu_colgada"}};
    bench::lab::fase_gpu(c, medidor);
    EXPECT_TRUE(buscar("gpu.1080p.fps"));
    // A failed resolution ends the scenes: 4K is not tried, although the double has an answer for
    // it.
    EXPECT_TRUE(ids("gpu.4k").empty());
    EXPECT_FALSE(buscar("gpu.tflops"));
    EXPECT_EQ(medidor.cuantas("calculo"), 0u);
    EXPECT_EQ(aviso("grafica_fallo")->texto, "gpu_colgada");
    EXPECT_FALSE(bench::lab::puntuar(c.lab.datos).gpu);
    // A failure is not a stop. With this flag or parar raised, the Direct3D 12 part would not be
    // tried.
    EXPECT_FALSE(c.gpu_parada);
    EXPECT_FALSE(estado->parar.load());
    // This build has no Direct3D 12: its first resolution says so and the part ends.
    bench::lab::fase_dx12(c, medidor);
    EXPECT_EQ(aviso("dx12_fallo")->texto, "sin_dx12");
    EXPECT_TRUE(ids("dx12.").empty());
    // That part starts at its own place on the bar, 0.30 + 0.57, even though graphics ended early.
    EXPECT_NEAR(avances("lab_dx12").front(), 0.87, 1e-12);
}

TEST_F(FasesGrafica, el_direct3d_12_frente_a_vulkan) {
    // Has to run first, since its Vulkan rates are what the Direct3D 12 ones are compared with.
    bench::lab::fase_gpu(c, medidor);
    medidor.escenas_dx12[1920] = medicion(330);
    medidor.escenas_dx12[2560] = pcie::Parada{pcie::Calor{96, "hotspot"}};
    bench::lab::fase_dx12(c, medidor);
    // 330 against 300 frames is 110 %.
    EXPECT_DOUBLE_EQ(buscar("dx12.1080p.frente_vulkan")->valor, 110);
    EXPECT_TRUE(ids("dx12.1440p").empty());
    EXPECT_EQ(c.lab.dx12.size(), 1u);
    EXPECT_EQ(aviso("parada_calor_gpu")->texto, "hotspot");
    // Heat at 1440p stops the part, but the 1080p comparison already stored stays.
    EXPECT_TRUE(c.gpu_parada_calor);
}

TEST_F(FasesGrafica, el_calor_en_una_escena_para_la_grafica) {
    medidor.escenas[1920] = pcie::Parada{pcie::Calor{90.5f, "gpu"}};
    bench::lab::fase_gpu(c, medidor);
    EXPECT_FLOAT_EQ(*aviso("parada_calor_gpu")->n, 90.5f);
    // Two flags: one says that graphics must not go on, the other that heat was the reason. The
    // second also makes the whole record invalid below.
    EXPECT_TRUE(c.gpu_parada);
    EXPECT_TRUE(c.gpu_parada_calor);
    EXPECT_EQ(medidor.cuantas("escena"), 1u);
    EXPECT_EQ(medidor.cuantas("calculo"), 0u);
    EXPECT_FALSE(bench::lab::es_valida(c.lab.avisos, c.gpu_parada_calor));
}

TEST_F(FasesGrafica, un_cancelar_en_la_escena_o_en_el_calculo) {
    medidor.escenas[2560] = pcie::Parada{pcie::Cancelada{}};
    bench::lab::fase_gpu(c, medidor);
    // The cancel arrived as the scene's answer, not through the state; the phase has to raise
    // parar itself so that later phases stop as well.
    EXPECT_TRUE(estado->parar.load());
    EXPECT_TRUE(c.lab.ajustes.empty());

    // Lowered again, so that the second half proves the compute cancel raises it on its own.
    estado->parar.store(false);
    c.lab = bench::Lab{};
    medidor.escenas[2560] = medicion(200);
    medidor.calculos = {bench::lab::CalculoCancelado{}};
    bench::lab::fase_gpu(c, medidor);
    EXPECT_TRUE(estado->parar.load());
    EXPECT_FALSE(buscar("gpu.tflops"));
}

TEST_F(FasesGrafica, la_integrada_en_vez_de_la_tarjeta_del_perfil) {
    auto m = medicion(60);
    m.adaptador = "AMD Radeon(TM) Graphics";
    m.tipo = "integrada";
    medidor.escenas[1920] = m;
    bench::lab::fase_gpu(c, medidor);
    // The first scene decides which card was measured; the wider ones in the double still name the
    // NVIDIA card.
    const auto* a = aviso("integrada_en_vez");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->texto, "AMD Radeon(TM) Graphics");
    // The generic adapter name is replaced by one worked out from the processor model. The next
    // line makes sure that it really differs from the raw name.
    EXPECT_EQ(c.lab.gpu_modelo, hw::grafica_integrada_de_cpu("AMD Radeon(TM) Graphics", "AMD Ryzen 7 7840HS"));
    EXPECT_NE(c.lab.gpu_modelo, "AMD Radeon(TM) Graphics");
    EXPECT_EQ(c.lab.piezas->gpu_marca, "AMD");
    EXPECT_EQ(c.lab.piezas->gpu_modelo, "AMD Radeon(TM) Graphics");
    // The profile's card had its own memory; that figure must not stay beside the integrated one.
    EXPECT_EQ(c.lab.piezas->gpu_vram_gb, 0);
    EXPECT_FALSE(aviso("otra_grafica"));
}

TEST_F(FasesGrafica, otra_tarjeta_o_la_misma_con_otro_nombre) {
    struct Caso {
        std::string adaptador, tipo;
        std::optional<std::string> aviso;
    };
    // A device code after the name or an absent maker's name is still the same card, and an empty
    // adapter name gives nothing to compare. A different model is what warns.
    const std::vector<Caso> casos = {{"NVIDIA GeForce RTX 4080 (0x2704)", "dedicada", std::nullopt},
                                     {"GeForce RTX 4080", "dedicada", std::nullopt},
                                     {"AMD Radeon RX 7900 XTX", "dedicada", "otra_grafica"},
                                     {"", "dedicada", std::nullopt}};
    for (const auto& caso : casos) {
        c.lab = bench::Lab{};
        // Empty parts leave the expected card's name only in c.hw.
        c.lab.piezas = bench::Piezas{};
        auto m = medicion(60);
        m.adaptador = caso.adaptador;
        m.tipo = caso.tipo;
        medidor.escenas[1920] = m;
        bench::lab::fase_gpu(c, medidor);
        EXPECT_EQ(aviso("otra_grafica") != nullptr, caso.aviso.has_value()) << caso.adaptador;
        EXPECT_FALSE(aviso("integrada_en_vez"));
    }
}

TEST_F(FasesGrafica, el_enlace_pcie_en_el_informe) {
    struct Caso {
        bench::Enlace enlace;
        std::string texto;
        bool lento;
    };
    // Each link is the current generation and width, then the highest ones. The maximum is shown
    // when it differs and is known, so zeros leave it out. Half the width warns; an older
    // generation at full width does not.
    const std::vector<Caso> casos = {{{4, 8, 4, 16}, "4.0 x8 (máx. 4.0 x16)", true},
                                     {{4, 16, 4, 16}, "4.0 x16", false},
                                     {{3, 16, 4, 16}, "3.0 x16 (máx. 4.0 x16)", false},
                                     {{4, 16, 0, 0}, "4.0 x16", false}};
    for (const auto& caso : casos) {
        c.lab = bench::Lab{};
        auto m = medicion(60);
        m.pcie = caso.enlace;
        medidor.escenas[1920] = m;
        bench::lab::fase_gpu(c, medidor);
        EXPECT_EQ(ajuste("PCIe"), caso.texto);
        EXPECT_EQ(aviso("pcie_lento") != nullptr, caso.lento) << caso.texto;
        if (caso.lento) EXPECT_EQ(aviso("pcie_lento")->texto, caso.texto);
    }
}

TEST_F(FasesGrafica, el_resizable_bar_y_los_errores_de_memoria) {
    struct Caso {
        std::optional<std::uint64_t> visible;
        std::string tipo;
        std::optional<std::string> informe;
        std::optional<std::uint64_t> errores;
    };
    // Up to 512 MB of visible memory reads as off and 513 as on. An integrated card, or one with
    // no reading, gets no line at all.
    const std::vector<Caso> casos = {{256, "dedicada", "off (256 MB)", 0},
                                     {16384, "dedicada", "on (16 GB)", 3},
                                     {512, "dedicada", "off (512 MB)", std::nullopt},
                                     {513, "dedicada", "on (1 GB)", 0},
                                     {256, "integrada", std::nullopt, 0},
                                     {std::nullopt, "dedicada", std::nullopt, 0}};
    for (const auto& caso : casos) {
        c.lab = bench::Lab{};
        medidor.calculos = {calculo(caso.errores, caso.visible)};
        // The helper builds a dedicated card, so the type is changed in place for the integrated
        // row.
        std::get<bench::lab::CalculoHecho>(medidor.calculos[0]).info->tipo = caso.tipo;
        bench::lab::fase_gpu(c, medidor);
        EXPECT_EQ(ajuste("Resizable BAR"), caso.informe);
        EXPECT_EQ(aviso("rebar") != nullptr, caso.informe && caso.informe->starts_with("off"));
        if (caso.errores) {
            // A clean check is stored as 0, so the reader can tell it from a check that gave no
            // count; the warning needs at least one error.
            EXPECT_EQ(buscar("gpu.vram.errores")->valor, static_cast<double>(*caso.errores));
            EXPECT_EQ(buscar("gpu.vram.errores")->unidad, "");
        } else {
            EXPECT_FALSE(buscar("gpu.vram.errores"));
        }
        EXPECT_EQ(aviso("vram_errores") != nullptr, caso.errores.value_or(0) > 0);
    }
}

TEST_F(FasesGrafica, un_calculo_que_falla_guarda_las_repeticiones_hechas) {
    c.opciones.repeticiones = 3;
    auto segundo = calculo(std::nullopt);
    // The two completed repetitions read 700 and 900, so their median is 800.
    segundo.calculo.lectura = 900;
    // Only this repetition has an upload figure, and the median is taken over the values that
    // exist: 25 stands alone.
    segundo.calculo.subida = 25;
    medidor.calculos = {calculo(std::nullopt), segundo, bench::lab::ErrorCalculo{"cerrada"}};
    bench::lab::fase_gpu(c, medidor);
    EXPECT_DOUBLE_EQ(buscar("gpu.vram.lectura")->valor, 800);
    EXPECT_DOUBLE_EQ(buscar("gpu.pcie.subida")->valor, 25);
    EXPECT_FALSE(buscar("gpu.pcie.bajada"));
    EXPECT_FALSE(buscar("gpu.vram.errores"));
    // With finished repetitions to use, the third one's failure is not reported as a graphics
    // failure.
    EXPECT_FALSE(aviso("grafica_fallo"));

    c.lab = bench::Lab{};
    medidor.calculos = {bench::lab::ErrorCalculo{"sin_vulkan"}};
    bench::lab::fase_gpu(c, medidor);
    EXPECT_FALSE(buscar("gpu.tflops"));
    // Without Vulkan even the first repetition gives nothing, and the phase ends without figures
    // or warnings from it.
    EXPECT_TRUE(c.lab.avisos.empty());
}

TEST_F(FasesGrafica, los_maximos_de_la_grafica_en_el_informe) {
    auto primera = medicion(300);
    primera.driver = "555.1";
    primera.medida = "reloj";
    primera.mhz = 2500;
    primera.mhz_memoria = 11200;
    primera.temp_max = 70.25f;
    primera.vatios = 300;
    // The second scene lists heat before power, yet the report says power first: causes are joined
    // in the order they were first seen, without repeats.
    primera.frenos = {"consumo"};
    primera.errores = 2;
    primera.ventilador_max = 1800;
    auto segunda = medicion(200);
    segunda.temp_max = 75.5f;
    segunda.voltaje_max = 1.05f;
    segunda.frenos = {"calor", "consumo"};
    segunda.errores = 1;
    medidor.escenas[1920] = primera;
    medidor.escenas[2560] = segunda;
    bench::lab::fase_gpu(c, medidor);
    EXPECT_EQ(ajuste("Medida de la gráfica"), "reloj");
    EXPECT_TRUE(aviso("gpu_reloj"));
    EXPECT_EQ(ajuste("Driver"), "555.1");
    EXPECT_EQ(ajuste("Gráfica frenada por"), "consumo, calor");
    EXPECT_EQ(ajuste("Gráfica MHz"), "2500 MHz");
    EXPECT_EQ(ajuste("VRAM MHz"), "11200 MHz");
    // The higher of 70.25 and 75.5, taken across the scenes and not from the last one.
    EXPECT_EQ(ajuste("Gráfica temp. máx."), "75.5 °C");
    EXPECT_EQ(ajuste("Gráfica voltaje máx."), "1.050 V");
    EXPECT_EQ(ajuste("Gráfica consumo máx."), "300.0 W");
    EXPECT_EQ(ajuste("Gráfica ventilador máx."), "1800 RPM");
    // A sensor that no scene reported leaves its line out instead of showing zero.
    EXPECT_FALSE(ajuste("Gráfica punto caliente máx."));
    // Errors are added up over the scenes, 2 + 1, unlike the sensor readings, which keep their
    // maximum.
    EXPECT_FLOAT_EQ(*aviso("errores_gpu")->n, 3);
    // 300 frames at 300 W.
    EXPECT_DOUBLE_EQ(buscar("gpu.1080p.fps_vatio")->valor, 1);
}

}  // namespace prueba_fases
