// The benchmark window's processor side: the frame-time summary, the fit scale, the frame
// watchdog, and the frame loop on a stand-in scene under the fake clock.
#include "bench/gpu/ventana.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <condition_variable>
#include <map>
#include <thread>

#include "apoyo/esperar.hpp"
#include "bench/estres_gpu.hpp"
#include "bench/gpu/medida.hpp"
#include "nucleo/json.hpp"

namespace {

using namespace std::chrono_literals;
using bench_gpu::RegistroFotograma;

RegistroFotograma reloj(double t) { return {false, 0, 0, t}; }
RegistroFotograma marcado(std::uint64_t b, std::uint64_t e, double t) { return {true, b, e, t}; }

TEST(Resumen, metodo_del_reloj_sin_el_primer_fotograma) {
    const auto r = bench_gpu::resumir({reloj(0.5), reloj(1.0), reloj(1.010), reloj(1.030)}, false, 1.0, 1.0, 1);
    EXPECT_FALSE(r.gpu);
    ASSERT_EQ(r.fps.size(), 1u);
    // 500, 10 and 20 ms: the warm-up frame gives the first pass frame its time, and is not counted.
    EXPECT_EQ(r.fotogramas, 3u);
    EXPECT_NEAR(r.fps[0], 3.0 / 0.530, 1e-9);
    EXPECT_DOUBLE_EQ(r.p99_ms, 500.0);
}

TEST(Resumen, metodo_gpu_con_marcas_que_se_solapan) {
    // 1 ms a tick. The second frame began before the first ended: it counts only from that end.
    const std::vector<RegistroFotograma> rs = {marcado(100, 200, 1.1), marcado(150, 300, 1.2), marcado(350, 400, 1.3)};
    const auto r = bench_gpu::resumir(rs, true, 1'000'000.0, 1.0, 1);
    EXPECT_TRUE(r.gpu);
    EXPECT_EQ(r.fotogramas, 2u) << "m = 0 at the start: the first frame has no time";
    EXPECT_NEAR(r.fps[0], 2.0 / 0.150, 1e-9);
    EXPECT_DOUBLE_EQ(r.p99_ms, 100.0);
    // A record without timestamps sends the whole run to the clock.
    auto sin = rs;
    sin[1].con_gpu = false;
    EXPECT_FALSE(bench_gpu::resumir(sin, true, 1'000'000.0, 1.0, 1).gpu);
    // So does a scene that measures none.
    EXPECT_FALSE(bench_gpu::resumir(rs, false, 1'000'000.0, 1.0, 1).gpu);
}

TEST(Resumen, pasadas_vacias_y_sin_tiempos) {
    // Every frame falls in the first pass: the second has fps 0; frames after the last pass and in
    // the warm-up are not used.
    const auto r = bench_gpu::resumir({reloj(1.0), reloj(2.0), reloj(3.0), reloj(40.0)}, false, 1.0, 1.0, 2);
    ASSERT_EQ(r.fps.size(), 2u);
    EXPECT_NEAR(r.fps[0], 1.0, 1e-12);
    EXPECT_EQ(r.fps[1], 0.0);
    EXPECT_EQ(r.fotogramas, 2u);

    // No frame at all: nothing lacks timestamps, so a measuring scene still names the card's method.
    const auto nada = bench_gpu::resumir({}, true, 1.0, 4.0, 3);
    EXPECT_EQ(bench_gpu::linea_fin(nada, 0, 7),
              R"({"fin":{"fps":[0.00,0.00,0.00],"p99_ms":0.000,"p999_ms":0.000,"fotogramas":0,"medida":"gpu","errores":0,"gemas":7}})");
}

TEST(Resumen, percentiles) {
    struct Caso {
        std::uint64_t n;
        double p99, p999;
    };
    // Frame i (from 1) takes i ms: 100 times give the largest for both; with 1,000 the 99th
    // percentile is the 991st smallest.
    for (const auto c : {Caso{100, 100.0, 100.0}, Caso{1000, 991.0, 1000.0}}) {
        std::vector<RegistroFotograma> rs;
        std::uint64_t fin = 0;
        for (std::uint64_t i = 0; i <= c.n; ++i) {
            const std::uint64_t inicio = fin + 5;
            fin = inicio + i;
            rs.push_back(marcado(inicio, fin, 2.0 + static_cast<double>(i) * 1e-4));
        }
        const auto r = bench_gpu::resumir(rs, true, 1'000'000.0, 1.0, 1);
        EXPECT_EQ(r.fotogramas, c.n);
        EXPECT_DOUBLE_EQ(r.p99_ms, c.p99) << c.n;
        EXPECT_DOUBLE_EQ(r.p999_ms, c.p999) << c.n;
    }
}

TEST(Resumen, escala_que_encaja) {
    struct Caso {
        std::uint32_t W, H;
        float x, y;
    };
    for (const auto c : {Caso{960, 540, 1.0f, 1.0f}, Caso{1000, 1000, 1.0f, 0.5625f}, Caso{2560, 1080, 0.75f, 1.0f}}) {
        const auto e = bench_gpu::escala_ajuste(c.W, c.H, 1920, 1080);
        EXPECT_FLOAT_EQ(e[0], c.x) << c.W << "x" << c.H;
        EXPECT_FLOAT_EQ(e[1], c.y) << c.W << "x" << c.H;
    }
}

TEST(Resumen, lineas) {
    EXPECT_EQ(bench_gpu::linea_info("Tarjeta \"X\"\t2", "mesa", "otra", "Immediate", false),
              R"({"info":{"adaptador":"Tarjeta \"X\" 2","driver":"mesa","tipo":"otra","presentacion":"Immediate","version":2,"api":"vulkan"}})");
    EXPECT_EQ(bench_gpu::linea_avance(0.5f), R"({"avance":0.500})");
    EXPECT_EQ(bench_gpu::linea_estres(1.04, 12.345, 3), R"({"estres":{"seg":1.0,"fps":12.3,"errores":3}})");
    EXPECT_EQ(bench_gpu::linea_fin_estres(0, 42), R"({"fin_estres":{"errores":0,"fotogramas":42}})");
    bench_gpu::Resumen r;
    r.fps = {61.234, 59.5};
    r.p99_ms = 20.0;
    r.p999_ms = 33.3333;
    r.fotogramas = 1400;
    r.gpu = true;
    EXPECT_EQ(bench_gpu::linea_fin(r, 2, 29000),
              R"({"fin":{"fps":[61.23,59.50],"p99_ms":20.000,"p999_ms":33.333,"fotogramas":1400,"medida":"gpu","errores":2,"gemas":29000}})");
    // What the stress run reads of them.
    const auto m = bench::estres::leer_mensaje_gpu(bench_gpu::linea_estres(2.0, 30.0, 1));
    ASSERT_TRUE(m && m->estres && m->estres->fps);
    EXPECT_FLOAT_EQ(*m->estres->fps, 30.0f);
    EXPECT_EQ(m->estres->errores, 1u);
    const auto c = bench::estres::leer_mensaje_gpu(bench_gpu::kLineaColgada);
    ASSERT_TRUE(c && c->error);
    EXPECT_EQ(*c->error, "gpu_colgada");
}

// A card whose frames complete when the test lets them, or never (a wait that runs into its
// limit on the fake clock). Timestamps: frame n begins at 1000·n ticks and lasts 500.
class TarjetaFalsa : public bench_gpu::DispositivoVigilado {
public:
    bool colgada = false;
    bool esperar(std::uint64_t envio, std::chrono::nanoseconds limite) override {
        if (colgada) {
            // Only the limit ends it: the fake clock has to pass it.
            nucleo::reloj::esperar(std::stop_token{}, std::chrono::duration_cast<std::chrono::milliseconds>(limite));
            return false;
        }
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return envio <= permitidos_; });
        ultimo_ = envio;
        return true;
    }
    std::optional<std::array<std::uint64_t, 2>> leer_marcas(std::uint32_t hueco) override {
        std::lock_guard l(m_);
        EXPECT_EQ(hueco, (ultimo_ - 1) % 4) << "the slot read is the frame's own";
        leidos_ = ultimo_;
        return std::array<std::uint64_t, 2>{1000 * ultimo_, 1000 * ultimo_ + 500};
    }
    void permitir(std::uint64_t hasta) {
        {
            std::lock_guard l(m_);
            permitidos_ = hasta;
        }
        cv_.notify_all();
    }
    std::uint64_t leidos() {
        std::lock_guard l(m_);
        return leidos_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::uint64_t permitidos_ = UINT64_MAX;
    std::uint64_t ultimo_ = 0, leidos_ = 0;
};

class EscenarioFalso : public bench_gpu::Escenario {
public:
    explicit EscenarioFalso(std::shared_ptr<TarjetaFalsa> t) : tarjeta(std::move(t)) {}
    std::shared_ptr<TarjetaFalsa> tarjeta;
    std::atomic<std::uint64_t> dibujados{0};
    bool con_marcas = true;
    std::vector<bool> ticks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tamanos;

    bench_gpu::EnvioFotograma dibujar(float, bool tick, float) override {
        const std::uint64_t n = ++dibujados;
        ticks.push_back(tick);
        const auto hueco = static_cast<std::uint32_t>((n - 1) % 4);
        // The frame that last used this slot has had its timestamps read.
        if (n > 4 && con_marcas) EXPECT_GE(tarjeta->leidos(), n - 4) << "slot " << hueco << " reused too early";
        return {n, con_marcas, hueco};
    }
    std::uint32_t leer_errores() override { return 0; }
    std::shared_ptr<bench_gpu::DispositivoVigilado> dispositivo() override { return tarjeta; }
    bool marcas() const override { return con_marcas; }
    double periodo_ns() const override { return 1000.0; }  // 500 ticks: 0.5 ms
    std::uint32_t gemas() const override { return 7; }
    void publicar_tamano(std::uint32_t a, std::uint32_t b) override { tamanos.emplace_back(a, b); }
};

struct Corrida {
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<TarjetaFalsa> tarjeta = std::make_shared<TarjetaFalsa>();
    EscenarioFalso* escena = nullptr;
    bench_gpu::EstadoVentana estado;
    std::vector<std::string> lineas;

    explicit Corrida(bench_gpu::Opciones o) {
        estado.opciones = o;
        estado.escribir = [this](std::string_view l) { lineas.emplace_back(l); };
        auto e = std::make_unique<EscenarioFalso>(tarjeta);
        escena = e.get();
        bench_gpu::escena_lista(estado, std::move(e), "{\"info\":{}}");
    }
    // One loop step, then the watchdog catches up before time moves on: completion times are
    // then the step's own.
    bool paso(std::chrono::milliseconds avance) {
        const bool salir = bench_gpu::paso_fotograma(estado);
        if (estado.vigia)
            while (estado.vigia->completados() < estado.vigia->enviados() && !estado.vigia->colgada())
                std::this_thread::yield();
        if (!salir) reloj->avanzar(avance);
        return salir;
    }
};

Json objeto(const std::string& l) {
    auto j = nucleo::json::analizar(l);
    EXPECT_TRUE(j) << l;
    return j ? *j : Json::object();
}

TEST(BucleFotogramas, benchmark_con_avances_y_una_linea_fin) {
    bench_gpu::Opciones o;
    o.calentar = 1.0;
    o.pasadas = 1;
    Corrida c(o);
    int pasos = 0;
    while (!c.paso(100ms)) ASSERT_LT(++pasos, 1000);
    EXPECT_EQ(pasos, 130) << "1 s of warm-up and one 12-second pass at 100 ms a step";
    ASSERT_GE(c.lineas.size(), 3u);
    EXPECT_EQ(c.lineas.front(), "{\"info\":{}}");
    double anterior = 0.0;
    for (std::size_t i = 1; i + 1 < c.lineas.size(); ++i) {
        const double a = objeto(c.lineas[i])["avance"].get<double>();
        EXPECT_GE(a - anterior, 0.0099) << c.lineas[i];
        anterior = a;
    }
    // One line per 0.01 or more of progress: the last lands within a step of the end.
    EXPECT_GE(anterior, 0.98);
    EXPECT_GT(c.lineas.size(), 60u);
    // Frames completed at 1.0 .. 12.9 s, each 0.5 ms of card time.
    EXPECT_EQ(c.lineas.back(),
              R"({"fin":{"fps":[2000.00],"p99_ms":0.500,"p999_ms":0.500,"fotogramas":120,"medida":"gpu","errores":0,"gemas":7}})");
    // The presentation tick: every frame here is 100 ms apart.
    EXPECT_EQ(std::count(c.escena->ticks.begin(), c.escena->ticks.end(), false), 0);
    // Finished: later steps change nothing.
    EXPECT_FALSE(bench_gpu::paso_fotograma(c.estado));
    EXPECT_EQ(c.lineas.back().rfind("{\"fin\":", 0), 0u);
}

// A card whose frames take 5 s (a software renderer): the warm-up waits for two of its frames
// (10 s) and the pass stretches to 15 s to hold three, so the run ends with the card's slow
// rate rather than with none.
TEST(BucleFotogramas, una_tarjeta_lenta_da_una_cifra_lenta) {
    bench_gpu::Opciones o;
    o.calentar = 1.0;
    o.pasadas = 1;
    Corrida c(o);
    c.escena->con_marcas = false;
    c.tarjeta->permitir(0);
    std::uint64_t permitidos = 0;
    int fin = 0;
    for (int s = 0; s <= 60 && !fin; ++s) {
        if (s > 0 && s % 5 == 0) {
            c.tarjeta->permitir(++permitidos);
            const auto hasta = std::min<std::uint64_t>(permitidos, c.estado.vigia->enviados());
            while (c.estado.vigia->completados() < hasta) std::this_thread::yield();
        }
        // Past the pass the frames still in flight may complete: the run waits for them.
        if (s >= 25) c.tarjeta->permitir(UINT64_MAX);
        // The loop is held on a frame in flight as long as the card works on it.
        if (!c.estado.vigia || c.estado.vigia->enviados() - c.estado.vigia->completados() <= 1)
            if (bench_gpu::paso_fotograma(c.estado)) fin = s;
        if (!fin) c.reloj->avanzar(1000ms);
    }
    EXPECT_EQ(fin, 25);
    EXPECT_EQ(c.lineas.back(),
              R"({"fin":{"fps":[0.20],"p99_ms":5000.000,"p999_ms":5000.000,"fotogramas":3,"medida":"reloj","errores":0,"gemas":7}})");
}

TEST(BucleFotogramas, sin_marcas_de_tiempo_el_reloj_mide) {
    // A card without timestamps: every frame goes out without them and the summary times the
    // frames by when the watchdog saw them complete, 100 ms apart.
    bench_gpu::Opciones o;
    o.calentar = 1.0;
    o.pasadas = 1;
    Corrida c(o);
    c.escena->con_marcas = false;
    int pasos = 0;
    while (!c.paso(100ms)) ASSERT_LT(++pasos, 1000);
    ASSERT_EQ(c.estado.registros.size(), 130u);
    EXPECT_TRUE(std::none_of(c.estado.registros.begin(), c.estado.registros.end(),
                             [](const auto& r) { return r.con_gpu; }));
    EXPECT_EQ(c.lineas.back(),
              R"({"fin":{"fps":[10.00],"p99_ms":100.000,"p999_ms":100.000,"fotogramas":120,"medida":"reloj","errores":0,"gemas":7}})");
}

TEST(BucleFotogramas, estres_una_linea_por_segundo_y_el_final) {
    bench_gpu::Opciones o;
    o.estres = true;
    o.segundos = 3.0;
    Corrida c(o);
    int pasos = 0;
    while (!c.paso(100ms)) ASSERT_LT(++pasos, 1000);
    const std::vector<std::string> esperadas = {
        "{\"info\":{}}",
        R"({"estres":{"seg":1.0,"fps":10.0,"errores":0}})",
        R"({"estres":{"seg":2.0,"fps":10.0,"errores":0}})",
        R"({"estres":{"seg":3.0,"fps":10.0,"errores":0}})",
        R"({"fin_estres":{"errores":0,"fotogramas":30}})",
    };
    EXPECT_EQ(c.lineas, esperadas);
    EXPECT_TRUE(c.estado.registros.empty()) << "the stress variant keeps no records";
}

TEST(BucleFotogramas, ticks_de_presentacion_cada_33_ms) {
    bench_gpu::Opciones o;
    o.estres = true;
    Corrida c(o);
    for (int i = 0; i < 10; ++i) c.paso(10ms);
    // 0, 40, 80 ms: a tick at least 33 ms after the last.
    const std::vector<bool> esperados = {true, false, false, false, true, false, false, false, true, false};
    EXPECT_EQ(c.escena->ticks, esperados);
}

TEST(BucleFotogramas, la_carga_deja_la_tarjeta_en_reposo) {
    // 10 ms steps over one second: always drawing gives 100 frames; a 20 % duty level draws only
    // in the first 20 ms of each 100 ms, and sleeps 2 ms (on the fake clock) instead.
    std::map<std::string, std::uint64_t> dibujados;
    for (const std::string carga : {"", "--carga=fija:20"}) {
        bench_gpu::Opciones o;
        o.estres = true;
        Corrida c(o);
        c.estado.carga = bench_gpu::leer_carga({carga});
        for (int i = 0; i < 100; ++i) {
            const auto antes = nucleo::reloj::monotono();
            c.paso(0ms);
            const auto dormido = nucleo::reloj::monotono() - antes;
            c.reloj->avanzar(std::chrono::duration_cast<std::chrono::milliseconds>(10ms - dormido));
        }
        dibujados[carga] = c.escena->dibujados;
    }
    EXPECT_EQ(dibujados[""], 100u);
    EXPECT_EQ(dibujados["--carga=fija:20"], 20u);
}

TEST(BucleFotogramas, nunca_mas_de_dos_en_vuelo_y_los_huecos_se_leen_antes_de_volver) {
    bench_gpu::Opciones o;
    o.estres = true;
    Corrida c(o);
    // The card lags: each frame completes only once the one two later is being drawn. The loop
    // must hold at the limit, and the stand-in scene checks each slot was read before its reuse.
    c.tarjeta->permitir(0);
    std::atomic<bool> fin{false};
    std::thread tarjeta([&] {
        std::uint64_t n = 0;
        while (!fin) {
            const auto dibujados = static_cast<std::uint64_t>(c.escena->dibujados);
            if (dibujados > n) {
                n = dibujados;
                c.tarjeta->permitir(n >= 3 ? n - 2 : 0);
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 40; ++i) {
        bench_gpu::paso_fotograma(c.estado);
        EXPECT_LE(c.estado.vigia->enviados() - c.estado.vigia->completados(), bench_gpu::kEnVuelo);
    }
    fin = true;
    c.tarjeta->permitir(UINT64_MAX);
    tarjeta.join();
    EXPECT_EQ(c.escena->dibujados, 40u);
}

TEST(BucleFotogramas, una_tarjeta_colgada_da_gpu_colgada_y_nada_despues) {
    bench_gpu::Opciones o;
    Corrida c(o);
    c.tarjeta->colgada = true;
    std::thread reloj([&] {
        // The watchdog's wait for the first frame: its limit on the fake clock passes only here, once the
        // third frame is drawn and waits at the limit. Moved sooner, a frame that read the clock
        // after it would report its progress before the watchdog gives up.
        ASSERT_TRUE(c.reloj->aguardar_esperas_de(bench_gpu::kLimitePrimerFotograma));
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return c.escena->dibujados >= 3; }));
        c.reloj->avanzar(bench_gpu::kLimitePrimerFotograma);
    });
    // Two frames may run ahead; the third waits at the limit until the watchdog gives up.
    int pasos = 0;
    while (!bench_gpu::paso_fotograma(c.estado)) ASSERT_LT(++pasos, 10);
    reloj.join();
    EXPECT_EQ(c.escena->dibujados, 3u);
    // Between them at most the heartbeat the wait gave the parent.
    std::erase_if(c.lineas, [](const std::string& l) { return l.starts_with(R"({"avance":)"); });
    EXPECT_EQ(c.lineas, (std::vector<std::string>{"{\"info\":{}}", R"({"error":"gpu_colgada"})"}));
    EXPECT_TRUE(c.estado.terminado);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(bench_gpu::paso_fotograma(c.estado));
    c.estado.final(R"({"cancelada":true})");
    EXPECT_EQ(c.lineas.size(), 2u) << "at most one final line";
    EXPECT_TRUE(c.estado.vigia->terminar().empty());
}

TEST(BucleFotogramas, tamanos_publicados) {
    Corrida c(bench_gpu::Opciones{});
    bench_gpu::cambiar_tamano(c.estado, 960, 540);
    bench_gpu::cambiar_tamano(c.estado, 960, 540);  // unchanged
    bench_gpu::cambiar_tamano(c.estado, 0, 0);      // minimised
    bench_gpu::cambiar_tamano(c.estado, 1000, 1000);
    EXPECT_EQ(c.escena->tamanos, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{960, 540}, {1000, 1000}}));
}

TEST(BucleFotogramas, cerrar_o_escape_cancelan_una_sola_vez) {
    struct Caso {
        const char* nombre;
        SDL_Event evento;
        bool cancela;
    };
    const auto tecla = [](Uint32 tipo, SDL_Keycode k) {
        SDL_Event e{};
        e.type = tipo;
        e.key.keysym.sym = k;
        return e;
    };
    const auto ventana = [](Uint8 que) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = que;
        e.window.data1 = 800;
        e.window.data2 = 600;
        return e;
    };
    SDL_Event salir{};
    salir.type = SDL_QUIT;
    const std::vector<Caso> casos = {
        {"Escape pulsada", tecla(SDL_KEYDOWN, SDLK_ESCAPE), true},
        {"Escape soltada", tecla(SDL_KEYUP, SDLK_ESCAPE), false},
        {"otra tecla", tecla(SDL_KEYDOWN, SDLK_SPACE), false},
        {"cerrar la ventana", ventana(SDL_WINDOWEVENT_CLOSE), true},
        {"salir", salir, true},
        {"foco", ventana(SDL_WINDOWEVENT_FOCUS_LOST), false},
        {"tamaño", ventana(SDL_WINDOWEVENT_SIZE_CHANGED), false},
    };
    for (const auto& c : casos) {
        Corrida r(bench_gpu::Opciones{});
        EXPECT_EQ(bench_gpu::atender_evento(r.estado, c.evento, nullptr), c.cancela) << c.nombre;
        std::vector<std::string> esperadas = {"{\"info\":{}}"};
        if (c.cancela) esperadas.emplace_back(R"({"cancelada":true})");
        EXPECT_EQ(r.lineas, esperadas) << c.nombre;
        EXPECT_EQ(r.estado.terminado, c.cancela) << c.nombre;
        // A second request after the final line writes nothing more.
        EXPECT_TRUE(bench_gpu::atender_evento(r.estado, tecla(SDL_KEYDOWN, SDLK_ESCAPE), nullptr));
        EXPECT_EQ(r.lineas.size(), 2u) << c.nombre;
    }
}

// The watchdog judges progress, not speed: the wait for a frame grows with the slowest frame the
// card has shown, and only the first frame, with nothing to go by, has a fixed limit.
TEST(Vigia, el_limite_sigue_al_fotograma_mas_lento) {
    using namespace std::chrono;
    struct Caso {
        std::uint64_t completados;
        nanoseconds mas_lento, limite;
    } casos[] = {
        {0, 0s, bench_gpu::kLimitePrimerFotograma},
        {0, 500s, bench_gpu::kLimitePrimerFotograma},
        {1, 16ms, bench_gpu::kLimiteFotograma},  // a real card: the fixed floor
        {5, 2500ms, 10s},
        {5, 15s, 60s},  // a software renderer's 15-second frames
        {2, 40s, 160s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(bench_gpu::limite_de_espera(c.completados, c.mas_lento), c.limite)
            << c.completados << " " << c.mas_lento.count();
}

TEST(Vigia, registros_tras_terminar_en_orden) {
    nucleo::reloj::RelojFalso reloj;
    auto tarjeta = std::make_shared<TarjetaFalsa>();
    tarjeta->permitir(0);
    bench_gpu::Vigia v(tarjeta, nucleo::reloj::monotono(), true);
    for (std::uint32_t i = 1; i <= 5; ++i) EXPECT_TRUE(v.enviar({i, i != 3, (i - 1) % 4}));
    EXPECT_EQ(v.enviados(), 5u);
    reloj->avanzar(250ms);
    // Frames still queued when the channel closes are waited for and recorded.
    std::thread soltar([&] { tarjeta->permitir(UINT64_MAX); });
    const auto rs = v.terminar();
    soltar.join();
    ASSERT_EQ(rs.size(), 5u);
    EXPECT_EQ(v.completados(), 5u);
    for (std::size_t i = 0; i < rs.size(); ++i) {
        EXPECT_DOUBLE_EQ(rs[i].t, 0.25);
        EXPECT_EQ(rs[i].con_gpu, i != 2) << i;
        if (rs[i].con_gpu) EXPECT_EQ(rs[i].inicio_gpu, 1000 * (i + 1));
    }
    EXPECT_FALSE(v.enviar({6, false, 1})) << "closed";
    EXPECT_FALSE(v.colgada());
}

}  // namespace
