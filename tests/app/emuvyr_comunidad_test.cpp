// The emulator community's commands through the real start-up and dispatcher, against a loopback
// fake of the fixes board: the bodies in key order and the answers, the game lookup, and the
// catalogue's records coming from the emulator area.
#include <gtest/gtest.h>

#include <optional>

#include "apoyo/aplicacion.hpp"
#include "apoyo/juegos_identificados.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/servidor_https.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/emuladores.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "supabase/supabase.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// Tests register their identified games first and then call arrancar, which fixes those entries
// before the application exists. Answers for the board may be scripted after that, as long as it
// is before the command that needs them.
class ComunidadEmuvyr : public ::testing::Test {
protected:
    // Declared first, so it is built before the members whose initializers use it and destroyed
    // after all of them. Moving it below identificados would have that member read m.raiz() from
    // an unbuilt object.
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp tablon{4};
    fs::path datos = *nucleo::carpeta_datos();
    // Empty until arrancar, because the application must be constructed after the environment
    // variables and the game entries are in place.
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    apoyo::JuegosIdentificados identificados{m.raiz() / "Juegos", datos};

    void arrancar(const std::vector<biblioteca::Juego>& juegos) {
        m.variable("KESTRUN_FIXVYR_URL", tablon.url("/rest/v1/"));
        m.variable("KESTRUN_FIXVYR_CLAVE", "clave_del_tablon");
        identificados.fijar();
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        // Set after the start-up, so the Spanish error texts compared below hold whatever language
        // the start-up chose.
        idioma::poner_idioma("es");
        (*a)->biblioteca().reemplazar(juegos);
        // The stored search holds a single emulator, Mesen for nes. Its name and version 0.9 come
        // back in the game view, and the version also goes into the report body.
        emuvyr::guardar_busqueda((*a)->emuvyr(), {{"/x/mesen", {"nes"}, "0.9", "mesen", "Mesen", false}});
    }
    void TearDown() override {
        // The application goes first, while the loopback board and the test machine are still
        // alive; the language is process-wide and would otherwise carry over into the next test.
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }

    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. A
    // failed command is recorded as a test failure and yields a null Json.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    // Bodies sent to one procedure, in the order the board lists its requests. The result is empty
    // if the procedure was not called, and then at(0) in the tests throws and fails the test.
    std::vector<std::string> cuerpos(const std::string& procedimiento) const {
        std::vector<std::string> r;
        for (const auto& p : tablon.peticiones())
            if (p.camino == "/rest/v1/rpc/" + procedimiento) r.push_back(p.cuerpo);
        return r;
    }
};

TEST_F(ComunidadEmuvyr, los_seis_comandos_por_el_despachador) {
    const auto exacto = identificados.juego("emuvyr:nes:000000000001", "nes:h:abc", "Aventura (USA)");
    const auto titulo = identificados.juego("emuvyr:nes:000000000002", "nes:n:otro", "Otro (Europe)");
    arrancar({exacto, titulo});
    tablon.responder("POST", "/rest/v1/rpc/emu_juego", 200,
                     R"([{"id":7,"emulador":"mesen","va":4,"gpu":null,"cpu":null,"ajustes":"<b>x</b>","apodo":"Ana"}])");
    tablon.responder("POST", "/rest/v1/rpc/emu_informe", 200, R"({"id":8})");
    tablon.responder("POST", "/rest/v1/rpc/emu_votar", 200, "3");
    tablon.responder("POST", "/rest/v1/rpc/emu_borrar", 200, "");
    tablon.responder("POST", "/rest/v1/rpc/emu_traducir", 200, R"({"texto":"hi","servicio":"deepl"})");
    tablon.responder("POST", "/rest/v1/rpc/emu_resumen", 200, R"({"nes:h:abc":[2,"mesen",3.5]})");
    tablon.responder("POST", "/rest/v1/rpc/fix_yo", 200, R"({"apodo":"Ana"})");

    const Json vista = ok("emuvyr_comunidad_juego", {{"id", exacto.id}});
    // The board knows this installation whatever the sending switch says (it is off here).
    const std::string yo = supabase::instalacion_tablero((**a).supabase());
    ASSERT_EQ(yo.size(), 32u);
    // Fills the real installation id into an expected body. The 11 characters replaced are exactly
    // the empty "p_inst":"" pair, so each expected string has to contain it; without it find gives
    // npos and replace throws.
    auto con_yo = [&](std::string s) { return s.replace(s.find(R"("p_inst":"")"), 11, R"("p_inst":")" + yo + "\""); };
    EXPECT_EQ(vista["reconocido"], true);
    EXPECT_EQ(vista["opiniones"][0]["ajustes"], "<b>x</b>");
    EXPECT_EQ(vista["emuladores"], Json::parse(R"([{"id":"mesen","nombre":"Mesen","nucleo":null,"version":"0.9"}])"));
    EXPECT_EQ(cuerpos("emu_juego").at(0), con_yo(R"({"p_inst":"","p_juego":"nes:h:abc"})"));

    EXPECT_EQ(ok("emuvyr_comunidad_opinar", {{"id", exacto.id}, {"emulador", "mesen"}, {"va", 9}, {"ajustes", "Vulkan"}, {"idioma", "es"}}),
              Json::parse(R"({"id":8})"));
    // The report is not a plain copy of the arguments: va 9 arrives as 4, the region usa matches
    // the (USA) in the official name, and with no core the field is an empty string rather than
    // null.
    EXPECT_EQ(cuerpos("emu_informe").at(0),
              con_yo(R"({"p_inst":"","p_juego":"nes:h:abc","p_consola":"nes","p_emulador":"mesen","p_nucleo":"","p_version":"0.9",)"
                     R"j("p_va":4,"p_ajustes":"Vulkan","p_idioma":"es","p_gpu":null,"p_cpu":null,"p_region":"usa","p_nombre":"Aventura (USA)"})j"));
    EXPECT_EQ(ok("emuvyr_comunidad_votar", {{"informe", 7}, {"si", true}}), Json(3));
    // The board answers this call with 200 and an empty body, which the command turns into null
    // instead of a parse error.
    EXPECT_TRUE(ok("emuvyr_comunidad_borrar", {{"informe", 7}}).is_null());
    EXPECT_EQ(ok("emuvyr_comunidad_traducir", {{"informe", 7}, {"idioma", "en"}})["texto"], "hi");
    const Json inicio = ok("emuvyr_comunidad_inicio");
    // Compared as text so that key order counts too. The board's array [2,"mesen",3.5] becomes n,
    // mejor and media, and its key nes:h:abc becomes the library id. The second game has no
    // summary, so it is absent.
    EXPECT_EQ(nucleo::json::escribir(inicio),
              R"({"juegos":{"emuvyr:nes:000000000001":{"n":2,"mejor":"mesen","media":3.5}},"apodo":"Ana","conectado":true})");
    // Unlike the catalogue, the summary also asks about the game known only by title.
    EXPECT_EQ(cuerpos("emu_resumen").at(0), con_yo(R"({"p_inst":"","p_juegos":["nes:h:abc","nes:n:otro"]})"));
    EXPECT_EQ(tablon.peticiones().at(0).cabecera("apikey"), "clave_del_tablon");

    // A game the library does not hold, an emulator that cannot open it, a board error.
    EXPECT_EQ(a->error("emuvyr_comunidad_juego", {{"id", "emuvyr:nes:nada"}}), "No se encuentra el juego");
    EXPECT_EQ(a->error("emuvyr_comunidad_opinar", {{"id", exacto.id}, {"emulador", "pcsx2"}, {"va", 3}, {"ajustes", ""}, {"idioma", "es"}}),
              "Ese emulador no puede abrir este juego");
    // Scripting the same path again replaces the earlier answer of 3; the board's message is then
    // mapped to a translated text.
    tablon.responder("POST", "/rest/v1/rpc/emu_votar", 400, R"({"message":"es tuyo"})");
    EXPECT_EQ(a->error("emuvyr_comunidad_votar", {{"informe", 7}, {"si", true}}), "No puedes votar tus propios arreglos");
}

// The catalogue's background pass, started by the real start-up and woken by the fixture clock,
// sends the records of the games identified exactly (by serial and by checksum), in the
// library's order, and leaves out the one known only by its title.
TEST_F(ComunidadEmuvyr, la_pasada_del_catalogo_manda_solo_los_juegos_exactos) {
    plataforma::prueba::AutoridadDePrueba autoridad{prueba_tls::autoridad().pem};
    apoyo::ServidorHttps contribuciones;
    contribuciones.poner("POST", "/contribuir", {200, R"({"ok":true})"});
    // Both variables go in before arrancar builds the application.
    m.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", contribuciones.url("/contribuir"));
    m.variable("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost");
    const auto serie = identificados.juego("emuvyr:ps2:000000000001", "ps2:s:SLUS-20312", "Carrera (USA) [!]", "SLUS-20312");
    const auto hash = identificados.juego("emuvyr:nes:000000000002", "nes:h:abc", "Aventura (Europe)");
    const auto titulo = identificados.juego("emuvyr:snes:000000000003", "snes:n:mundo", "Mundo (Japan)");
    // The title-only game comes first and the other two are in the reverse of their registration
    // order, so the expected list shows both the filtering and the library's order.
    arrancar({titulo, hash, serie});
    ASSERT_TRUE(a->llamar("contribuir_cambiar", {{"activado", true}}).exito);

    // The pass waits a random while after the start; the clock is moved until it has sent,
    // a bounded number of times. The same hours may wake the contributions' own pass, which
    // sends to the same server: only the catalogue's envelopes are counted.
    auto del_catalogo = [&] {
        std::vector<Json> r;
        // Bodies that do not parse or are not objects are skipped before value() is called, since
        // it throws on anything but an object.
        for (const auto& p : contribuciones.peticiones())
            if (auto j = nucleo::json::analizar(p.cuerpo); j && j->is_object() && j->value("catalog", false)) r.push_back(*j);
        return r;
    };
    // At most 20 steps of two hours, so 40 hours of fixture time and about ten seconds of real
    // waiting.
    for (int i = 0; i < 20 && del_catalogo().empty(); ++i) {
        m.reloj().avanzar(std::chrono::hours(2));
        contribuciones.esperar_peticiones(contribuciones.cuantas() + 1, std::chrono::milliseconds(500));
    }
    const auto enviados = del_catalogo();
    ASSERT_EQ(enviados.size(), 1u);
    const Json sobre = enviados.at(0);
    EXPECT_EQ(sobre["format"], "vornelle.contribution");
    EXPECT_EQ(sobre["catalog"], true);
    // The short name drops the bracketed tags: "Carrera (USA) [!]" gives Carrera with region usa,
    // and (Europe) gives eur. store_id carries the game key, not the library id.
    EXPECT_EQ(nucleo::json::escribir(sobre["games"]),
              R"j([{"name":"Aventura","store":"emuvyr","store_id":"nes:h:abc","install_dir":"","main_exe":"",)j"
              R"j("console":"nes","serial":"","region":"eur","official_name":"Aventura (Europe)"},)j"
              R"j({"name":"Carrera","store":"emuvyr","store_id":"ps2:s:SLUS-20312","install_dir":"","main_exe":"",)j"
              R"j("console":"ps2","serial":"SLUS-20312","region":"usa","official_name":"Carrera (USA) [!]"}])j");
}

// The library is empty because only the registered connection is checked, not the records it would
// deliver.
TEST_F(ComunidadEmuvyr, el_catalogo_recibe_los_registros_del_area_de_emuladores) {
    arrancar({});
    const auto lista = (*a)->conexiones().lista();
    auto it = std::find_if(lista.begin(), lista.end(), [](const auto& c) { return c.area == "biblioteca" && c.capacidad == "registros_emulados"; });
    // Fatal on purpose, as the iterator is dereferenced next.
    ASSERT_NE(it, lista.end());
    EXPECT_EQ(it->proveedor, "emuvyr/partidas");
    EXPECT_FALSE(it->sin_construir);
}

}  // namespace
