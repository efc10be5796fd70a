// Custom covers: what a chosen file must be (name, content, size), how it is stored (reduced,
// under the game's hashed name), replacing and removing, the index, and the shrinking pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apoyo/temporal.hpp"
#include "biblioteca/imagenes.hpp"
#include "biblioteca/portadas_propias.hpp"
#include "imagenes_apoyo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace {

namespace fs = std::filesystem;
namespace pp = portadas_propias;

// GoogleTest builds a new fixture for each test. Members are initialised in the order declared, so
// `m` must stay first: `elegidas` asks it for a path, and `carpeta` dereferences `datos`, which
// therefore has to hold a folder.
class PortadasPropias : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    std::optional<fs::path> datos = nucleo::carpeta_datos();
    fs::path carpeta = *datos / "portadas_propias";
    fs::path elegidas = m.ruta("C:\\Imagenes");

    // Name and content are given separately, so a test can make them disagree. The file lies
    // outside the covers folder, as one picked by the user would.
    fs::path archivo(const std::string& nombre, const std::string& bytes) {
        apoyo::escribir(elegidas / nombre, bytes);
        return elegidas / nombre;
    }
    // Dereferences the parse result, so it may be called only once the index exists and is valid
    // JSON.
    Json indice() { return *nucleo::json::analizar(apoyo::leer(carpeta / "indice.json")); }
};

TEST_F(PortadasPropias, nombre_base_del_id) {
    // The first 8 bytes of SHA-256("steam:10"), as hex.
    EXPECT_EQ(pp::nombre_base("steam:10"), nucleo::http::sha256("steam:10").substr(0, 16));
    EXPECT_EQ(pp::nombre_base("steam:10").size(), 16u);
    EXPECT_NE(pp::nombre_base("steam:10"), pp::nombre_base("steam:11"));
}

// The extension is the only thing that changes: the stored bytes, and those inside the returned
// data URL, are the chosen file's own.
TEST_F(PortadasPropias, extension_en_mayusculas_se_guarda_en_minusculas) {
    const std::string png = apoyo_imagenes::png(300, 400, true);
    auto url = pp::elegir(datos, "steam:10", archivo("Portada.PNG", png));
    ASSERT_TRUE(url) << url.mensaje();
    const std::string nombre = pp::nombre_base("steam:10") + ".png";
    EXPECT_EQ(apoyo::leer(carpeta / nombre), png);
    EXPECT_EQ(indice(), Json({{"steam:10", nombre}}));
    EXPECT_EQ(*url, imagenes::url_datos("image/png", png));
}

// An image stored untouched keeps its `.jpeg` extension, while one that is encoded again becomes
// `.jpg`. The index has to follow the final name, not the chosen one.
TEST_F(PortadasPropias, jpeg_sin_reducir_conserva_jpeg_y_reducido_pasa_a_jpg) {
    const std::string pequena = apoyo_imagenes::jpeg(300, 400, 90);
    ASSERT_TRUE(pp::elegir(datos, "a", archivo("x.jpeg", pequena)));
    EXPECT_EQ(apoyo::leer(carpeta / (pp::nombre_base("a") + ".jpeg")), pequena);

    const std::string grande = apoyo_imagenes::jpeg(2400, 1800, 95);
    ASSERT_TRUE(pp::elegir(datos, "b", archivo("y.jpeg", grande)));
    const fs::path guardada = carpeta / (pp::nombre_base("b") + ".jpg");
    ASSERT_TRUE(fs::exists(guardada));
    EXPECT_LT(fs::file_size(guardada), grande.size());
    // Both sides are halved, so the 4:3 shape is kept.
    EXPECT_EQ(apoyo_imagenes::medidas(apoyo::leer(guardada)), (std::pair<std::uint32_t, std::uint32_t>{1200, 900}));
    EXPECT_EQ(indice()["b"], pp::nombre_base("b") + ".jpg");
}

TEST_F(PortadasPropias, limite_de_8_mib_y_extension_antes_que_tamano) {
    // A small PNG padded after its end: the content is an image, the size exactly the limit.
    std::string justo = apoyo_imagenes::png(50, 50, false);
    // 8 × 1024 × 1024 bytes, the largest size accepted; the extra "x" below makes 8388609, which
    // is refused.
    justo.resize(8388608, '\0');
    EXPECT_TRUE(pp::elegir(datos, "a", archivo("justo.png", justo)));
    std::string grande = justo + "x";
    auto r = pp::elegir(datos, "b", archivo("grande.png", grande));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "La imagen es demasiado grande (máximo 8 MB)");
    // Only "a" is there: a refused file leaves no entry.
    EXPECT_EQ(indice().size(), 1u);

    // This file breaks both rules, being over the limit and of the wrong type, so the message
    // shows which one is checked first.
    auto bmp = pp::elegir(datos, "c", archivo("enorme.bmp", std::string(20'000'000, 'B')));
    ASSERT_FALSE(bmp);
    EXPECT_EQ(bmp.mensaje(), "Tiene que ser una imagen PNG, JPG o WEBP");
}

// Extension and content must both be accepted and agree. A real JPEG named `.png` fails, and so
// does a real PNG with no extension; every case gives the same message.
TEST_F(PortadasPropias, el_contenido_tiene_que_ser_la_imagen_que_dice_el_nombre) {
    struct Caso {
        const char* nombre;
        std::string bytes;
    };
    const Caso casos[] = {
        {"texto.png", std::string(200, 'a')},
        {"jpeg.png", apoyo_imagenes::jpeg(40, 40, 80)},
        {"png.webp", apoyo_imagenes::png(40, 40, false)},
        {"gif.jpg", "GIF89a" + std::string(100, '\0')},
        {"sin_extension", apoyo_imagenes::png(40, 40, false)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = pp::elegir(datos, "steam:1", archivo(c.nombre, c.bytes));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "Tiene que ser una imagen PNG, JPG o WEBP");
    }
    // No case got as far as creating the index.
    EXPECT_FALSE(fs::exists(carpeta / "indice.json"));
}

TEST_F(PortadasPropias, cambiar_de_formato_borra_la_anterior_despues_de_escribir_la_nueva) {
    ASSERT_TRUE(pp::elegir(datos, "g", archivo("a.png", apoyo_imagenes::png(100, 100, true))));
    const fs::path png = carpeta / (pp::nombre_base("g") + ".png");
    ASSERT_TRUE(fs::exists(png));

    // A failing second choice leaves the first cover where it was.
    EXPECT_FALSE(pp::elegir(datos, "g", archivo("b.jpg", std::string(100, 'z'))));
    EXPECT_TRUE(fs::exists(png));
    EXPECT_EQ(pp::todas(datos).count("g"), 1u);

    const std::string jpg = apoyo_imagenes::jpeg(100, 100, 80);
    ASSERT_TRUE(pp::elegir(datos, "g", archivo("b.jpg", jpg)));
    EXPECT_FALSE(fs::exists(png));
    EXPECT_EQ(apoyo::leer(carpeta / (pp::nombre_base("g") + ".jpg")), jpg);
    // One entry per game: the new name replaces the old one under the same key.
    EXPECT_EQ(indice(), Json({{"g", pp::nombre_base("g") + ".jpg"}}));

    // The same name again: rewritten in place, not deleted.
    const std::string otra = apoyo_imagenes::jpeg(120, 100, 80);
    // A different width gives different bytes, so the comparison below would fail if the earlier
    // cover had been left in place.
    ASSERT_TRUE(pp::elegir(datos, "g", archivo("c.jpg", otra)));
    EXPECT_EQ(apoyo::leer(carpeta / (pp::nombre_base("g") + ".jpg")), otra);
}

// Choosing a JPEG over a PNG gives the new cover another file name, so the old file and the new
// one can be checked separately after the failure.
TEST_F(PortadasPropias, indice_sin_guardar_deja_la_portada_anterior_entera) {
    const std::string png = apoyo_imagenes::png(100, 100, true);
    ASSERT_TRUE(pp::elegir(datos, "g", archivo("a.png", png)));
    const fs::path anterior = carpeta / (pp::nombre_base("g") + ".png");
    const Json indice_antes = indice();

    // Only the index's final rename fails: the image itself is written.
    plataforma::prueba::fijar_renombrar([](const fs::path& de, const fs::path& a) {
        // Matches on the destination, so every other rename really takes place.
        if (a.filename() == "indice.json") return std::make_error_code(std::errc::no_space_on_device);
        std::error_code ec;
        fs::rename(de, a, ec);
        return ec;
    });
    auto r = pp::elegir(datos, "g", archivo("b.jpg", apoyo_imagenes::jpeg(100, 100, 80)));
    // Restored before any assertion: a failed ASSERT leaves the test at once, and the failing
    // rename would stay set for the tests that follow.
    plataforma::prueba::fijar_renombrar(nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(indice(), indice_antes);
    EXPECT_EQ(apoyo::leer(anterior), png) << "the file the index names is still there";
    EXPECT_FALSE(fs::exists(carpeta / (pp::nombre_base("g") + ".jpg"))) << "no image the index does not name";
    EXPECT_EQ(pp::todas(datos).at("g"), imagenes::url_datos("image/png", png));
}

// Removing a cover that does not exist counts as success and still writes the index. The text is
// compared raw, so even added whitespace would fail.
TEST_F(PortadasPropias, quitar_sin_portada_escribe_indice_vacio) {
    ASSERT_TRUE(pp::quitar(datos, "steam:1"));
    EXPECT_EQ(apoyo::leer(carpeta / "indice.json"), "{}");

    ASSERT_TRUE(pp::elegir(datos, "steam:1", archivo("a.png", apoyo_imagenes::png(60, 60, true))));
    ASSERT_TRUE(pp::quitar(datos, "steam:1"));
    EXPECT_FALSE(fs::exists(carpeta / (pp::nombre_base("steam:1") + ".png")));
    EXPECT_EQ(indice(), Json::object());
}

TEST_F(PortadasPropias, listado_omite_lo_que_no_se_puede_servir) {
    ASSERT_TRUE(pp::elegir(datos, "vale", archivo("a.png", apoyo_imagenes::png(60, 60, true))));
    ASSERT_TRUE(pp::elegir(datos, "borrada", archivo("b.png", apoyo_imagenes::png(60, 60, true))));
    // Deleted behind the module's back, so the index still names a file that is gone.
    fs::remove(carpeta / (pp::nombre_base("borrada") + ".png"));
    // Names that try to leave the folder are neither read nor deleted.
    apoyo::escribir(*datos / "fuera.png", apoyo_imagenes::png(60, 60, true));
    Json j = indice();
    // The target is a real PNG, so a missing or broken image cannot be the reason it is left out.
    j["fuera"] = "../fuera.png";
    j["raro"] = "x.gif";
    apoyo::escribir(carpeta / "indice.json", nucleo::json::escribir(j));

    auto todas = pp::todas(datos);
    EXPECT_EQ(todas.size(), 1u);
    EXPECT_EQ(todas.count("vale"), 1u);
    // Reports success although the file the entry names is left alone.
    EXPECT_TRUE(pp::quitar(datos, "fuera"));
    EXPECT_TRUE(fs::exists(*datos / "fuera.png"));
    // The entries stay in the index.
    EXPECT_EQ(indice().count("borrada"), 1u);
}

// Listing tolerates the damaged text, and the next choice replaces it with a valid index holding
// just the new entry.
TEST_F(PortadasPropias, indice_danado_cuenta_como_vacio) {
    apoyo::escribir(carpeta / "indice.json", "{no es json");
    EXPECT_TRUE(pp::todas(datos).empty());
    ASSERT_TRUE(pp::elegir(datos, "a", archivo("a.png", apoyo_imagenes::png(60, 60, true))));
    EXPECT_EQ(indice().size(), 1u);
}

TEST_F(PortadasPropias, pasada_de_reduccion_cambia_png_grande_por_jpg) {
    // Stored before the reduction existed: a large opaque PNG above 400 KiB.
    const std::string png = apoyo_imagenes::png(1600, 1000, false, true);
    // 400 × 1024 bytes. Guards the test's own premise: a smaller PNG might not be converted, and
    // the checks below would then fail for another reason.
    ASSERT_GT(png.size(), 409600u);
    const std::string base = pp::nombre_base("steam:7");
    // Image and index are written directly, because `elegir` could reduce the picture while
    // storing it.
    apoyo::escribir(carpeta / (base + ".png"), png);
    apoyo::escribir(carpeta / "indice.json", nucleo::json::escribir(Json({{"steam:7", base + ".png"}})));

    // Listing is what triggers the conversion, so it has to run before the folder is inspected.
    // The map it returns already carries the new JPEG.
    auto todas = pp::todas(datos);
    EXPECT_FALSE(fs::exists(carpeta / (base + ".png")));
    const std::string jpg = apoyo::leer(carpeta / (base + ".jpg"));
    EXPECT_EQ(imagenes::tipo_imagen(jpg), "image/jpeg");
    EXPECT_EQ(indice(), Json({{"steam:7", base + ".jpg"}}));
    EXPECT_EQ(todas.at("steam:7"), imagenes::url_datos("image/jpeg", jpg));

    // A second pass finds nothing to do.
    EXPECT_EQ(pp::todas(datos), todas);
}

// Without a folder, listing gives an empty result while choosing and removing fail. The chosen
// file is a valid PNG, so the missing folder is the only cause for refusal.
TEST_F(PortadasPropias, sin_carpeta_de_datos) {
    EXPECT_TRUE(pp::todas(std::nullopt).empty());
    auto r = pp::elegir(std::nullopt, "a", archivo("a.png", apoyo_imagenes::png(60, 60, true)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "sin carpeta de datos");
    EXPECT_FALSE(pp::quitar(std::nullopt, "a"));
}

}  // namespace
