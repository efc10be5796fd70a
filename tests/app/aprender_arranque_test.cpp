// A game no rule knows, played once with the application open, through the real start-up: the
// window closes as the game starts (the default), the game writes its save, and once it ends the
// folder it wrote is learned, so its save page no longer says it does not know where it saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "potato/potato.hpp"

namespace prueba_aprender_arranque {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Compared whole with the "aviso" field of huecos_estado, so a change of wording in the
// application has to be repeated here. It is the notice for folders matched by name with no copy
// made of them yet.
constexpr const char* kNoSeSabe =
    "Las carpetas de «Dónde guarda» se han encontrado solo por el nombre del juego: para cambiar de hueco hay que saber "
    "seguro que son suyas. Juega una vez con Kestrun abierto o añade su carpeta de partidas a mano.";
// Expected once savevyr_respaldar has made a copy: the listed folders stay the same, and only this
// notice tells the two states apart.
constexpr const char* kCopiadasSinVer =
    "Las carpetas de «Dónde guarda» se han encontrado por el nombre del juego y ya se copian, pero aún no se ha visto al "
    "juego guardar en ellas: para cambiar de hueco hay que saber seguro que son suyas. Añade su carpeta de partidas a mano.";

class AprenderArranque : public ::testing::Test {
protected:
    // The disk is laid out before any application exists; each test starts its own with
    // a.emplace(), so start-up already finds the settings, the game and its save. The system's
    // real processes are installed because one test starts and ends a real program.
    void SetUp() override {
        procesos = plataforma::procesos_del_sistema();
        plataforma::fijar_procesos(procesos);
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        // The language is fixed to Spanish because the notices are compared with Spanish text.
        apoyo::escribir(datos / "general.json", R"({"bienvenida":true,"idioma":"es"})");
        carpeta = m.ruta("C:\\Juegos\\Valle Estrellado");
        fs::create_directories(carpeta);
        // A copy of bash stands in for the game: it is a real executable inside the game's folder,
        // and it can be given a script to run.
        fs::copy_file("/bin/bash", carpeta / "valle");
        partidas = m.carpeta(plataforma::Carpeta::appdata) / "ValleEstrellado";
        // The folder is the game's name without its space, "Valle Estrellado" against
        // "ValleEstrellado", so the name is the only link between them before the game has run.
        apoyo::escribir(partidas / "Saves" / "Granja_1" / "Granja_1", "<dia 1/>");
    }
    void TearDown() override {
        // Holds a value only while the game runs, so this ends it when an assertion left the test
        // early.
        if (pid) (void)procesos->terminar(*pid, 5s);
        plataforma::fijar_procesos(nullptr);
    }

    Json huecos() {
        auto r = a->despachar("huecos_estado", {{"id", "sinlauncher:valle"}});
        EXPECT_TRUE(r.exito) << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json::object());
    }
    // Joins kind and path, as in "probable <path>", so one comparison checks both how a folder was
    // found and which folder it is.
    std::vector<std::string> tipos() {
        auto r = a->despachar("savevyr_partidas", {{"id", "sinlauncher:valle"}});
        std::vector<std::string> l;
        for (const auto& u : nucleo::json::analizar(r.json).valor_o(Json::object()).value("ubicaciones", Json::array()))
            l.push_back(u.value("tipo", "") + " " + u.value("ruta", ""));
        return l;
    }
    bool rondas_hasta(const std::function<bool()>& c) { return apoyo::pasadas_hasta(m.reloj(), (*a)->sesiones(), c); }

    plataforma::prueba::Maquina m;
    std::shared_ptr<plataforma::Procesos> procesos;
    std::optional<plataforma::Pid> pid;
    fs::path datos, carpeta, partidas;
    std::optional<apoyo::AplicacionPrueba> a;
};

// The page lists the folders found by name and the copies made of them; its slots say the same.
TEST_F(AprenderArranque, los_huecos_hablan_de_las_carpetas_encontradas_y_sus_copias) {
    a.emplace();
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    biblioteca::Juego j;
    j.id = "sinlauncher:valle";
    j.tienda = biblioteca::Tienda::sinlauncher;
    j.nombre = "Valle Estrellado";
    j.carpeta = carpeta.string();
    j.instalado = true;
    (*a)->biblioteca().reemplazar({j});
    apoyo::escribir(m.carpeta(plataforma::Carpeta::localappdata) / "ValleEstrellado" / "partida.sav", "dia 3");
    // One folder comes from SetUp under appdata, the other was just written under localappdata.
    EXPECT_EQ(tipos().size(), 2u);
    EXPECT_EQ(huecos()["aviso"], kNoSeSabe);

    auto r = a->despachar("savevyr_respaldar", {{"id", "sinlauncher:valle"}});
    ASSERT_TRUE(r.exito) << r.error;
    auto vista = nucleo::json::analizar(a->despachar("savevyr_partidas", {{"id", "sinlauncher:valle"}}).json).valor_o(Json());
    ASSERT_EQ(vista.value("copias", Json::array()).size(), 1u) << vista.dump();
    EXPECT_EQ(tipos().size(), 2u);
    EXPECT_EQ(huecos()["aviso"], kCopiadasSinVer);
}

TEST_F(AprenderArranque, una_partida_con_la_ventana_cerrada_ensena_donde_guarda) {
    a.emplace();
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    biblioteca::Juego j;
    j.id = "sinlauncher:valle";
    j.tienda = biblioteca::Tienda::sinlauncher;
    j.nombre = "Valle Estrellado";
    j.carpeta = carpeta.string();
    j.instalado = true;
    (*a)->biblioteca().reemplazar({j});
    EXPECT_EQ(huecos()["aviso"], kNoSeSabe) << "found by its name only";
    EXPECT_EQ(tipos(), std::vector<std::string>{"probable " + partidas.string()});

    // The window closes as the game starts; the shell without windows has none to close, so the
    // state the closing leaves is set here.
    (*a)->sesiones().potato_por_juego = true;
    (*a)->sesiones().en_potato = true;
    (*a)->potato().entrar_temporal(true);
    // The game: it saves its day into its folder every moment it runs.
    plataforma::Orden o;
    o.programa = carpeta / "valle";
    // With bash -c, the first argument after the script becomes $0, so the save's path reaches the
    // loop without being quoted inside the script. The file is rewritten about every 0.2 s.
    o.argumentos = {"-c", "while true; do echo '<dia 2/>' > \"$0\"; sleep 0.2; done", (partidas / "Saves" / "Granja_1" / "SaveGameInfo").string()};
    auto r = procesos->iniciar(o);
    ASSERT_TRUE(r) << r.mensaje();
    // Stored at once so that TearDown can end the process if a later assertion fails.
    pid = *r;
    ASSERT_TRUE(rondas_hasta([&] { return !(*a)->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(partidas / "Saves" / "Granja_1" / "SaveGameInfo"); }, 30s));
    // Rounds go on until the session has lasted 70 s: one begun at second 1000 satisfies this from
    // 1070. The empty check must come before begin() is dereferenced, and g keeps the lock through
    // both steps.
    ASSERT_TRUE(rondas_hasta([&] {
        auto g = (*a)->sesiones().inicios_en_curso.bloquear();
        return !g->empty() && static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()) >= g->begin()->second + 70;
    }));

    ASSERT_TRUE(procesos->terminar(*pid, 5s));
    pid.reset();
    // The rounds must first notice that the process is gone; the learned file is then awaited
    // separately.
    ASSERT_TRUE(rondas_hasta([&] { return (*a)->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(datos / "aprendido.json"); }, 30s));
    // The game wrote two levels down, in Saves/Granja_1, yet the learned entry is the root folder,
    // and it replaces the "probable" one instead of joining it.
    EXPECT_EQ(tipos(), std::vector<std::string>{"aprendida " + partidas.string()}) << apoyo::leer(datos / "aprendido.json");
    EXPECT_EQ(huecos()["aviso"], nullptr);
}

}  // namespace prueba_aprender_arranque
