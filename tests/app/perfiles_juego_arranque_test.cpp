// A game's profile through the real start-up and the bridge: the card names a graphics preset,
// the library's launch puts it into the game's settings file, the session watcher sees the game
// (a stand-in process) run and end, and the file returns byte for byte to what it was. A
// give-back that cannot read the settings keeps what is owed, and the next start gives it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "graficos/perfiles_juego.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/acciones_grabadas.hpp"
#include "replay/ajustes.hpp"

namespace prueba_perfiles_arranque {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAjustes = "[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=0\nsg.TextureQuality=1\n";

class PerfilesJuegoArranque : public ::testing::Test {
protected:
    void SetUp() override {
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
        apoyo::escribir(datos / "graficos_perfiles.json",
                        R"({"activo":true,"juegos":{"steam:10":{"perfiles":[{"nombre":"Alto","fecha":1,)"
                        R"("valores":{"sg.ShadowQuality":"3","sg.TextureQuality":"2"}}]}}})");
        carpeta = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common" / "Cumbre";
        apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
        ini = m.gameusersettings(m.local() / "Cumbre", kAjustes);
        exe = carpeta / "Cumbre" / "Binaries" / "Win64" / "Cumbre.exe";
    }

    biblioteca::Juego juego() const {
        biblioteca::Juego j;
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = "10";
        j.id = "steam:10";
        j.nombre = "Cumbre";
        j.carpeta = carpeta.string();
        j.lanzador = biblioteca::Enlace{"steam://rungameid/10"};
        j.instalado = true;
        return j;
    }

    // The stand-in game in the fixture machine's process table, or ended; the clock moves so the
    // session watcher's rounds come, until `condicion` holds.
    template <class F>
    bool rondas_hasta(apoyo::AplicacionPrueba& a, bool jugando, F condicion) {
        if (jugando && !jugando_) m.maquina.proceso(4242, "Cumbre.exe", exe.string());
        if (!jugando && jugando_) m.maquina.procesos().finalizar(4242);
        jugando_ = jugando;
        return apoyo::pasadas_hasta(m.maquina.reloj(), a->sesiones(), condicion);
    }

    Json puestos() const {
        const auto d = perfiles_juego::leer_perfiles_juego();
        auto it = d.graficos_puestos.find("steam:10");
        if (it == d.graficos_puestos.end()) return nullptr;
        return Json(it->second);
    }

    apoyo::MaquinaGraficos m;
    fs::path datos, carpeta, ini, exe;
    bool jugando_ = false;
};

TEST_F(PerfilesJuegoArranque, lanzar_y_devolver) {
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({juego()});

    auto r = a.llamar("perfil_juego_guardar", {{"id", "steam:10"}, {"perfil", {{"graficos", "Alto"}}}, {"replay", 3}});
    ASSERT_TRUE(r.exito) << r.error;
    const Json vista = Json::parse(r.json);
    EXPECT_EQ(vista["perfil"]["graficos"], "Alto");
    EXPECT_EQ(vista["graficos"], Json::array({"Alto"}));
    EXPECT_EQ(vista["replay"], 5) << "the recorder's settings keep the shortest length allowed";
    EXPECT_EQ(replay::leer_ajustes().por_juego.at("steam:10"), 5u);
    EXPECT_EQ(vista["huds"], Json::array()) << "no saved HUD layout to offer yet";

    ASSERT_TRUE(a.llamar("lanzar_juego", {{"id", "steam:10"}}).exito);
    EXPECT_EQ(m.maquina.acciones().pedidas(),
              (std::vector<plataforma::prueba::AccionPedida>{{"abrir", "steam://rungameid/10"}}));
    EXPECT_EQ(apoyo::leer(ini), "[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=3\nsg.TextureQuality=2\n");
    EXPECT_EQ(puestos()["antes"], (Json{{"sg.ShadowQuality", "0"}, {"sg.TextureQuality", "1"}}));

    ASSERT_TRUE(rondas_hasta(a, true, [&] { return !a->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    ASSERT_TRUE(rondas_hasta(a, false, [&] { return puestos().is_null(); })) << puestos().dump();
    EXPECT_EQ(apoyo::leer(ini), kAjustes);
}

// The watcher's passes come on the background beat while nothing runs; while a game runs it
// watches the game's processes on a thread of its own, so the end is heard with no clock moving,
// and then it is back on the beat, where the next game is found.
TEST_F(PerfilesJuegoArranque, el_fin_de_un_juego_se_oye_al_momento_y_el_vigilante_vuelve_al_latido) {
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({juego()});
    auto vigilantes = [&] {
        auto v = a->hilos().en_marcha();
        return std::count(v.begin(), v.end(), "vigilante");
    };
    ASSERT_TRUE(rondas_hasta(a, true, [&] { return !a->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        const auto e = m.maquina.procesos().esperas();
        return !e.empty() && e.back() == std::vector<plataforma::Pid>{4242};
    })) << "the game's process is waited for";
    EXPECT_EQ(vigilantes(), 1);

    m.maquina.procesos().finalizar(4242);
    jugando_ = false;
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return a->sesiones().juegos_en_marcha.bloquear()->empty(); }, 10s))
        << "the end is heard without the clock moving";
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return vigilantes() == 1; }));

    m.maquina.proceso(4343, "Cumbre.exe", exe.string());
    EXPECT_TRUE(apoyo::pasadas_hasta(m.maquina.reloj(), a->sesiones(),
                                     [&] { return !a->sesiones().juegos_en_marcha.bloquear()->empty(); }, 12, 5s)) << "the next game is found by the passes on the beat";
}

TEST_F(PerfilesJuegoArranque, una_devolucion_fallida_queda_para_el_siguiente_arranque) {
    {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        a->biblioteca().reemplazar({juego()});
        ASSERT_TRUE(a.llamar("perfil_juego_guardar", {{"id", "steam:10"}, {"perfil", {{"graficos", "Alto"}}}}).exito);
        ASSERT_TRUE(a.llamar("lanzar_juego", {{"id", "steam:10"}}).exito);
        ASSERT_FALSE(puestos().is_null());
        ASSERT_TRUE(rondas_hasta(a, true, [&] { return !a->sesiones().juegos_en_marcha.bloquear()->empty(); }));
        // The settings file is away while the game closes: nothing can go back, the entry stays.
        fs::rename(ini, ini.string() + ".fuera");
        ASSERT_TRUE(rondas_hasta(a, false, [&] { return a->sesiones().juegos_en_marcha.bloquear()->empty(); }));
        rondas_hasta(a, false, [] { return true; });
        EXPECT_FALSE(puestos().is_null());
    }
    fs::rename(ini.string() + ".fuera", ini);
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({juego()});
    // The start-up give-back comes 8 s after the first listing.
    ASSERT_TRUE(a.llamar("listar_juegos").exito);
    // The fixture's stores hold no game: the listing emptied the library, which gets it back.
    a->biblioteca().reemplazar({juego()});
    const auto fin = std::chrono::steady_clock::now() + 60s;
    while (!puestos().is_null() && std::chrono::steady_clock::now() < fin) {
        m.maquina.reloj().avanzar(2s);
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(puestos().is_null());
    EXPECT_EQ(apoyo::leer(ini), kAjustes);
}

}  // namespace prueba_perfiles_arranque
