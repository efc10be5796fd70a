// A game run under Proton through the real start-up, against this machine's real process table:
// a copy of sleep started as Proton starts a game (its program "wine64-preloader", its first
// argument the game's Windows path on Z:, STEAM_COMPAT_DATA_PATH naming its prefix) is the game.
// It is seen running, so a session is recorded, its settings are not rewritten while it runs, and
// the preset put in at launch is given back at its end; its settings are found in its prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "graficos/perfiles_juego.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"

namespace prueba_proton_arranque {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAjustes =
    R"({"version":3,"data":[{"group_name":"/video/display","options":[)"
    R"({"name":"Resolution","type":"string_list","value":"2560x1440"}]},)"
    R"({"group_name":"/graphics/advanced","options":[)"
    R"({"name":"ScreenSpaceReflections","type":"bool","value":false}]}]})";

class ProtonArranque : public ::testing::Test {
protected:
    void SetUp() override {
        // The real process table, so the game is a real process; the same object starts and ends it.
        procesos = plataforma::procesos_del_sistema();
        plataforma::fijar_procesos(procesos);
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
        apoyo::escribir(datos / "graficos_perfiles.json",
                        R"({"activo":true,"juegos":{"steam:100":{"perfiles":[{"nombre":"Alto","fecha":1,)"
                        R"("valores":{"/graphics/advanced|ScreenSpaceReflections":"1"}}]}}})");
        // The prefix as Proton leaves it: its drives are links, Z: is the root.
        fs::create_directories(steam.prefijo / "dosdevices");
        fs::create_symlink("../drive_c", steam.prefijo / "dosdevices" / "c:");
        fs::create_symlink("/", steam.prefijo / "dosdevices" / "z:");
        ajustes = steam.prefijo / "drive_c" / "users" / "steamuser" / "AppData" / "Local" / "CD Projekt Red" /
                  "Cyberpunk 2077" / "UserSettings.json";
        apoyo::escribir(ajustes, kAjustes);
        carpeta = steam.biblioteca / "steamapps" / "common" / "Cyberpunk 2077";
        fs::create_directories(carpeta / "bin" / "x64");
        cargador = tmp / "proton" / "files" / "bin" / "wine64-preloader";
        fs::create_directories(cargador.parent_path());
        fs::copy_file("/bin/sleep", cargador);
    }

    void TearDown() override {
        if (pid) (void)procesos->terminar(*pid, 5s);
    }

    biblioteca::Juego juego() const {
        biblioteca::Juego j;
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = "100";
        j.id = "steam:100";
        j.nombre = "Cyberpunk 2077";
        j.carpeta = carpeta.string();
        j.lanzador = biblioteca::Enlace{"steam://rungameid/100"};
        j.instalado = true;
        return j;
    }

    // What Steam does once the link is opened: the game's loader, with the Windows path of the
    // game's program as its first argument.
    void jugar() {
        std::string windows = "Z:" + (carpeta / "bin" / "x64" / "Cyberpunk2077.exe").string();
        std::replace(windows.begin(), windows.end(), '/', '\\');
        plataforma::Orden o;
        o.programa = "/bin/bash";
        o.argumentos = {"-c", "exec -a \"$0\" \"$1\" 600", windows, cargador.string()};
        o.entorno = {{"STEAM_COMPAT_DATA_PATH", (steam.biblioteca / "steamapps" / "compatdata" / "100").string()}};
        auto r = procesos->iniciar(o);
        ASSERT_TRUE(r) << r.mensaje();
        pid = *r;
    }

    template <class F>
    bool rondas_hasta(apoyo::AplicacionPrueba& a, F condicion) {
        return apoyo::pasadas_hasta(m.maquina.reloj(), a->sesiones(), condicion);
    }

    Json puestos() const {
        const auto d = perfiles_juego::leer_perfiles_juego();
        auto it = d.graficos_puestos.find("steam:100");
        if (it == d.graficos_puestos.end()) return nullptr;
        return Json(it->second);
    }

    apoyo::MaquinaGraficos m;
    apoyo::SteamConProton steam{m.maquina};
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<plataforma::Procesos> procesos;
    std::optional<plataforma::Pid> pid;
    fs::path datos, ajustes, carpeta, cargador;
};

TEST_F(ProtonArranque, sesion_rechazo_perfil_y_devolucion) {
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    struct Idioma {
        std::string antes = idioma::codigo_actual();
        Idioma() { idioma::poner_idioma("es"); }
        ~Idioma() { idioma::poner_idioma(antes); }
    } espanol;
    a->biblioteca().reemplazar({juego()});

    // Its settings are the prefix's.
    auto r = a.llamar("graficos_juego", {{"id", "steam:100"}});
    ASSERT_TRUE(r.exito) << r.error;
    const Json vista = Json::parse(r.json);
    ASSERT_TRUE(vista.is_object()) << r.json;
    EXPECT_EQ(vista["origen"], ajustes.string());
    EXPECT_EQ(vista["motor"], "REDengine");

    ASSERT_TRUE(a.llamar("perfil_juego_guardar", {{"id", "steam:100"}, {"perfil", {{"graficos", "Alto"}}}}).exito);
    ASSERT_TRUE(a.llamar("lanzar_juego", {{"id", "steam:100"}}).exito);
    const std::string puesto = apoyo::leer(ajustes);
    EXPECT_NE(puesto, kAjustes) << "the preset is put in at launch";
    ASSERT_FALSE(puestos().is_null());
    EXPECT_EQ(puestos()["antes"], (Json{{"/graphics/advanced|ScreenSpaceReflections", "0"}}));

    jugar();
    ASSERT_TRUE(rondas_hasta(a, [&] { return !a->sesiones().juegos_en_marcha.bloquear()->empty(); }))
        << "the game under Proton is seen running";
    EXPECT_EQ(*a->sesiones().juegos_en_marcha.bloquear(), std::vector<std::string>{"steam:100"});

    EXPECT_EQ(a.error("graficos_guardar", {{"id", "steam:100"}, {"cambios", {{"/graphics/advanced|ScreenSpaceReflections", "0"}}}}),
              "Cierra el juego para cambiar sus ajustes (si no, los sobrescribiría al salir)");
    EXPECT_EQ(apoyo::leer(ajustes), puesto);

    // It plays a while: the watcher's heartbeat file says for how long.
    ASSERT_TRUE(rondas_hasta(a, [&] {
        auto j = nucleo::json::analizar(apoyo::leer(datos / "en_curso.json")).valor_o(Json());
        if (!j.is_object() || !j["latido"].is_number_unsigned() || !j["juegos"].is_object() ||
            !j["juegos"]["steam:100"].is_number_unsigned())
            return false;
        return j["latido"].get<std::uint64_t>() >= j["juegos"]["steam:100"].get<std::uint64_t>() + 60;
    }));

    ASSERT_TRUE(procesos->terminar(*pid, 5s));
    pid.reset();
    ASSERT_TRUE(rondas_hasta(a, [&] { return puestos().is_null(); })) << puestos().dump();
    // The game's writer lays the file out its own way; the values are the player's again.
    EXPECT_EQ(nucleo::json::analizar(apoyo::leer(ajustes)).valor_o(Json()), nucleo::json::analizar(kAjustes).valor_o(Json(1)))
        << "given back at its end";
    EXPECT_TRUE(a->sesiones().juegos_en_marcha.bloquear()->empty());

    const auto horas = horas::leer_horas(a->horas().ruta);
    ASSERT_EQ(horas.count("steam:100"), 1u) << "a session is recorded";
    EXPECT_GE(horas.at("steam:100").segundos, 60u);
    EXPECT_EQ(horas.at("steam:100").exes, std::vector<std::string>{"bin/x64/cyberpunk2077.exe"});
}

}  // namespace prueba_proton_arranque
