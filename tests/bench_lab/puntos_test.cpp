/*
 * Checks how the lab turns its measured figures into scores, warnings and a verdict on whether the
 * run counts. Many of the tests start from a list in which each score comes out at 1000, change or
 * remove a few figures, and compare what puntuar or cerrar makes of the rest. The warning
 * functions append to the Lab they are given, so the order of the calls shows in the result and
 * each table row gets a fresh Lab.
 */
#include "bench/lab/puntos.hpp"

#include <gtest/gtest.h>

#include "bench/estres_entorno.hpp"

namespace prueba_puntos {

using namespace bench;
using namespace bench::lab;

// ruido is the spread between repeats in percent. Its default of 0 keeps a figure clear of both
// the spread and the instability warnings.
Dato d(std::string id, double valor, float ruido = 0) {
    Dato x;
    x.id = std::move(id);
    x.valor = valor;
    x.ruido = ruido;
    return x;
}

// Every value at its reference: each score 1000.
std::vector<Dato> en_referencia() {
    std::vector<Dato> r;
    // The single-thread geometric mean 1000, the all-threads one 9850 (1000 once divided).
    for (const char* c : {"comprimir", "resumenes", "fisica", "logica", "juego"}) {
        r.push_back(d(std::string("cpu.") + c + ".1", 1000));
        r.push_back(d(std::string("cpu.") + c + ".n", 9850));
    }
    // The vector load has its own reference constants, but it is required like the other loads:
    // without its .n figure there is no processor score.
    r.push_back(d("cpu.vectorial.1", kVectorial1));
    r.push_back(d("cpu.vectorial.n", kVectorialN));
    r.push_back(d("ram.lectura", 63.9));
    r.push_back(d("ram.latencia", 91.7));
    r.push_back(d("ram.latencia_carga", 180.2));
    r.push_back(d("gpu.1080p.fps", 295.5));
    r.push_back(d("gpu.1440p.fps", 223.0));
    r.push_back(d("gpu.4k.fps", 137.3));
    r.push_back(d("gpu.tflops", 15.2));
    r.push_back(d("gpu.vram.lectura", 565));
    r.push_back(d("dx12.1080p.fps", 295.5));
    r.push_back(d("dx12.1440p.fps", 223.0));
    r.push_back(d("dx12.4k.fps", 137.3));
    return r;
}

// Matches by prefix, so a short one removes more than one figure: "ram.latencia" would take
// ram.latencia_carga with it. The list is taken by value and the caller's copy stays whole.
std::vector<Dato> sin(std::vector<Dato> v, std::string_view prefijo) {
    std::erase_if(v, [&](const Dato& x) { return x.id.starts_with(prefijo); });
    return v;
}

std::vector<std::string> ids(const std::vector<Aviso>& a) {
    std::vector<std::string> r;
    for (const auto& x : a) r.push_back(x.id);
    return r;
}

TEST(Puntos, referencias_y_partes_que_faltan) {
    using P = std::optional<std::uint32_t>;
    // Doubling each processor figure gives 2000 for that part and 1000 × 2^0.35 = 1274.6, so 1275,
    // for the total.
    auto doble_cpu = en_referencia();
    for (auto& x : doble_cpu)
        if (x.id.starts_with("cpu.")) x.valor *= 2;
    // Latency counts inversely, so four times the time lowers the score. The id is compared whole,
    // which leaves ram.latencia_carga at its reference. The halved memory score takes the total to
    // 1000 × 0.5^0.15 = 901.
    auto ram_lenta = en_referencia();
    for (auto& x : ram_lenta)
        if (x.id == "ram.latencia") x.valor = 91.7 * 4;  // (1/4)^0.5: half
    // A rate of 0 is treated as not measured: the graphics score and the total are absent, not 0.
    auto gpu_cero = en_referencia();
    for (auto& x : gpu_cero)
        if (x.id == "gpu.4k.fps") x.valor = 0;
    // An empty optional means no score. A missing processor, memory or graphics figure removes
    // that part and the total, while the other parts keep theirs. The total does not need dx12.
    struct Caso {
        const char* nombre;
        std::vector<Dato> datos;
        P total, cpu, ram, gpu, dx12;
    } casos[] = {
        {"todo en referencia", en_referencia(), 1000, 1000, 1000, 1000, 1000},
        {"solo procesador", sin(sin(sin(en_referencia(), "ram."), "gpu."), "dx12."), {}, 1000, {}, {}, {}},
        {"sin cpu.juego.1", sin(en_referencia(), "cpu.juego.1"), {}, {}, 1000, 1000, 1000},
        {"sin vectorial", sin(en_referencia(), "cpu.vectorial.n"), {}, {}, 1000, 1000, 1000},
        {"sin latencia bajo carga", sin(en_referencia(), "ram.latencia_carga"), {}, 1000, {}, 1000, 1000},
        {"sin dx12", sin(en_referencia(), "dx12."), 1000, 1000, 1000, 1000, {}},
        {"una resolucion a 0 no cuenta", gpu_cero, {}, 1000, 1000, {}, 1000},
        {"procesador al doble", doble_cpu, 1275, 2000, 1000, 1000, 1000},  // 2^0.35
        {"memoria a la mitad", ram_lenta, 901, 1000, 500, 1000, 1000},      // 0.5^0.15
        {"nada", {}, {}, {}, {}, {}, {}},
    };
    for (const auto& c : casos) {
        const Puntos p = puntuar(c.datos);
        EXPECT_EQ(p.total, c.total) << c.nombre;
        EXPECT_EQ(p.cpu, c.cpu) << c.nombre;
        EXPECT_EQ(p.ram, c.ram) << c.nombre;
        EXPECT_EQ(p.gpu, c.gpu) << c.nombre;
        EXPECT_EQ(p.dx12, c.dx12) << c.nombre;
    }
}

TEST(Puntos, variacion_solo_de_las_medidas_vigiladas) {
    // n is the largest spread above 5 % among the watched figures. In the fifth row
    // gpu.vram.escritura has 40 but is not watched, so the 9 of ram.latencia wins. A value of 0
    // does not exclude a figure.
    struct Caso {
        std::vector<Dato> datos;
        std::optional<float> n;
    } casos[] = {
        {{d("cpu.juego_cache.n", 1, 30)}, std::nullopt},
        {{d("cpu.todos", 1, 30)}, std::nullopt},
        {{d("gpu.1440p.fps", 1, 6)}, 6.0f},
        {{d("cpu.logica.1", 1, 5)}, std::nullopt},  // 5 % is not above 5
        {{d("cpu.logica.n", 1, 5.5f), d("ram.latencia", 1, 9), d("gpu.vram.escritura", 1, 40)}, 9.0f},
        {{d("ram.lectura", 0, 12)}, 12.0f},
        {{d("gpu.tflops", 1, 7), d("dx12.4k.fps", 1, 8)}, 8.0f},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(mayor_variacion(c.datos), c.n) << c.datos.front().id;
        Lab l;
        l.datos = c.datos;
        avisos_cierre({}, l);
        // Counts by id because closing may add other warnings; this one must appear once or not at
        // all.
        EXPECT_EQ(std::count_if(l.avisos.begin(), l.avisos.end(), [](const Aviso& a) { return a.id == "variacion"; }),
                  c.n ? 1 : 0);
    }
}

// A memory figure that did not repeat is named and scored without, not with, its wild value.
TEST(Puntos, una_medida_de_memoria_que_no_se_repite_queda_fuera_de_la_puntuacion) {
    // Changes figures that are already in the reference list. An id that is not there is passed
    // over silently, which is why the ram.l1 case adds its own entry.
    auto con = [](std::initializer_list<std::tuple<const char*, double, float>> cambios) {
        auto v = en_referencia();
        for (const auto& [id, valor, ruido] : cambios)
            for (auto& x : v)
                if (x.id == id) x.valor = valor, x.ruido = ruido;
        return v;
    };
    struct Caso {
        const char* nombre;
        std::vector<Dato> datos;
        std::optional<std::uint32_t> ram;
        std::vector<std::string> inestables;
    } casos[] = {
        // At the bound it still counts: half the latency's 0.5 weight, a score of 500.
        {"latencia en el límite", con({{"ram.latencia", 91.7 * 4, 25.0f}}), 500, {}},
        {"latencia disparada", con({{"ram.latencia", 91.7 * 4, 25.1f}}), 1000, {"ram.latencia"}},
        // The two latencies share the whole weight, 2:1: (2^0.5 × (1/4)^0.25)^(1/0.75) = 1.
        {"lectura fuera, las otras dos",
         con({{"ram.lectura", 6.4, 80}, {"ram.latencia", 91.7 / 2, 3}, {"ram.latencia_carga", 180.2 * 4, 4}}), 1000,
         {"ram.lectura"}},
        {"las tres fuera", con({{"ram.lectura", 1, 30}, {"ram.latencia", 1, 30}, {"ram.latencia_carga", 1, 30}}),
         std::nullopt, {"ram.lectura", "ram.latencia", "ram.latencia_carga"}},
        // The caches are no part of the score but are flagged all the same.
        {"l1 disparada", [&] {
             auto v = en_referencia();
             v.push_back(d("ram.l1", 13.7, 900));
             return v;
         }(), 1000, {"ram.l1"}},
        // A processor figure that varied is only the spread warning's business.
        {"procesador que varió", con({{"cpu.logica.1", 1000, 40}}), 1000, {}},
    };
    for (const auto& c : casos) {
        Lab l;
        l.datos = c.datos;
        cerrar({}, l);
        EXPECT_EQ(l.puntos.ram, c.ram) << c.nombre;
        std::vector<std::string> nombrados;
        for (const auto& a : l.avisos) {
            // A spread this large also raises the variacion warning, so the others are skipped.
            // For inestable, texto holds the figure's id and n its spread, which must lie strictly
            // above the bound: 25.0 still counts, 25.1 does not.
            if (a.id != "inestable") continue;
            nombrados.push_back(a.texto.value_or(""));
            EXPECT_GT(*a.n, kRuidoInestable) << c.nombre;
        }
        EXPECT_EQ(nombrados, c.inestables) << c.nombre;
        // Unstable memory figures cost their share of the score, or all of it when the three are
        // out, but never the run's validity in these cases.
        EXPECT_TRUE(l.valida) << c.nombre;
    }
}

TEST(Puntos, validez) {
    // Validity depends on which warnings are present, not on how many: six harmless ones together
    // still pass. Heat on the graphics card invalidates the run even with no warning.
    struct Caso {
        std::vector<std::string> avisos;
        bool gpu_calor, valida;
    } casos[] = {
        {{}, false, true},
        {{"sin_enchufe"}, false, false},
        {{"gpu_reloj", "rebar", "pcie_lento", "poca_ram_lab", "variacion", "whea"}, false, true},
        {{"driver_gpu", "vram_errores", "otra_grafica", "sin_temperatura", "pawnio_sin_temp"}, false, true},
        {{}, true, false},
    };
    for (const auto& c : casos) {
        std::vector<Aviso> a;
        for (const auto& id : c.avisos) a.push_back(Aviso{id, {}, {}, {}});
        EXPECT_EQ(es_valida(a, c.gpu_calor), c.valida) << ::testing::PrintToString(c.avisos);
    }
    // Each invalidating id has to be enough by itself.
    for (const char* id : kInvalidantes) EXPECT_FALSE(es_valida({Aviso{id, {}, {}, {}}}, false)) << id;
}

TEST(Puntos, avisos_del_entorno_en_su_orden) {
    estres::Entorno e;
    e.carga_pct = 40.5f;
    e.procesos = {{"compilador", 20}, {"navegador", 5}};
    e.sin_enchufe = true;
    e.ahorro = true;
    e.hilos = 12;
    e.hilos_quitados = 4;
    Lab l;
    avisos_entorno(e, l);
    ASSERT_EQ(ids(l.avisos), (std::vector<std::string>{"carga", "sin_enchufe", "ahorro", "afinidad"}));
    EXPECT_EQ(l.avisos[0], (Aviso{"carga", 40.5f, {}, "compilador, navegador"}));
    // n is the number of threads taken away and m the number there would be without that: 12 + 4 =
    // 16.
    EXPECT_EQ(l.avisos[3], (Aviso{"afinidad", 4.0f, 16.0f, {}}));

    estres::Entorno tranquilo;
    tranquilo.carga_pct = 15.0f;  // not above the line
    Lab t;
    avisos_entorno(tranquilo, t);
    EXPECT_TRUE(t.avisos.empty());
    // t is reused because the call above left it empty. 15.0 gives no warning and 15.1 does, so
    // the bound itself is allowed.
    tranquilo.carga_pct = 15.1f;
    avisos_entorno(tranquilo, t);
    EXPECT_EQ(t.avisos, (std::vector<Aviso>{{"carga", 15.1f, {}, ""}}));
}

TEST(Puntos, avisos_de_los_sensores) {
    // The first count is the successes and the sum of the four is the total: {15, 0, 0, 5} reads
    // "15 / 20" and warns, while 16 of 20 does not. The largest failure count picks the warning.
    // On a tie the third count beats the second, and the second beats the fourth.
    struct Caso {
        const char* nombre;
        RecuentoSensores r;
        std::optional<Aviso> aviso;
        std::optional<std::string> ajuste;
    } casos[] = {
        {"15 de 20", {15, 0, 0, 5}, Aviso{"pawnio_sin_temp", 15.0f, 20.0f, {}}, "15 / 20"},
        {"16 de 20", {16, 0, 0, 4}, std::nullopt, "16 / 20"},
        {"sin respuesta", {1, 5, 2, 2}, Aviso{"pawnio_sin_respuesta", 1.0f, 10.0f, {}}, "1 / 10"},
        {"empate respuesta y temperatura", {0, 3, 0, 3}, Aviso{"pawnio_sin_respuesta", 0.0f, 6.0f, {}}, "0 / 6"},
        {"antitrampas", {0, 2, 2, 1}, Aviso{"pawnio_antitrampas", 0.0f, 5.0f, {}}, "0 / 5"},
        {"nada contado", {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        Lab l;
        avisos_sensores(true, true, {}, c.r, l);
        EXPECT_EQ(l.avisos.empty() ? std::nullopt : std::optional<Aviso>(l.avisos.front()), c.aviso) << c.nombre;
        EXPECT_EQ(l.ajustes.empty() ? std::nullopt : std::optional<std::string>(l.ajustes.front().second), c.ajuste)
            << c.nombre;
        if (!l.ajustes.empty()) EXPECT_EQ(l.ajustes.front().first, "Sensores avanzados");
    }

    // Without the service's processor part only the samples decide.
    std::vector<MuestraLab> sin_temp(3), con_temp(3);
    // One temperature among the three samples is enough to hold the warning back.
    con_temp[1].lectura.temp = 60.0f;
    struct Otro {
        bool cpu_o_ram;
        std::vector<MuestraLab>* muestras;
        bool aviso;
    } otros[] = {{true, &sin_temp, true}, {true, &con_temp, false}, {false, &sin_temp, false}};
    for (const auto& o : otros) {
        Lab l;
        // The counts would give a warning and a setting in the other mode; with the first argument
        // false they must have no effect.
        avisos_sensores(false, o.cpu_o_ram, *o.muestras, {0, 9, 0, 9}, l);
        EXPECT_EQ(ids(l.avisos), o.aviso ? std::vector<std::string>{"sin_temperatura"} : std::vector<std::string>{});
        EXPECT_TRUE(l.ajustes.empty());
    }
}

TEST(Puntos, cierre_calor_errores_y_registro_de_errores) {
    Lab l;
    Cierre c;
    c.errores_cpu = 3;
    c.calor = true;
    c.umbral = 90;
    c.fase_calor = "lab_escala";
    c.whea = whea::Whea{};  // a readable log with nothing in it
    cerrar(c, l);
    // The warnings come in a fixed order, and a readable log adds its own even when its counts are
    // 0.
    ASSERT_EQ(ids(l.avisos), (std::vector<std::string>{"errores", "parada_calor", "whea"}));
    EXPECT_EQ(l.avisos[0].n, 3.0f);
    EXPECT_EQ(l.avisos[1], (Aviso{"parada_calor", 90.0f, {}, "lab_escala"}));
    EXPECT_EQ(l.avisos[2].n, 0.0f);
    EXPECT_EQ(l.avisos[2].m, 0.0f);
    EXPECT_EQ(l.ajustes, (std::vector<ParTexto>{{"WHEA", *l.avisos[2].texto}}));
    EXPECT_FALSE(l.valida);
    // No figures were given, so no part has a score.
    EXPECT_EQ(l.puntos, Puntos{});

    Lab r;
    Cierre con_driver;
    // The first two counts go into the whea warning, and the last one, when not 0, adds
    // driver_gpu. Neither makes the run invalid.
    con_driver.whea = whea::Whea{5, 2, 1, 0, 3};
    cerrar(con_driver, r);
    ASSERT_EQ(ids(r.avisos), (std::vector<std::string>{"whea", "driver_gpu"}));
    EXPECT_EQ(r.avisos[0].n, 5.0f);
    EXPECT_EQ(r.avisos[0].m, 2.0f);
    EXPECT_EQ(r.avisos[1].n, 3.0f);
    EXPECT_TRUE(r.valida);

    Lab sin_registro;
    cerrar({}, sin_registro);
    EXPECT_TRUE(sin_registro.avisos.empty()) << "no log: no whea warning";
    EXPECT_TRUE(sin_registro.ajustes.empty());
}

TEST(Puntos, errores_de_la_grafica_se_suman_en_un_aviso) {
    Lab l;
    // The second call adds to the existing warning, 2 + 3 = 5, and leaves it in its place ahead of
    // rebar.
    sumar_errores_gpu(l, 2);
    l.avisos.push_back(Aviso{"rebar", {}, {}, {}});
    sumar_errores_gpu(l, 3);
    EXPECT_EQ(l.avisos, (std::vector<Aviso>{{"errores_gpu", 5.0f, {}, {}}, {"rebar", {}, {}, {}}}));
    // A warning without a number counts as 0, so adding 4 gives 4.
    Lab sin_n;
    sin_n.avisos.push_back(Aviso{"errores_gpu", {}, {}, {}});
    sumar_errores_gpu(sin_n, 4);
    EXPECT_EQ(sin_n.avisos.front().n, 4.0f);
}

}  // namespace prueba_puntos
