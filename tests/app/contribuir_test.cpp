// The contributions through the real start-up: the sharing status the aim trainer shows and the
// consent the backend client asks before a ticket, and, on a fixture machine whose user is
// Zorbulon, the records that would leave it (save-path templates of a native and a Proton game,
// the hardware record from the real inventory, a measured session): none holds the user's name
// or home folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/inventario_fijo.hpp"
#include "apoyo/rutas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "contribuir/hardware.hpp"
#include "contribuir/metricas.hpp"
#include "contribuir/sesiones.hpp"
#include "fps/entrada_sesion.hpp"
#include "hw/hw.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/marcadores.hpp"

namespace {

namespace fs = std::filesystem;
namespace sb = savevyr::bd;

// The parse result is dereferenced without a check, so the fixture passed here has to exist and
// hold valid JSON.
Json leer_json(const fs::path& ruta) { return *nucleo::json::analizar(apoyo::leer(ruta)); }

// Each test prepares variables, files and the inventory first and only then calls arrancar(), so
// the start-up already sees them. The member order matters: the fake machine comes first because
// the data folder is resolved while the members are built, and the application comes last, so it
// is destroyed before the server and the machine it uses.
class ContribuirApp : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    apoyo::ServidorHttp backend;
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        fs::create_directories(datos);
        // Both variables are set before any application exists, so its backend client talks to the
        // loopback server, which records every request it receives.
        maquina.entorno().fijar_variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
        maquina.entorno().fijar_variable("KESTRUN_BACKEND_CLAVE", "clave_publica_de_prueba");
    }
    // emplace() destroys an earlier application before building the new one, so a test can start
    // the program more than once.
    void arrancar() {
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
    }
    // Counts the ticket requests that really reached the server, by exact path. A refused ticket
    // and a granted one both answer the command with success, so only this count shows whether
    // something went out.
    std::size_t tickets() const {
        const auto p = backend.peticiones();
        return static_cast<std::size_t>(
            std::count_if(p.begin(), p.end(), [](const auto& x) { return x.camino == "/rest/v1/rpc/aimvyr_ticket"; }));
    }
    // A failed command is recorded as a test failure but does not stop the test; whatever JSON
    // came with it is still returned.
    std::string valor(const std::string& comando, Json args = Json::object()) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.json;
    }
};

}  // namespace

TEST_F(ContribuirApp, el_estado_del_salon_y_el_ticket_siguen_el_envio_y_el_interruptor) {
    // The raw literal includes the quotes, so the body is a JSON string; the command is expected
    // to hand back that same JSON text.
    backend.responder("POST", "/rest/v1/rpc/aimvyr_ticket", 200, R"("tk")");
    arrancar();
    // The aimvyr switch starts on ("compartir" is true), yet nothing is active until contributing
    // as a whole is turned on. Both are needed for a ticket.
    EXPECT_EQ(valor("aimvyr_hall"), R"({"activo":false,"compartir":true,"apodo":"","elegido":false})");
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "flick"}}), "null");

    valor("contribuir_cambiar", {{"activado", true}});
    // The nickname file is written under the running application, and the next query has to show
    // "Ana", so a value remembered from the first query would fail here.
    apoyo::escribir(datos / "bench_ajustes.json", R"({"apodo":"Ana","enviado":null})");
    EXPECT_EQ(valor("aimvyr_hall"), R"({"activo":true,"compartir":true,"apodo":"Ana","elegido":true})");
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "flick"}}), R"("tk")");

    // Starting from the default switches and changing one key leaves the other switches at their
    // defaults, so the change in the answers below comes from "aimvyr" alone.
    Json metricas = Json(contribuir::Metricas{});
    metricas["aimvyr"] = false;
    valor("metricas_cambiar", {{"metricas", metricas}});
    EXPECT_EQ(valor("aimvyr_hall"), R"({"activo":false,"compartir":true,"apodo":"Ana","elegido":true})");
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "flick"}}), "null");
    // Three tickets have been requested through the command so far, but only the second, made with
    // both switches on, reached the server. The other two answered null without a request.
    EXPECT_EQ(tickets(), 1u) << "no ticket is asked for without the user's consent";

    // A damaged consent file shares nothing, and the switches page says so.
    // Written whole at once: the application's own threads read the switches meanwhile, and a
    // half-written file would be a different damage than this one.
    ASSERT_TRUE(nucleo::escribir_atomico(datos / "metricas.json", "{\"aimvyr\": tru"));
    // The fallback for an unreadable file is every switch off, not the defaults: a default
    // Metricas has aimvyr on, so falling back to it would turn the damage into consent.
    EXPECT_EQ(valor("metricas_estado"),
              R"({"rutas":false,"hardware":false,"pantallas":false,"perifericos":false,"red":false,"pais":false,"partidas":false,"bench":false,"aimvyr":false})");
    // The damaged bytes are kept unchanged beside the original name, so what the user had chosen
    // can still be looked at.
    EXPECT_EQ(apoyo::leer(datos / "metricas.json.dañado"), "{\"aimvyr\": tru");
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "flick"}}), "null");
    EXPECT_EQ(tickets(), 1u);
    // The list names the file by its original name, not by the name of the kept copy.
    EXPECT_EQ(valor("datos_danados"), R"(["metricas.json"])");
}

// The welcome asks to share only where something can go: a backend or a contribution server of
// this build's settings or its variables.
TEST_F(ContribuirApp, el_estado_dice_si_hay_adonde_mandar_lo_compartido) {
    // One start-up: the variable to set, its value, and whether the program should then report a
    // destination.
    struct Caso {
        const char* variable;
        const char* valor;
        bool destino;
    };
    for (const Caso c : {Caso{"KESTRUN_BACKEND_URL", "", false}, Caso{"KESTRUN_SERVIDOR_CONTRIBUCIONES", "https://script.example/exec", true},
                         Caso{"KESTRUN_CONTRIBUCIONES_SITIO", "https://vornelle.example/contribuir.json", true}}) {
        SCOPED_TRACE(c.variable);
        // SetUp left the backend address set, which is enough by itself to report a destination,
        // so it is cleared in every round to let the case's own variable decide.
        maquina.entorno().fijar_variable("KESTRUN_BACKEND_URL", "");
        maquina.entorno().fijar_variable(c.variable, c.valor);
        arrancar();
        auto r = a->despachar("contribuir_estado", Json::object());
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ((*nucleo::json::analizar(r.json))["destino"], c.destino);
        // The application is closed before its variable is emptied, so every case gets its own
        // start-up, and the address of one case cannot count as the destination of the next.
        a.reset();
        maquina.entorno().fijar_variable(c.variable, "");
    }
    // Now the reverse: both contribution variables are empty and the backend alone has to be
    // enough.
    maquina.entorno().fijar_variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
    arrancar();
    auto r = a->despachar("contribuir_estado", Json::object());
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ((*nucleo::json::analizar(r.json))["destino"], true);
}

TEST_F(ContribuirApp, con_pantallas_apagado_ninguna_partida_lleva_su_monitor) {
    // The inventory is process-wide, so it is replaced before start-up and withdrawn at the end of
    // the test, or later tests would read this fixture's hardware.
    plataforma::fijar_inventario(std::make_shared<apoyo::InventarioFijo>(
        leer_json(fs::path(apoyo::carpeta_fixtures()) / "hw" / "escritorio_dos_graficas.consulta.json")));
    arrancar();
    valor("hw_refrescar");
    // The refresh command's answer does not promise that the profile is there yet, so the test
    // waits until it can be read.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return hw::leer_hw((*a)->hw()).has_value(); }));
    fps::Sesion s;
    s.id = "steam:440";
    s.nombre = "Team Fortress 2";
    s.fecha = 1750000000;
    s.segundos = 600;
    s.monitor = "LG 27GP850";
    s.graficos = Json{{"escala_render", 75}};
    // The round with the switch on is the control: it proves that the monitor would be in the
    // record, so its absence in the second round is due to the switch and not to a session without
    // one.
    for (bool pantallas : {true, false}) {
        contribuir::Metricas m;
        m.pantallas = pantallas;
        // A fresh copy of the profile for each round, because reducir_hw edits it in place and the
        // first round's reduction would carry over into the second.
        Json perfil = *hw::leer_hw((*a)->hw());
        contribuir::reducir_hw(perfil, m);
        auto reducido = hw::registro_hw(perfil);
        ASSERT_TRUE(reducido) << reducido.mensaje();
        auto e = fps::graficos_de_sesion(s, *reducido, m.pantallas);
        const Json r = contribuir::registro_sesion({e.id, static_cast<std::uint64_t>(e.fecha), e.datos});
        // The key joins the game's id and the session's date with "@", so two sessions of one game
        // at different times get different keys.
        EXPECT_EQ(r["key"], "steam:440@1750000000");
        EXPECT_EQ(r["monitor"], pantallas ? Json("LG 27GP850") : Json(nullptr));
        // The session holds the render scale as a percentage and the record as a fraction: 75
        // becomes 0.75. Likewise the 600 seconds become 10 minutes below.
        EXPECT_EQ(r["graphics"]["render_scale"], 0.75);
        EXPECT_EQ(r["minutes"], 10);
    }
    plataforma::fijar_inventario(nullptr);
}

TEST_F(ContribuirApp, ningun_registro_lleva_el_nombre_ni_la_carpeta_del_usuario) {
    // Zorbulon's PC: their home, its Windows folders and their name as the system knows them.
    const fs::path casa = maquina.ruta("C:\\Users\\Zorbulon");
    const fs::path roaming = casa / "AppData" / "Roaming", local = casa / "AppData" / "Local";
    for (const auto& c : {roaming, local, casa / "Documents", casa / "Saved Games"}) fs::create_directories(c);
    // The variables and the documents folder point into the fake home before start-up and before
    // the marker table is built, so the paths below can be recognised as this user's.
    maquina.variable("USERPROFILE", casa.string());
    maquina.variable("APPDATA", roaming.string());
    maquina.variable("LOCALAPPDATA", local.string());
    maquina.variable("USERNAME", "Zorbulon");
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::documentos, casa / "Documents");
    apoyo::SteamConProton steam(maquina);
    plataforma::fijar_inventario(std::make_shared<apoyo::InventarioFijo>(
        leer_json(fs::path(apoyo::carpeta_fixtures()) / "hw" / "escritorio_dos_graficas.consulta.json")));
    arrancar();
    // Listing the games fills the library, from which the Proton game is taken further down.
    ASSERT_TRUE(a->despachar("listar_juegos").exito);

    std::vector<Json> registros;
    // The save and settings places of this machine's games, as templates.
    const auto tabla = sb::tabla_marcadores(sb::marcadores_ruta());
    // A path and the template expected for it; nullopt means that the path must give no template
    // at all, and so nothing to send.
    struct Caso {
        fs::path ruta;
        std::optional<std::string> plantilla;
    };
    // The most specific folder wins: AppData/Roaming lies inside the home but becomes
    // <winAppData>, not <home>/AppData/Roaming. A folder that is exactly the user's name is
    // replaced whatever its capitals ("zorbulon"), while a name that merely contains it
    // ("ZorbulonSaves") cannot be replaced cleanly, so the whole path is refused.
    const Caso casos[] = {
        {casa, "<home>"},
        {roaming / "Estudio" / "Zorbulon" / "slot1.sav", "<winAppData>/Estudio/<osUserName>/slot1.sav"},
        {local / "Juego" / "zorbulon", "<winLocalAppData>/Juego/<osUserName>"},
        {casa / "Saved Games" / "Juego" / "76561198000000001", "<home>/Saved Games/Juego/<storeUserId>"},
        {casa / "Documents" / "My Games" / "ZorbulonSaves", std::nullopt},
        {casa / "Documents" / "Partidas de Zorbulon", std::nullopt},
    };
    for (const auto& c : casos) {
        auto p = sb::ruta_a_plantilla(tabla, c.ruta.string(), "");
        EXPECT_EQ(p, c.plantilla) << c.ruta;
        // Only accepted templates join the records searched at the end; a refused path leaves
        // nothing to search.
        if (p) registros.push_back(Json{{"plantilla", *p}});
    }
    // The game run through Proton has its saves in its own prefix, named by the prefix's folders.
    auto juegos = (*a)->biblioteca().copia().value_or(std::vector<biblioteca::Juego>{});
    auto proton = std::find_if(juegos.begin(), juegos.end(), [](const auto& j) { return j.id == apoyo::SteamConProton::kIdProton; });
    ASSERT_NE(proton, juegos.end());
    // This table is built from the game instead of the machine, so <winAppData> stands for the
    // folder inside the Proton prefix. The user's own AppData set above is a different folder.
    const auto tabla_proton = sb::tabla_marcadores(sb::marcadores_de_juego(*proton));
    auto p = sb::ruta_a_plantilla(tabla_proton, steam.partidas_proton.string(), proton->carpeta.value_or(""));
    EXPECT_EQ(p, "<winAppData>/Estudio Cuervo/Partidas");
    if (p) registros.push_back(Json{{"plantilla", *p}});

    // The hardware record from the real inventory, everything shared.
    valor("hw_refrescar");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return hw::leer_hw((*a)->hw()).has_value(); }));
    Json perfil = *hw::leer_hw((*a)->hw());
    // Default switches share the hardware, so the record is as full as it gets and the search for
    // the name below covers the most data.
    contribuir::reducir_hw(perfil, contribuir::Metricas{});
    auto partes = contribuir::separar_hw(perfil);
    // Pins the number of fields: a field added to the record or lost from it fails here, which
    // makes the change a deliberate one.
    EXPECT_EQ(partes.registro.size(), 46u);
    registros.push_back(partes.registro);

    // A measured session of the Proton game.
    fps::Sesion s;
    s.id = apoyo::SteamConProton::kIdProton;
    s.nombre = proton->nombre;
    s.fecha = 1750000000;
    s.segundos = 1200;
    s.monitor = "LG 27GP850";
    s.sistema = "Debian 12";
    s.graficos = Json{{"calidad", "alta"}, {"resolucion", "2560x1440"}};
    auto e = fps::graficos_de_sesion(s, *hw::registro_hw(perfil), true);
    registros.push_back(contribuir::registro_sesion({e.id, static_cast<std::uint64_t>(e.fecha), e.datos}));

    // Both the folder and the records are lowered before searching, so a different capitalisation
    // cannot hide the name. The folder is searched for as well because it is the real path on this
    // machine, which a record could carry in place of the Windows one.
    const std::string casa_texto = nucleo::texto::minusculas(casa.string());
    for (const auto& r : registros) {
        const std::string texto = nucleo::texto::minusculas(nucleo::json::escribir(r));
        EXPECT_EQ(texto.find("zorbulon"), std::string::npos) << texto;
        EXPECT_EQ(texto.find(casa_texto), std::string::npos) << texto;
    }
    plataforma::fijar_inventario(nullptr);
}
