// Settings and play time between two PCs through one cloud account, through the real start-up and
// the bridge: A's thread puts its settings and hours in the cloud; B is offered A's sections,
// brings the HUD, and the cloud's history ends as the union of both PCs' hours.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/nube_falsa.hpp"
#include "apoyo/temporal.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Hours are an object keyed by game id, with one entry per call. A and B get different ids, so the
// merged history must show both entries untouched: juego_a with 3600 and juego_b with 60, with
// nothing to add up.
Json horas_de(const char* juego, int segundos) {
    return Json{{juego, Json{{"segundos", segundos}, {"ultima_vez", 1700000000}, {"sesiones", 1}}}};
}

// A PC of the account: its data folder filled before the application starts.
void preparar_pc(apoyo::NubeFalsa& nube, prueba::Maquina& m, supabase::Proveedor p, const Json& hud, const Json& horas,
                 bool ya_elegido) {
    for (const auto& [k, v] : nube.variables()) m.entorno().fijar_variable(k, v);
    const auto datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    // The token is valid for ten hours. A's loop moves the fake clock 20 s a turn, so 1800 turns
    // fit before the expiry is reached.
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    Json token = supabase::Token{p, "acceso", "renovar", ahora + 36000};
    apoyo::escribir(datos / "nube.json", R"({"token":)" + nucleo::json::escribir(token) +
                                             R"(,"equipo_id":"0123456789abcdef"})");
    apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
    apoyo::escribir(datos / "hud.json", nucleo::json::escribir(hud));
    apoyo::escribir(datos / "horas.json", nucleo::json::escribir(horas));
    // With pendiente already false, A counts as having chosen, and its background pass can upload
    // its settings. B starts without this file, which is what makes it a PC that still has to be
    // asked.
    if (ya_elegido)
        apoyo::escribir(datos / "configuracion_nube.json", R"({"pendiente":false,"base_comun":null,"base_sistema":null})");
}

// A missing file and a text that is not JSON both come back as nullopt, so the caller's assertion
// fails in either case.
std::optional<Json> en_la_nube(apoyo::NubeFalsa& nube, const std::string& proveedor, const std::string& nombre) {
    auto t = nube.contenido(proveedor, nombre);
    if (!t) return std::nullopt;
    auto j = nucleo::json::analizar(*t);
    return j ? std::optional<Json>(*j) : std::nullopt;
}

TEST(NubeAjustes, dos_equipos_convergen) {
    apoyo::NubeFalsa nube;
    const std::pair<supabase::Proveedor, std::string> proveedores[] = {
        {supabase::Proveedor::onedrive, "onedrive"}, {supabase::Proveedor::google, "google"},
        {supabase::Proveedor::dropbox, "dropbox"}};
    for (const auto& [p, nombre] : proveedores) {
        SCOPED_TRACE(nombre);
        // The cloud is emptied before the account is registered, so whatever a round finds there
        // comes from its own A and B.
        nube.vaciar();
        nube.cuenta(nombre, "acceso", "renovar");
        {
            // The machine is declared before the application, so the application is destroyed
            // first. The block ends both before B's machine exists, and only the fake cloud,
            // declared outside, carries data from A to B.
            prueba::Maquina a_pc;
            preparar_pc(nube, a_pc, p, Json{{"escala", 2}}, horas_de("juego_a", 3600), true);
            apoyo::AplicacionPrueba a;
            ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
            // The thread's first pass comes 20 s after start, on the fake clock.
            const auto fin = std::chrono::steady_clock::now() + 120s;
            // The clock is moved on every turn because one jump could come before the thread has
            // begun to wait. The real sleep gives the thread time to work, and the bound uses real
            // time, which the fake clock does not touch.
            while (!nube.contenido(nombre, "historial.json") && std::chrono::steady_clock::now() < fin) {
                a_pc.reloj().avanzar(20s);
                std::this_thread::sleep_for(50ms);
            }
            ASSERT_TRUE(nube.contenido(nombre, "historial.json")) << "A's pass never reached the cloud";
            const auto fin2 = std::chrono::steady_clock::now() + 60s;
            // The clock is not moved here: the settings have to come from the passes already set
            // off above.
            while (!nube.contenido(nombre, "configuracion-linux.json") && std::chrono::steady_clock::now() < fin2)
                std::this_thread::sleep_for(20ms);
            auto sistema = en_la_nube(nube, nombre, "configuracion-linux.json");
            ASSERT_TRUE(sistema);
            EXPECT_EQ((*sistema)["archivos"]["hud.json"]["escala"], 2);
        }
        {
            prueba::Maquina b_pc;
            preparar_pc(nube, b_pc, p, Json{{"escala", 1}}, horas_de("juego_b", 60), false);
            apoyo::AplicacionPrueba b;
            ASSERT_TRUE(apoyo::preparar_aplicacion(*b, {"kestrun"}).ok());

            // B's fake clock is never moved, so the offer, the choice and the merged hours are
            // reached through the commands and not through the 20 s pass.
            auto oferta = b.llamar("configuracion_pendiente");
            ASSERT_TRUE(oferta.exito) << oferta.error;
            auto o = Json::parse(oferta.json);
            ASSERT_TRUE(o.is_object()) << oferta.json;
            EXPECT_EQ(o["equipo"], "EQUIPO-PRUEBA");
            // Both PCs run Linux: the copy says so, and its own files fit this one.
            EXPECT_EQ(o["sistema"], "linux");
            EXPECT_EQ(o["mismo_sistema"], true);
            EXPECT_NE(std::find(o["apartados"].begin(), o["apartados"].end(), "hud"), o["apartados"].end()) << oferta.json;

            auto elegido = b.llamar("configuracion_elegir", {{"opcion", "traer"}, {"apartados", Json::array({"hud"})}});
            ASSERT_TRUE(elegido.exito) << elegido.error;
            const auto datos = *nucleo::carpeta_datos();
            // B's own file said 1 before the choice, so a 2 here can only be A's value.
            EXPECT_EQ(Json::parse(apoyo::leer(datos / "hud.json"))["escala"], 2);
            EXPECT_EQ(Json::parse(apoyo::leer(datos / "configuracion_nube.json"))["pendiente"], false);
            // The history is read once, without waiting: the union has to be in the cloud by the
            // time configuracion_elegir returns.
            auto historial = en_la_nube(nube, nombre, "historial.json");
            ASSERT_TRUE(historial);
            const Json& horas = (*historial)["archivos"]["horas.json"];
            EXPECT_EQ(horas["juego_a"]["segundos"], 3600) << historial->dump();
            EXPECT_EQ(horas["juego_b"]["segundos"], 60) << historial->dump();
            // No second offer once chosen.
            EXPECT_EQ(b.llamar("configuracion_pendiente").json, "null");
        }
    }
}

}  // namespace
