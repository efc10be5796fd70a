// The aim trainer's native commands through the real start-up: every answer against its
// declaration, the refusals in the page's language, the runs an imported history brings, the
// ticket against a loopback backend, the hall of fame's minute, and the sensitivities of a
// fixture Steam folder with a Proton prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <map>
#include <set>

#include "apoyo/aplicacion.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/formas_comprobar.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a fresh machine, data folder and loopback backend, but no application until it
// calls arrancar(), so it can first write files, registry values or variables for the start to
// find. Members are built in this order and destroyed in reverse.
class AimvyrArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    // Initialised after maquina, so the machine is already in place when the data folder is asked
    // for.
    fs::path datos = *nucleo::carpeta_datos();
    apoyo::ServidorHttp backend;
    std::optional<apoyo::AplicacionPrueba> a;
    // The language is shared by the whole process and one test switches it to English, so TearDown
    // puts this value back for the tests that follow.
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        fs::create_directories(datos);
        maquina.entorno().fijar_variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
        maquina.entorno().fijar_variable("KESTRUN_BACKEND_CLAVE", "clave_publica_de_prueba");
    }
    // The application goes first, while the backend and the machine it was started with still
    // exist.
    void TearDown() override {
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    // A failed ASSERT leaves only this helper, not the test that called it; it can be used here
    // because the function returns void.
    void arrancar() {
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
    }
    // Sends a command that must succeed and checks its answer against the declared shape before
    // handing it back parsed. A refusal is recorded as a failure and gives a null Json, so the
    // test goes on and its own comparison may fail as well.
    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        if (!r.exito) return Json();
        Json j = *nucleo::json::analizar(r.json);
        const auto fallos = puente::formas::comprobar_respuesta(comando, j);
        EXPECT_TRUE(fallos.empty()) << comando << ": " << r.json << "\n" << ::testing::PrintToString(fallos);
        return j;
    }
    std::string error(const std::string& comando, Json args) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_FALSE(r.exito) << comando;
        return r.error;
    }
    // Counts requests by exact path: each comparison adds 0 or 1. The query string is kept apart
    // in consulta, so it plays no part here.
    std::size_t cuantas_en(const char* camino) const {
        std::size_t n = 0;
        for (const auto& p : backend.peticiones()) n += p.camino == camino;
        return n;
    }
};

// Builds a small finished run. The keys of extra are laid over the base fields, adding or
// replacing: partida(1, {{"ticket", "t"}}) has modo, completa, fecha, partes and ticket. fecha is
// what aimvyr_borrar finds a run by.
Json partida(std::uint64_t fecha, Json extra = Json::object()) {
    Json r = {{"modo", "flick"}, {"completa", true}, {"fecha", fecha}, {"partes", Json::array({{{"modo", "flick"}}})}};
    for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
    return r;
}

TEST_F(AimvyrArranque, los_comandos_de_partidas_y_ajustes_responden_lo_declarado) {
    arrancar();
    EXPECT_EQ(ok("aimvyr_resultados"), Json::array());
    // Saving answers with the whole list, so its size grows from 1 to 2. One run carries a ticket
    // and the next does not, and both answers must fit the declaration.
    EXPECT_EQ(ok("aimvyr_guardar", {{"resultado", partida(1, {{"ticket", "t"}})}}).size(), 1u);
    EXPECT_EQ(ok("aimvyr_guardar", {{"resultado", partida(2)}}).size(), 2u);
    EXPECT_EQ(ok("aimvyr_borrar", {{"fecha", 1}}), Json::array({partida(2)}));
    EXPECT_EQ(ok("aimvyr_resultados"), Json::array({partida(2)}));
    // Settings never saved are null, not an empty object.
    EXPECT_EQ(ok("aimvyr_ajustes"), nullptr);
    Json hall = ok("aimvyr_hall");
    EXPECT_EQ(hall, (Json{{"activo", false}, {"compartir", true}, {"apodo", ""}, {"elegido", false}}));
    EXPECT_EQ(ok("aimvyr_compartir", {{"si", false}})["compartir"], false);
    EXPECT_EQ(ok("aimvyr_ajustes_guardar", {{"ajustes", {{"cm", 30}}}}), nullptr);
    EXPECT_EQ(ok("aimvyr_ajustes"), (Json{{"cm", 30}}));
    // Sharing was turned off before the settings were saved; this shows that saving {"cm": 30} did
    // not turn it on again.
    EXPECT_EQ(ok("aimvyr_hall")["compartir"], false);
    EXPECT_EQ(ok("aimvyr_sensibilidades"), Json::array());
    EXPECT_EQ(ok("aimvyr_ranking"), nullptr) << "no cache and no row";

    // Switched only now because the two refusals below are compared word for word in English.
    idioma::poner_idioma("en");
    EXPECT_EQ(error("aimvyr_guardar", {{"resultado", {{"modo", 1}}}}), "invalid result");
    EXPECT_EQ(error("aimvyr_ajustes_guardar", {{"ajustes", Json::array()}}), "invalid settings");
}

TEST_F(AimvyrArranque, una_copia_importada_entra_en_la_lista_que_la_pagina_lee) {
    // A damaged list gives an empty history and is set aside; the cache then answers.
    apoyo::escribir(datos / "aimvyr.json", "[1,");
    arrancar();
    EXPECT_EQ(ok("aimvyr_resultados"), Json::array());
    EXPECT_FALSE(fs::exists(datos / "aimvyr.json"));
    ok("aimvyr_guardar", {{"resultado", partida(5)}});
    // Run 7 is not in the list yet. Deleting it still has an effect that shows later: the import
    // brings runs 6 and 7, and 7 stays out.
    ok("aimvyr_borrar", {{"fecha", 7}});
    // Another PC's history in a backup: its runs show at once, the one deleted here stays out.
    const fs::path copia = maquina.ruta("C:\\Users\\jugador\\copia.json");
    apoyo::escribir(copia, nucleo::json::escribir(Json{
                               {"tipo", "copia_kestrun"},
                               {"archivos", Json::object()},
                               {"historial", {{"aimvyr.json", Json::array({partida(6), partida(7)})}}}}));
    // The import command takes no path; it asks for one in a dialog, so the answer has to be
    // queued before the call.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(copia.string()));
    ok("configuracion_importar");
    const Json lista = ok("aimvyr_resultados");
    // Run 5 saved here plus run 6 from the backup, without 7. ASSERT, because lista[1] is read
    // below.
    ASSERT_EQ(lista.size(), 2u) << lista;
    EXPECT_EQ(lista[0]["fecha"], 5);
    EXPECT_EQ(lista[1]["fecha"], 6);
    EXPECT_EQ(*nucleo::json::analizar(apoyo::leer(datos / "aimvyr.json")), lista) << "the file and the cache agree";
}

TEST_F(AimvyrArranque, el_ticket_contra_el_backend) {
    arrancar();
    // Contribution must be on for a ticket to be asked for; the end of this test turns it off and
    // sees no request at all.
    ok("contribuir_cambiar", {{"activado", true}});
    backend.ruta("POST", "/rest/v1/rpc/aimvyr_ticket", [](const apoyo::PeticionRecibida& p) {
        EXPECT_EQ(p.cabecera("apikey"), "clave_publica_de_prueba");
        EXPECT_EQ(p.cuerpo, R"({"p_modo":"orden","p_duracion":16})");
        return apoyo::RespuestaFalsa{200, {}, R"("tk-1")"};
    });
    EXPECT_EQ(ok("aimvyr_ticket", {{"modo", "orden"}, {"duracion", 16}}), "tk-1");
    EXPECT_EQ(ok("aimvyr_ticket", {{"modo", "calentamiento"}}), nullptr);
    EXPECT_EQ(cuantas_en("/rest/v1/rpc/aimvyr_ticket"), 1u) << "the warm-up asks for none";

    // Each row is a backend answer that must give no ticket and leave its own line in the log: an
    // error status even with a well-formed string, a number, a string of 201 characters, and a
    // string with a control character.
    struct Caso {
        int estado;
        std::string cuerpo;
        std::string linea;
    } casos[] = {
        {500, R"("x")", "[aimvyr] ticket: respuesta 500"},
        {200, "42", "[aimvyr] ticket: respuesta no válida"},
        {200, "\"" + std::string(201, 'x') + "\"", "[aimvyr] ticket: respuesta no válida"},
        {200, R"("a\u0007b")", "[aimvyr] ticket: respuesta no válida"},
    };
    for (const auto& c : casos) {
        backend.responder("POST", "/rest/v1/rpc/aimvyr_ticket", c.estado, c.cuerpo);
        std::vector<std::string> lineas;
        // capturar_diag hands back the previous receiver, which is put back after the call. The
        // lambda writes into lineas, which lasts only for this turn of the loop, so it must not
        // stay installed.
        auto antes = nucleo::capturar_diag([&](const std::string& l) { lineas.push_back(l); });
        // A ticket that cannot be had is no error for the page: the command succeeds with null,
        // and only the log tells why.
        EXPECT_EQ(ok("aimvyr_ticket", {{"modo", "flick"}, {"duracion", 60}}), nullptr) << c.cuerpo;
        nucleo::capturar_diag(antes);
        EXPECT_NE(std::find_if(lineas.begin(), lineas.end(), [&](const auto& l) { return l.find(c.linea) != std::string::npos; }),
                  lineas.end())
            << c.cuerpo << ": " << ::testing::PrintToString(lineas);
    }
    ok("contribuir_cambiar", {{"activado", false}});
    // Forgotten after the switch, so a request caused by turning contribution off is not counted
    // against the ticket.
    backend.olvidar_peticiones();
    EXPECT_EQ(ok("aimvyr_ticket", {{"modo", "flick"}}), nullptr);
    EXPECT_EQ(backend.cuantas(), 0u) << "sending off asks for nothing";
}

TEST_F(AimvyrArranque, el_ticket_sin_backend_que_conteste) {
    // Nothing listens on loopback's port 1: the connection is refused.
    maquina.entorno().fijar_variable("KESTRUN_BACKEND_URL", "http://127.0.0.1:1/rest/v1/");
    arrancar();
    ok("contribuir_cambiar", {{"activado", true}});
    std::vector<std::string> lineas;
    auto antes = nucleo::capturar_diag([&](const std::string& l) { lineas.push_back(l); });
    // An explicit null duration is accepted just as one left out is in the test above.
    EXPECT_EQ(ok("aimvyr_ticket", {{"modo", "flick"}, {"duracion", nullptr}}), nullptr);
    nucleo::capturar_diag(antes);
    // A connection that fails is logged under "red:", apart from the "respuesta" lines used when
    // the backend did answer.
    EXPECT_NE(std::find_if(lineas.begin(), lineas.end(),
                           [](const auto& l) { return l.find("[aimvyr] ticket: red: ") != std::string::npos; }),
              lineas.end())
        << ::testing::PrintToString(lineas);
}

TEST_F(AimvyrArranque, el_hall_pregunta_como_mucho_una_vez_por_minuto) {
    int versiones = 0, descargas = 0;
    // One path serves two questions, told apart by whether the query names datos: without it only
    // the version is asked for, with it the whole board is downloaded.
    backend.ruta("GET", "/rest/v1/publico", [&](const apoyo::PeticionRecibida& p) {
        EXPECT_NE(p.consulta.find("clave=eq.aimvyr"), std::string::npos);
        const bool con_datos = p.consulta.find("datos") != std::string::npos;
        (con_datos ? descargas : versiones)++;
        return apoyo::RespuestaFalsa{200, {}, con_datos ? R"([{"actualizado":1,"datos":{"categorias":{}}}])" : R"([{"actualizado":1}])"};
    });
    arrancar();
    EXPECT_EQ(ok("aimvyr_ranking"), (Json{{"categorias", Json::object()}}));
    // Within the same minute the second call is answered from what the first one fetched, so
    // versiones stays at 1.
    EXPECT_EQ(ok("aimvyr_ranking"), (Json{{"categorias", Json::object()}}));
    EXPECT_EQ(versiones, 1);
    // The machine's clock is moved, nothing is waited for. Exactly 60 seconds is enough for a new
    // version question; actualizado is still 1, so descargas stays at 1.
    maquina.reloj().avanzar(60s);
    EXPECT_EQ(ok("aimvyr_ranking"), (Json{{"categorias", Json::object()}}));
    EXPECT_EQ(versiones, 2);
    EXPECT_EQ(descargas, 1) << "an unchanged actualizado downloads nothing";
}

TEST_F(AimvyrArranque, sensibilidades_de_steam_y_de_los_prefijos_de_dos_bibliotecas) {
    const fs::path steam = maquina.ruta("C:\\Steam");
    const fs::path otra = maquina.ruta("D:\\SteamLibrary");
    apoyo::escribir(steam / "steamapps" / "libraryfolders.vdf",
                    "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Steam\"\n\t}\n"
                    "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n");
    const fs::path cfg = steam / "userdata" / "9" / "730" / "local" / "cfg";
    fs::create_directories(cfg);
    apoyo::escribir(cfg / "cs2_user_convars_0_slot0.vcfg", "\t\"sensitivity\"\t\t\"1.8\"\n");
    // Rust, installed in the second library, keeps its file in its install folder.
    apoyo::escribir(otra / "steamapps" / "appmanifest_252490.acf",
                    "\"AppState\"\n{\n\t\"appid\"\t\t\"252490\"\n\t\"name\"\t\t\"Rust\"\n\t\"StateFlags\"\t\t\"4\"\n"
                    "\t\"installdir\"\t\t\"Rust\"\n\t\"SizeOnDisk\"\t\t\"1000\"\n}\n");
    fs::create_directories(otra / "steamapps" / "common" / "Rust" / "cfg");
    apoyo::escribir(otra / "steamapps" / "common" / "Rust" / "cfg" / "client.cfg", "input.sensitivity \"0.4\"\n");
    // The Windows user folder inside a game's Proton prefix, in whichever library holds that
    // prefix: the Siege file lies in the first one and the Apex file in the second.
    auto usuario = [](const fs::path& biblio, const char* app) {
        return biblio / "steamapps" / "compatdata" / app / "pfx" / "drive_c" / "users" / "steamuser";
    };
    const fs::path ini = usuario(steam, "359550") / "Documents" / "My Games" / "Rainbow Six - Siege" / "x" / "GameSettings.ini";
    fs::create_directories(ini.parent_path());
    apoyo::escribir(ini, "MouseYawSensitivity=12\n");
    const fs::path apex = usuario(otra, "1172470") / "Saved Games" / "Respawn" / "Apex" / "local" / "settings.cfg";
    fs::create_directories(apex.parent_path());
    apoyo::escribir(apex, "mouse_sensitivity \"2.5\"\n");
    fs::create_directories(otra / "steamapps" / "compatdata" / "2767030");  // a game without a prefix
    // The registry value is what tells the program where Steam is, so it is set before the start.
    maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    arrancar();
    Json r = ok("aimvyr_sensibilidades");
    std::map<std::string, double> por_juego;
    // Keyed by game so that the order of the answer does not matter. The comparison below is
    // exact: a fifth game, such as one from the folder without a prefix, would fail it.
    for (const auto& s : r) por_juego[s["juego"]] = s["sens"];
    EXPECT_EQ(por_juego, (std::map<std::string, double>{{"apex", 2.5}, {"cs2", 1.8}, {"r6", 12}, {"rust", 0.4}})) << r;
}

}  // namespace
