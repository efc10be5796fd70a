// The overlay threads at rest, through the real start-up: with no game and no preview the HUD and
// the crosshair make no pass and ask the display nothing however far the clock runs, and each
// makes one at once, the clock standing still, when a library game starts or a page asks for a
// preview. The HUD's temperature warning sleeps alike until a game starts.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/pasadas.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "hud/aviso_temp.hpp"
#include "hud/superposicion.hpp"
#include "mirilla/capas.hpp"
#include "mirilla/hilo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace prueba_superposiciones_reposo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What each overlay window went through, by its class: a pass drains the window's messages first.
struct Registro {
    std::mutex m;
    std::map<std::string, int> pasadas, pinturas, mostradas;
    int de(std::map<std::string, int>& cuenta, const std::string& clase) {
        std::lock_guard g(m);
        return cuenta[clase];
    }
};

class CapaContada final : public plataforma::VentanaCapa {
public:
    CapaContada(std::string clase, std::shared_ptr<Registro> r) : clase_(std::move(clase)), r_(std::move(r)) {}
    std::uint32_t id() const override { return 1; }
    void atender_mensajes() override {
        std::lock_guard g(r_->m);
        ++r_->pasadas[clase_];
    }
    void pintar(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::span<const std::uint32_t>) override {
        std::lock_guard g(r_->m);
        ++r_->pinturas[clase_];
    }
    void mostrar() override {
        std::lock_guard g(r_->m);
        ++r_->mostradas[clase_];
    }
    void ocultar() override {}
    void encima() override {}

private:
    std::string clase_;
    std::shared_ptr<Registro> r_;
};

class CapasContadas final : public plataforma::VentanasCapa {
public:
    std::shared_ptr<Registro> r = std::make_shared<Registro>();
    std::unique_ptr<plataforma::VentanaCapa> crear(const std::string& clase) override {
        return std::make_unique<CapaContada>(clase, r);
    }
    std::optional<bool> compositor() override { return true; }
};

// The display's answers about the window in front, counted by the asking thread.
class DelanteContado final : public plataforma::ListaVentanas {
public:
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return std::nullopt; }
    std::optional<plataforma::VentanaDelante> delante() override {
        std::lock_guard g(m_);
        ++preguntas_[nucleo::nombre_hilo_actual()];
        return std::nullopt;
    }
    int de(const std::string& hilo) {
        std::lock_guard g(m_);
        return preguntas_[hilo];
    }

private:
    std::mutex m_;
    std::map<std::string, int> preguntas_;
};

class SuperposicionesReposo : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        carpeta = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common" / "Cumbre";
        apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
        exe = carpeta / "Cumbre" / "Binaries" / "Win64" / "Cumbre.exe";
        monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 0, true)});
        plataforma::fijar_ventanas_capa(capas);
        plataforma::fijar_lista_ventanas(delante);
        plataforma::fijar_monitores(monitores);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        biblioteca::Juego j;
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = "10";
        j.id = "steam:10";
        j.nombre = "Cumbre";
        j.carpeta = carpeta.string();
        j.instalado = true;
        (*a)->biblioteca().reemplazar({j});
        // Both threads made their window, passed once and sleep until woken.
        ASSERT_TRUE(reloj().aguardar_esperas_de(mirilla::kReposo, 2)) << "the overlays never came to rest";
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return pasadas(mirilla::kClaseHud) > 0 && pasadas(mirilla::kClaseMirilla) > 0; }));
    }
    void TearDown() override {
        a.reset();
        plataforma::fijar_ventanas_capa(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
        plataforma::fijar_monitores(nullptr);
    }

    nucleo::reloj::Falso& reloj() { return m.maquina.reloj(); }
    int pasadas(const char* clase) { return capas->r->de(capas->r->pasadas, clase); }
    int pinturas(const char* clase) { return capas->r->de(capas->r->pinturas, clase); }
    // What the overlays asked of the display: the window in front and the monitors.
    int preguntas_a_la_pantalla() {
        const auto listas = monitores->listas_por_hilo();
        int n = delante->de("hud") + delante->de("mirilla");
        for (const char* hilo : {"hud", "mirilla"})
            if (auto it = listas.find(hilo); it != listas.end()) n += it->second;
        return n;
    }
    // The clock runs on a long while nothing happens; the other threads keep their own periods.
    void dejar_pasar(std::chrono::seconds total) {
        for (auto hecho = 0s; hecho < total; hecho += 10s) reloj().avanzar(10s);
    }

    apoyo::MaquinaGraficos m;
    fs::path carpeta, exe;
    std::shared_ptr<CapasContadas> capas = std::make_shared<CapasContadas>();
    std::shared_ptr<DelanteContado> delante = std::make_shared<DelanteContado>();
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    std::optional<apoyo::AplicacionPrueba> a;
};

TEST_F(SuperposicionesReposo, sin_juego_no_hay_pasadas_y_un_juego_que_empieza_las_despierta) {
    const int hud = pasadas(mirilla::kClaseHud), mira = pasadas(mirilla::kClaseMirilla);
    dejar_pasar(4min);
    EXPECT_EQ(pasadas(mirilla::kClaseHud), hud) << "no pass of the HUD at rest";
    EXPECT_EQ(pasadas(mirilla::kClaseMirilla), mira) << "no pass of the crosshair at rest";
    EXPECT_EQ(preguntas_a_la_pantalla(), 0);
    EXPECT_EQ(m.maquina.procesos().listados()["hud"] + m.maquina.procesos().listados()["mirilla"], 0)
        << "no process scan either";

    m.maquina.proceso(4242, "Cumbre.exe", exe.string());
    ASSERT_TRUE(apoyo::pasadas_hasta(reloj(), (*a)->sesiones(),
                                     [&] { return !(*a)->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    // The watcher's wake, not the clock: the overlays' own sleeps are minutes long.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return pasadas(mirilla::kClaseHud) > hud && pasadas(mirilla::kClaseMirilla) > mira; }))
        << "both overlays pass as soon as the game runs";
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return delante->de("mirilla") > 0; }))
        << "the crosshair looks for the game in front";
}

TEST_F(SuperposicionesReposo, una_vista_previa_se_muestra_sin_esperar_a_la_siguiente_pasada) {
    dejar_pasar(1min);
    ASSERT_EQ(pinturas(mirilla::kClaseMirilla), 0);
    ASSERT_TRUE(a->llamar("mirilla_probar", {{"mirilla", Json::object()}}).exito);
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return pinturas(mirilla::kClaseMirilla) > 0; })) << "the crosshair's preview";
    ASSERT_EQ(pinturas(mirilla::kClaseHud), 0);
    ASSERT_TRUE(a->llamar("hud_probar", {{"hud", Json::object()}}).exito);
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return pinturas(mirilla::kClaseHud) > 0; })) << "the HUD's preview";

    // The previews withdrawn, both overlays sleep again without a question to the display.
    ASSERT_TRUE(a->llamar("mirilla_probar", {{"mirilla", nullptr}}).exito);
    ASSERT_TRUE(a->llamar("hud_probar", {{"hud", nullptr}}).exito);
    ASSERT_TRUE(reloj().aguardar_esperas_de(mirilla::kReposo, 2));
    // A pass with a preview asks whether the main window is seen, and the test's main loop
    // answers no such question: that pass ends on its two-second bound, after the wait above
    // may already count. Settled when nothing moves over a span longer than that bound.
    int visto = -1;
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        const int ahora = pasadas(mirilla::kClaseHud) + pasadas(mirilla::kClaseMirilla) + preguntas_a_la_pantalla();
        if (ahora == visto) return true;
        visto = ahora;
        std::this_thread::sleep_for(2500ms);
        return false;
    }));
    const int antes = preguntas_a_la_pantalla();
    const int hud = pasadas(mirilla::kClaseHud), mira = pasadas(mirilla::kClaseMirilla);
    dejar_pasar(4min);
    EXPECT_EQ(preguntas_a_la_pantalla(), antes);
    EXPECT_EQ(pasadas(mirilla::kClaseHud), hud);
    EXPECT_EQ(pasadas(mirilla::kClaseMirilla), mira);
}

TEST_F(SuperposicionesReposo, el_aviso_de_temperatura_vigila_mientras_dura_un_juego) {
    // The wiring: the session watcher's wake reaches the warning, which then reads every two
    // seconds, and sleeps again once the game ends (its sleep itself is the HUD's own test).
    m.maquina.proceso(4242, "Cumbre.exe", exe.string());
    ASSERT_TRUE(apoyo::pasadas_hasta(reloj(), (*a)->sesiones(),
                                     [&] { return !(*a)->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    // The warning is on by default: with the game running its readings are two seconds apart.
    EXPECT_TRUE(reloj().aguardar_esperas_de(hud::kPausaJugando)) << "the warning watches the game";

    m.maquina.procesos().finalizar(4242);
    ASSERT_TRUE(apoyo::pasadas_hasta(reloj(), (*a)->sesiones(),
                                     [&] { return (*a)->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    EXPECT_TRUE(reloj().aguardar_esperas_de(hud::kPausaSinJuego, 3)) << "the three overlays asleep again once the game ended";
}

}  // namespace prueba_superposiciones_reposo
