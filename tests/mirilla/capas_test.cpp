// The overlays' shared helpers over fake platforms: the capture choice and its counter, window
// replacement, the monitor of the window in front, the size factor, and whether the window in
// front is a running game's, with its process ending under the read.
#include "mirilla/capas.hpp"
#include "mirilla/mirilla.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "nucleo/diag.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace {

using plataforma::Monitor;
using plataforma::Rectangulo;
using plataforma::VentanaDelante;

// A window that draws nothing and answers only its number. That number is how the tests tell a
// replaced window from one that was kept.
class CapaFalsa final : public plataforma::VentanaCapa {
public:
    explicit CapaFalsa(std::uint32_t id) : id_(id) {}
    std::uint32_t id() const override { return id_; }
    void atender_mensajes() override {}
    void pintar(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::span<const std::uint32_t>) override {}
    void mostrar() override {}
    void ocultar() override {}
    void encima() override {}

private:
    std::uint32_t id_;
};

// Hands out numbered windows, starting at 1. A refused creation returns before siguiente advances,
// so failures leave no gap in the numbers.
class CapasFalsas final : public plataforma::VentanasCapa {
public:
    bool fallar = false;
    // Three states: true, false, and empty when the platform cannot tell, which is how each test
    // starts.
    std::optional<bool> hay_compositor;
    std::uint32_t siguiente = 1;
    std::unique_ptr<plataforma::VentanaCapa> crear(const std::string&) override {
        if (fallar) return nullptr;
        return std::make_unique<CapaFalsa>(siguiente++);
    }
    std::optional<bool> compositor() override { return hay_compositor; }
};

// The window in front, one answer per read (the last one repeats).
class DelanteGuion final : public plataforma::ListaVentanas {
public:
    // Must hold at least one entry before delante() runs, because front() on an empty deque is
    // undefined. A test assigns a whole new script whenever the window in front should change.
    std::deque<std::optional<VentanaDelante>> guion;
    int lecturas = 0;
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return std::nullopt; }
    std::optional<VentanaDelante> delante() override {
        ++lecturas;
        auto r = guion.front();
        if (guion.size() > 1) guion.pop_front();
        return r;
    }
};

// Puts the fakes in place of the platform services before each test and removes them afterwards.
// GoogleTest builds a new fixture object for each test, so the counter, the cached answer and the
// captured lines in it never carry over from one test to the next.
class Capas : public ::testing::Test {
protected:
    void SetUp() override {
        plataforma::fijar_ventanas_capa(capas_falsas);
        plataforma::fijar_lista_ventanas(lista);
        plataforma::fijar_procesos(procesos);
        // The callback keeps a pointer to this fixture, so it may stay installed only while the
        // fixture lives. The returned capture is kept so that TearDown can put it back.
        anterior = nucleo::capturar_diag([this](const std::string& l) {
            std::lock_guard g(m);
            lineas.push_back(l);
        });
    }
    void TearDown() override {
        nucleo::capturar_diag(anterior);
        plataforma::fijar_ventanas_capa(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
        plataforma::fijar_procesos(nullptr);
    }
    // Counts the captured lines that contain the text anywhere. It takes the same mutex as the
    // capture callback, so a line logged from another thread cannot move the vector during the
    // count.
    std::size_t cuantas(std::string_view texto) {
        std::lock_guard g(m);
        return static_cast<std::size_t>(
            std::count_if(lineas.begin(), lineas.end(), [&](const std::string& l) { return l.find(texto) != std::string::npos; }));
    }
    // Registers a process with its path, game or not: the tests add a browser through it as well.
    // What makes it a game is the answer the test's own DeJuego callback gives for that path.
    void juego(plataforma::Pid pid, std::string ruta) {
        plataforma::Proceso p;
        p.pid = pid;
        p.ruta = ruta;
        procesos->agregar(p);
    }

    std::shared_ptr<CapasFalsas> capas_falsas = std::make_shared<CapasFalsas>();
    std::shared_ptr<DelanteGuion> lista = std::make_shared<DelanteGuion>();
    std::shared_ptr<plataforma::prueba::ProcesosFalsos> procesos = std::make_shared<plataforma::prueba::ProcesosFalsos>();
    mirilla::Capas c;
    nucleo::CapturaDiag anterior;
    std::mutex m;
    std::vector<std::string> lineas;
};

// A fresh object already holds false, so setting false leaves the counter at 0. The first true
// makes it 1, the repeated true changes nothing, and going back to false makes it 2.
TEST_F(Capas, ElContadorSoloAvanzaAlCambiarElValor) {
    mirilla::fijar_excluir_capturas(c, false);
    EXPECT_EQ(c.generacion_capturas.load(), 0u);
    mirilla::fijar_excluir_capturas(c, true);
    mirilla::fijar_excluir_capturas(c, true);
    EXPECT_EQ(c.generacion_capturas.load(), 1u);
    mirilla::fijar_excluir_capturas(c, false);
    EXPECT_EQ(c.generacion_capturas.load(), 2u);
}

TEST_F(Capas, RenovarSustituyeTrasUnCambioYReintentaSiFalla) {
    // The caller's own copy of the counter. A window is due for replacement when this copy differs
    // from the shared counter.
    std::uint32_t generacion = c.generacion_capturas.load();
    auto v = mirilla::crear_ventana_capa(c, mirilla::kClaseHud);
    ASSERT_TRUE(v);
    EXPECT_FALSE(mirilla::renovar_ventana_capa(c, v, generacion, mirilla::kClaseHud));
    EXPECT_EQ(v->id(), 1u);

    mirilla::fijar_excluir_capturas(c, true);
    capas_falsas->fallar = true;  // the old window stays, the counter seen too
    EXPECT_FALSE(mirilla::renovar_ventana_capa(c, v, generacion, mirilla::kClaseHud));
    EXPECT_EQ(v->id(), 1u);
    // The copy stays at 0 while the shared counter is already 1. That remaining difference is what
    // makes the next call try again; moving the copy on failure would lose the change.
    EXPECT_EQ(generacion, 0u);
    capas_falsas->fallar = false;
    EXPECT_TRUE(mirilla::renovar_ventana_capa(c, v, generacion, mirilla::kClaseHud));
    EXPECT_EQ(v->id(), 2u);
    EXPECT_EQ(generacion, 1u);
    // X cannot keep a window out of captures: said once per process, however many windows.
    mirilla::crear_ventana_capa(c, mirilla::kClaseMirilla);
    EXPECT_EQ(cuantas("[mirilla] no se pudo sacar de las capturas"), 1u);
}

TEST_F(Capas, SinCompositorSeDiceUnaVez) {
    capas_falsas->hay_compositor = false;
    // The result reports the state on every call, while the log line appears only for the first.
    EXPECT_FALSE(mirilla::avisar_sin_compositor(c));
    EXPECT_FALSE(mirilla::avisar_sin_compositor(c));
    EXPECT_EQ(cuantas("[mirilla] sin compositor: la capa se ve opaca"), 1u);
    capas_falsas->hay_compositor = std::nullopt;  // cannot be told: nothing said
    EXPECT_TRUE(mirilla::avisar_sin_compositor(c));
}

// Rectangles are x, y, width and height, so the second monitor covers x from 1920 up to 4480.
TEST(MonitorDe, MonitorDelanteYPantallaCompleta) {
    Monitor a;
    a.area = {0, 0, 1920, 1080};
    a.primario = true;
    Monitor b;
    b.area = {1920, 0, 2560, 1440};
    const std::vector<Monitor> dos{a, b};
    struct Caso {
        const char* nombre;
        std::optional<VentanaDelante> delante;
        Rectangulo rect;
        bool completa;
    };
    // The oversized window runs from -10 to 1930 across and from -10 to 1090 down. It covers the
    // whole first monitor and spills 10 pixels onto the second, yet must be given to the first as
    // full screen.
    const Caso casos[] = {
        {"sin_ventana_primario", std::nullopt, a.area, false},
        {"ventana_en_el_segundo", VentanaDelante{5, 1, Rectangulo{2000, 100, 800, 600}}, b.area, false},
        {"completa_en_el_segundo", VentanaDelante{5, 1, b.area}, b.area, true},
        {"mas_grande_que_el_monitor", VentanaDelante{5, 1, Rectangulo{-10, -10, 1940, 1100}}, a.area, true},
        {"sin_area_legible", VentanaDelante{5, 1, std::nullopt}, a.area, false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        const auto r = mirilla::monitor_de(k.delante, dos);
        EXPECT_EQ(r.rect, k.rect);
        EXPECT_EQ(r.pantalla_completa, k.completa);
    }
    EXPECT_EQ(mirilla::monitor_de(std::nullopt, {}), mirilla::MonitorJuego{});
}

// The factor is the first height over the second: 1090/1080 is about 1.009 and snaps to 1,
// 4320/1080 is 4 and is cut to 2, and 100/1080 is about 0.09 and is raised to 0.25. A zero divisor
// gives 1.
TEST(FactorEscala, CercaDeUnoEsUnoYSeLimita) {
    EXPECT_DOUBLE_EQ(mirilla::factor_escala(2160, 1440), 1.5);
    EXPECT_NEAR(mirilla::factor_escala(1440, 2160), 0.6667, 1e-3);
    EXPECT_DOUBLE_EQ(mirilla::factor_escala(1090, 1080), 1.0);
    EXPECT_DOUBLE_EQ(mirilla::factor_escala(4320, 1080), 2.0);
    EXPECT_DOUBLE_EQ(mirilla::factor_escala(100, 1080), 0.25);
    EXPECT_DOUBLE_EQ(mirilla::factor_escala(1080, 0), 1.0);
    EXPECT_DOUBLE_EQ(mirilla::escala_monitor({0, 0, 3840, 2160}), 1.0);
}

TEST_F(Capas, JuegoDelanteYSuCache) {
    juego(10, "/juegos/Hollow/juego.x86_64");
    juego(11, "/usr/bin/firefox");
    int preguntas = 0;
    // Counts how often it is asked, which is the only way the test can see the cache at work. With
    // no games listed it answers empty, meaning it cannot tell.
    mirilla::DeJuego de_juego = [&](const std::vector<std::string>& ids, const std::string& exe) -> std::optional<bool> {
        ++preguntas;
        if (ids.empty()) return std::nullopt;
        return exe.starts_with("/juegos/Hollow/");
    };
    const std::vector<std::string> ids{"gog:1"};
    lista->guion = {VentanaDelante{100, 10, std::nullopt}};
    EXPECT_TRUE(mirilla::juego_en_primer_plano(c, ids, de_juego));
    EXPECT_TRUE(mirilla::juego_en_primer_plano(c, ids, de_juego));
    EXPECT_EQ(preguntas, 1);  // same window, same games: the cached answer
    // Another window with another process must be asked about afresh; reusing the cached true
    // would fail here.
    lista->guion = {VentanaDelante{101, 11, std::nullopt}};
    EXPECT_FALSE(mirilla::juego_en_primer_plano(c, ids, de_juego));
    // Whatever cannot be told counts as a game: no games listed, a window without its process.
    EXPECT_TRUE(mirilla::juego_en_primer_plano(c, {}, de_juego));
    lista->guion = {VentanaDelante{102, 0, std::nullopt}};
    EXPECT_TRUE(mirilla::juego_en_primer_plano(c, ids, de_juego));
    lista->guion = {std::nullopt};
    EXPECT_TRUE(mirilla::juego_en_primer_plano(c, ids, de_juego));
}

TEST_F(Capas, ProcesoQueTerminaDuranteLaLecturaNoEsUnNoJuego) {
    juego(10, "/juegos/Hollow/juego.x86_64");
    juego(11, "/usr/bin/firefox");
    mirilla::DeJuego de_juego = [](const std::vector<std::string>&, const std::string& exe) -> std::optional<bool> {
        return exe.starts_with("/juegos/");
    };
    const std::vector<std::string> ids{"gog:1"};
    // A launcher's window goes as its process ends; the game's own window is in front at the
    // second read.
    lista->guion = {VentanaDelante{200, 99, std::nullopt}, VentanaDelante{201, 10, std::nullopt}};
    // Process 99 was never registered, so the first read finds no path for it. The second read
    // meets process 10, whose path is a game's.
    EXPECT_TRUE(mirilla::juego_en_primer_plano(c, ids, de_juego));
    EXPECT_EQ(lista->lecturas, 2);

    // Gone at both reads: the last answer holds, whichever it was.
    lista->guion = {VentanaDelante{300, 11, std::nullopt}};
    // Process 11 is registered, so this is a sure no, and it becomes the answer the next
    // unreadable window falls back on.
    EXPECT_FALSE(mirilla::juego_en_primer_plano(c, ids, de_juego));
    lista->guion = {VentanaDelante{301, 98, std::nullopt}};
    // The script has one entry, so both reads give the unregistered process 98 and the earlier
    // false is kept.
    EXPECT_FALSE(mirilla::juego_en_primer_plano(c, ids, de_juego));
    lista->guion = {VentanaDelante{200, 10, std::nullopt}};
    EXPECT_TRUE(mirilla::juego_en_primer_plano(c, ids, de_juego));
    lista->guion = {VentanaDelante{302, 97, std::nullopt}};
    // The same situation as with process 98, but after a sure yes. Together the two cases show
    // that the fallback follows the last answer and is not a fixed value.
    EXPECT_TRUE(mirilla::juego_en_primer_plano(c, ids, de_juego));
}

}  // namespace
