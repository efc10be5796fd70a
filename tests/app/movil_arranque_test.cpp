// The phone remote through the real start-up: switched on in remotevyr.json, its server answers on
// loopback, a phone pairs and signs, and the application's exit ends its connections.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "app/aplicacion.hpp"
#include "movil/sello.hpp"
#include "movil/servidor.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

class MovilArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    std::uint16_t base = apoyo::puertos_libres(movil::kPuertos);
    std::optional<apoyo::AplicacionPrueba> a;

    void arrancar(std::string_view ajustes) {
        fs::create_directories(datos);
        std::ofstream(datos / "remotevyr.json") << ajustes;
        maquina.variable("KESTRUN_REMOTEVYR_PUERTO", std::to_string(base));
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    void TearDown() override { a.reset(); }
};

}  // namespace

TEST_F(MovilArranque, encendido_sirve_empareja_y_se_cierra_con_la_aplicacion) {
    ASSERT_NE(base, 0);
    arrancar(R"({"encendido":true})");
    ASSERT_EQ(movil::puerto((*a)->movil()), base);

    apoyo::Conexion c(base, "127.0.0.1");
    ASSERT_TRUE(c.conectada());
    std::string codigo = movil::nuevo_codigo((*a)->movil().vinculo, false);
    std::string cuerpo = fmt::format(R"({{"prueba":"{}","nombre":"Pixel"}})", movil::prueba_de(codigo));
    c.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\n"
                         "Content-Length: {}\r\n\r\n{}", base, cuerpo.size(), cuerpo));
    auto r = c.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->substr(0, 15), "HTTP/1.1 200 OK");

    // The pairing is in the data folder, its key protected.
    std::ifstream f(datos / "remotevyr.json");
    std::string texto(std::istreambuf_iterator<char>(f), {});
    EXPECT_NE(texto.find(movil::id_de(codigo)), std::string::npos);
    EXPECT_EQ(texto.find(movil::llave_de(codigo)), std::string::npos);

    std::string llave = movil::llave_de(codigo), ts = std::to_string(movil::ahora_ms()), nonce = "0102030405060708";
    c.enviar(fmt::format("GET /api/estado HTTP/1.1\r\nHost: 127.0.0.1\r\nx-vornelle: {}.{}.{}.{}\r\n\r\n", movil::id_de(codigo), ts,
                         nonce, movil::marca_peticion(llave, "GET", "/api/estado", ts, nonce, "")));
    r = c.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(r->find("X-Vornelle-R: "), std::string::npos);

    a.reset();  // the application's exit
    c.enviar("GET /api/hora HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(c.cerrada());
}

TEST_F(MovilArranque, apagado_no_escucha) {
    ASSERT_NE(base, 0);
    arrancar(R"({"encendido":false})");
    EXPECT_FALSE(movil::puerto((*a)->movil()));
    apoyo::Conexion c(base, "127.0.0.1");
    EXPECT_FALSE(c.conectada());
}
