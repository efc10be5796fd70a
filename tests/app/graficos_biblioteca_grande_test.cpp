// The settings' background pass over a large library, through the real start-up: it records the
// values of the few games that have them and reads the process table once for the whole pass,
// not once per installed game, however many games and processes there are.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace prueba_graficos_biblioteca_grande {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(GraficosBibliotecaGrande, la_pasada_lee_la_tabla_de_procesos_una_vez) {
    apoyo::MaquinaGraficos m;
    const auto datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");

    // Two games with graphics values among many without; every game has its folder.
    std::vector<biblioteca::Juego> juegos;
    const fs::path comun = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common";
    for (int i = 0; i < 80; ++i) {
        biblioteca::Juego j;
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = std::to_string(1000 + i);
        j.id = "steam:" + j.id_tienda;
        j.nombre = i < 2 ? (i == 0 ? "Cumbre" : "Llanura") : "Juego " + j.id_tienda;
        const fs::path carpeta = comun / j.nombre;
        if (i < 2) {
            apoyo::MaquinaGraficos::juego_unreal(carpeta, j.nombre);
            m.gameusersettings(m.local() / j.nombre, "[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=3\n");
        } else {
            fs::create_directories(carpeta);
        }
        j.carpeta = carpeta.string();
        j.instalado = true;
        juegos.push_back(std::move(j));
    }
    // A busy PC: processes that belong to none of the games.
    for (int i = 0; i < 40; ++i)
        m.maquina.proceso(5000 + i, "servicio" + std::to_string(i) + ".exe",
                          "C:\\Windows\\System32\\servicio" + std::to_string(i) + ".exe");

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar(juegos);

    const auto registrados = [&] {
        const fs::path ruta = datos / "graficos_juegos.json";
        if (!fs::exists(ruta)) return false;
        auto j = nucleo::json::analizar(apoyo::leer(ruta));
        return j && j->contains("steam:1000") && j->contains("steam:1001");
    };
    const auto fin = std::chrono::steady_clock::now() + 60s;
    while (!registrados() && std::chrono::steady_clock::now() < fin) {
        m.maquina.reloj().avanzar(20s);
        std::this_thread::sleep_for(30ms);
    }
    ASSERT_TRUE(registrados()) << "the pass never recorded the two games' values";
    const auto n = m.maquina.procesos().listados()["configuracion"];
    EXPECT_GE(n, 1) << "the two games with values are asked about";
    EXPECT_LE(n, 2) << "one read of the process table per pass, not one per installed game";
}

}  // namespace prueba_graficos_biblioteca_grande
