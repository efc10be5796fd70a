// Options' "download the public database now" through the real start-up, against the loopback
// database site: a newer signed release is installed and named, the same check again finds it
// current, and a release without a published name is named by its zero-filled version.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/sitios_actualizacion.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/bd/actualizar.hpp"
#include "savevyr/bd/base.hpp"

namespace {

namespace bdv = savevyr::bd_vornelle;

class BdPublica : public ::testing::Test {
protected:
    prueba::Maquina m;
    apoyo::SitiosDeActualizacion sitios{m};
    apoyo::CarpetaTemporal tmp;

    // A release of the rules database on the site: its file and its signed manifest.
    void publicar(std::int64_t version, const std::string& nombre) {
        const auto archivo = tmp / ("v" + std::to_string(version) + ".db");
        apoyo::crear_bd_reglas(archivo, "UPDATE meta SET value = '" + std::to_string(version) + "' WHERE key = 'version';");
        const std::string bytes = apoyo::leer(archivo);
        const std::string camino = "/sitio/bd/v" + std::to_string(version) + ".db";
        sitios.sitio.responder("GET", camino, 200, bytes, "application/octet-stream");
        bdv::Manifest bd;
        bd.version = version;
        bd.url = sitios.sitio.url(camino);
        bd.sha256 = nucleo::http::sha256(bytes);
        bd.size = bytes.size();
        bd.nombre = nombre;
        const Json manifiesto = {{"version", bd.version}, {"url", bd.url}, {"sha256", bd.sha256}, {"size", bd.size},
                                 {"firma", sitios.claves_bd.firmar(bdv::mensaje_firmado(bd), "base de reglas")},
                                 {"nombre", bd.nombre}};
        sitios.sitio.responder("GET", "/sitio/bd/manifest.json", 200, nucleo::json::escribir(manifiesto));
    }
};

}  // namespace

TEST_F(BdPublica, instala_la_nueva_y_la_nombra) {
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a.aplicacion);
    auto bajar = [&] {
        auto r = a.despachar("test_bd_publica");
        EXPECT_TRUE(r.exito) << r.error;
        return r.json;
    };
    EXPECT_EQ(bajar(), R"({"nombre":"BD-2026.12.1","cambiada":false})");

    publicar(2, "BD-2026.12.2");
    EXPECT_EQ(bajar(), R"({"nombre":"BD-2026.12.2","cambiada":true})");
    EXPECT_EQ(apoyo::leer(*nucleo::carpeta_datos() / bdv::kArchivoBd), apoyo::leer(tmp / "v2.db"));
    // Forced, so checked again at once: current.
    EXPECT_EQ(bajar(), R"({"nombre":"BD-2026.12.2","cambiada":false})");

    publicar(7, "Base nueva");
    EXPECT_EQ(bajar(), R"({"nombre":"v007","cambiada":true})");
}
