/*
 * Drives the bench_guardar_imagen command through the dispatcher, with a fake save dialog in place
 * of the real one. The data must decode as Base64 before the dialog is shown; the bytes are then
 * written to the chosen path and the reply is that path, or null when the dialog is closed. The
 * fixture connects the command in SetUp, so a test only sets eleccion, sends the call and looks at
 * the reply, the recorded requests and the disk.
 */
#include "bench/lab/imagen.hpp"

#include <gtest/gtest.h>

#include "apoyo/despacho.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estres_dialogo.hpp"
#include "nucleo/json.hpp"
#include "puente/conexiones.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_imagen {

namespace fs = std::filesystem;

// The save dialog answering what the test sets, recording what it was asked.
class DialogoDoble final : public bench::estres::DialogoGuardar, public puente::DeArea {
public:
    DialogoDoble() : DeArea("prueba") {}
    std::optional<std::string> eleccion;
    std::vector<std::vector<std::string>> pedidos;
    // Each request is recorded before answering, even when eleccion is empty, which plays the user
    // closing the dialog.
    nucleo::Resultado<std::optional<std::string>> guardar_como(const std::string& titulo, const std::string& nombre,
                                                               const std::string& filtro,
                                                               const std::string& extension) override {
        pedidos.push_back({titulo, nombre, filtro, extension});
        return eleccion;
    }
};

class GuardarImagen : public apoyo::Despacho, public ::testing::Test {
protected:
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<DialogoDoble> dialogo = std::make_shared<DialogoDoble>();
    puente::Conexiones conexiones;
    void SetUp() override { bench::lab::conectar_imagen(d, conexiones, dialogo); }
    puente::Respuesta guardar(const std::string& datos) {
        return llamar("bench_guardar_imagen", {{"nombre", "Prueba_2026-12-17.png"}, {"datos", datos}});
    }
};

TEST_F(GuardarImagen, escribe_lo_decodificado_donde_se_elige) {
    const fs::path ruta = tmp / "tarjeta.png";
    dialogo->eleccion = ruta.string();
    // The cases share one file and their order matters: eight bytes replace a longer text, then
    // nothing replaces those, then three bytes go into the empty file. A write that did not
    // truncate would leave an old tail and fail the comparison.
    struct Caso {
        const char* datos;
        std::string bytes;
    } casos[] = {
        {"iVBORw0KGgo=", "\x89PNG\r\n\x1a\n"},
        {"", ""},  // an empty file, still written
        {"QUJD", "ABC"},  // the existing file is replaced
    };
    apoyo::escribir(ruta, "un contenido anterior mucho más largo");
    for (const auto& c : casos) {
        auto r = guardar(c.datos);
        ASSERT_TRUE(r.exito) << r.error;
        const Json j = *nucleo::json::analizar(r.json);
        EXPECT_EQ(j, ruta.string());
        EXPECT_EQ(puente::formas::comprobar_respuesta("bench_guardar_imagen", j), std::vector<std::string>{});
        EXPECT_EQ(apoyo::leer(ruta), c.bytes) << c.datos;
    }
    ASSERT_EQ(dialogo->pedidos.size(), 3u);
    EXPECT_EQ(dialogo->pedidos[0],
              (std::vector<std::string>{"Guardar la imagen", "Prueba_2026-12-17.png", "PNG", "png"}));
}

TEST_F(GuardarImagen, sin_base64_valido_no_hay_dialogo) {
    dialogo->eleccion = (tmp / "x.png").string();
    // Offsets count from 0: the colon, code 58, follows the four letters of "data". In the second
    // case one padding sign leaves the last symbol two spare bits that must be zero; 'o' is 40 and
    // fits, 'p' is 41 and sets one. Nine symbols can never be Base64, while ten could be but lack
    // their padding.
    struct Caso {
        const char* datos;
        const char* error;
    } casos[] = {
        {"data:image/png;base64,iVBORw0KGgo=", "Invalid symbol 58, offset 4."},
        {"iVBORw0KGgp=", "Invalid last symbol 112, offset 10."},
        {"iVBORw0KG", "Invalid input length: 9"},
        {"iVBORw0KGg", "Invalid padding"},
    };
    for (const auto& c : casos) EXPECT_EQ(error("bench_guardar_imagen", {{"nombre", "x.png"}, {"datos", c.datos}}), c.error);
    // No request recorded proves that decoding comes before the dialog, so bad data never makes
    // the user pick a file.
    EXPECT_TRUE(dialogo->pedidos.empty());
    EXPECT_FALSE(fs::exists(tmp / "x.png"));
    // A missing argument names itself.
    EXPECT_NE(error("bench_guardar_imagen", {{"nombre", "x.png"}}).find("datos"), std::string::npos);
}

TEST_F(GuardarImagen, dialogo_cerrado_o_ruta_imposible) {
    dialogo->eleccion = std::nullopt;
    auto r = guardar("QUJD");
    ASSERT_TRUE(r.exito) << r.error;
    // Closing the dialog is a success with a null reply, not an error.
    EXPECT_EQ(r.json, "null");
    EXPECT_TRUE(fs::is_empty(tmp.ruta()));

    // A folder that is a file: the system's error, nothing written.
    apoyo::escribir(tmp / "archivo", "x");
    dialogo->eleccion = (tmp / "archivo" / "x.png").string();
    EXPECT_FALSE(error("bench_guardar_imagen", {{"nombre", "x.png"}, {"datos", "QUJD"}}).empty());
    EXPECT_EQ(apoyo::leer(tmp / "archivo"), "x");
}

}  // namespace prueba_imagen
