// The benchmark hall's live copy through the shared public-row cache.
#include "hud/hall_directo.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "apoyo/servidor_http.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// The fake server plays the public backend and answers both requests with the same row. The hall
// must return only what that row holds under "datos", and leave its copy on disk.
TEST(HallDirecto, lee_la_fila_del_hall_en_su_archivo) {
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp servidor;
    fs::create_directories(*nucleo::carpeta_datos());
    // Set before the hall is built and read, so its requests reach this server; the route below
    // repeats the same /rest/v1/ base.
    m.variable("KESTRUN_BACKEND_URL", servidor.url("/rest/v1/"));
    servidor.ruta("GET", "/rest/v1/publico", [](const apoyo::PeticionRecibida& p) {
        EXPECT_NE(p.consulta.find("clave=eq.hall_of_fame"), std::string::npos) << p.consulta;
        return apoyo::RespuestaFalsa{200, {}, R"([{"actualizado":"x","datos":{"generado":"g"}}])"};
    });
    aimvyr::HallDirecto hall;
    EXPECT_EQ(hall.leer(), (Json{{"generado", "g"}}));
    EXPECT_TRUE(fs::exists(*nucleo::carpeta_datos() / "hall_directo.json"));
    // Answered without a request of its own: the count below stays at two.
    EXPECT_TRUE(hall.leer());
    EXPECT_EQ(servidor.cuantas(), 2u) << "one check and one download, then the minute holds";
}

}  // namespace
