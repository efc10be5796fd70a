// The fixes board's identity through the real start-up, against a loopback fake of the board:
// the installation is known to the board whatever the sending switch says.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "apoyo/aplicacion.hpp"
#include "apoyo/servidor_http.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/uso.hpp"

namespace {

namespace fs = std::filesystem;

class FixvyrArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    apoyo::ServidorHttp backend;
    apoyo::ServidorHttp tablon;
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        fs::create_directories(datos);
        maquina.variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
        maquina.variable("KESTRUN_FIXVYR_URL", tablon.url("/rest/v1/"));
        tablon.prefijo("POST", "/rest/v1/rpc/", [](const apoyo::PeticionRecibida&) { return apoyo::RespuestaFalsa{200, {}, "[]"}; });
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    void TearDown() override { a.reset(); }
    // The "p_inst" of every call the board received, in order.
    std::vector<std::string> identidades() {
        std::vector<std::string> r;
        for (const auto& p : tablon.peticiones()) {
            auto j = nucleo::json::analizar(p.cuerpo);
            r.push_back(j && j->is_object() && (*j)["p_inst"].is_string() ? (*j)["p_inst"].get<std::string>() : "(none)");
        }
        return r;
    }
};

TEST_F(FixvyrArranque, sin_compartir_el_tablero_conoce_a_este_usuario) {
    ASSERT_TRUE(a->llamar("contribuir_cambiar", {{"activado", false}}).exito);
    a->llamar("fixvyr_buscar", {{"texto", "quest"}});
    a->llamar("fixvyr_votar", {{"arreglo", 1}, {"si", true}});
    a->llamar("fixvyr_ultimos");
    auto vistas = identidades();
    ASSERT_EQ(vistas.size(), 3u);
    const std::string yo = vistas[0];
    EXPECT_EQ(yo.size(), 32u) << yo;
    EXPECT_EQ(yo.find_first_not_of("0123456789abcdef"), std::string::npos) << yo;
    EXPECT_EQ(std::set<std::string>(vistas.begin(), vistas.end()).size(), 1u) << "one identity for posts and votes";

    // It is stored, so the next run is the same user on the board; the switch stays off.
    a.reset();
    a.emplace();
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    tablon.olvidar_peticiones();
    a->llamar("fixvyr_ultimos");
    ASSERT_EQ(identidades(), std::vector<std::string>{yo});
    std::ifstream f(datos / "contribuir.json");
    const auto ajustes = nucleo::json::analizar(std::string(std::istreambuf_iterator<char>(f), {}));
    ASSERT_TRUE(ajustes);
    EXPECT_EQ((*ajustes)["activado"], false);

    // What the switch governs is still held back: the day's usage record is not sent.
    uso::pasada((**a).supabase(), "1.0.0");
    for (const auto& p : backend.peticiones()) EXPECT_NE(p.camino, "/rest/v1/envios") << p.cuerpo;
}

}  // namespace
