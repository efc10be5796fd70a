// OBS scene collections turned into scenes: the canvas, the scene order, where each item lands,
// cameras, texts and the notes on what did not come over. The collection is JSON written here;
// the pictures' sizes come from the test's own table.
#include <gtest/gtest.h>

#include <cmath>

#include "apoyo/grabador.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "replay/obs.hpp"

namespace prueba_obs {
namespace {

namespace es = replay::escena;
namespace fs = std::filesystem;
using es::NotaObs;

// The source carries no size of its own, so the conversion takes it as 1920 by 1080. The expected
// fractions in these tests rest on that.
Json pantalla(const std::string& nombre) {
    return Json{{"id", "monitor_capture"}, {"name", nombre}, {"uuid", "u-" + nombre}, {"settings", Json::object()}};
}

Json escena(const std::string& nombre, Json items) {
    // A braced list of one item reads as that item, not as a list of it.
    if (!items.is_array()) items = Json::array({items});
    return Json{{"id", "scene"}, {"name", nombre}, {"settings", {{"items", std::move(items)}}}};
}

// Each key in extra replaces the default one whole: a "pos" given here must bring both x and y.
// There is no "align" by default, and such an item is placed by its top left corner.
Json item(const std::string& nombre, Json extra = Json::object()) {
    Json i = {{"name", nombre}, {"pos", {{"x", 0}, {"y", 0}}}, {"scale", {{"x", 1}, {"y", 1}}}};
    for (auto& [k, v] : extra.items()) i[k] = v;
    return i;
}

// The extra keys go at the top level of the collection, where "resolution", "scene_order" and
// "groups" are looked up.
Json coleccion(Json fuentes, Json extra = Json::object()) {
    Json c = {{"name", "Mi colección"}, {"sources", std::move(fuentes)}};
    for (auto& [k, v] : extra.items()) c[k] = v;
    return c;
}

es::EntornoObs entorno() {
    es::EntornoObs e;
    // Stands in for reading picture files: a path ending in "logo.png" measures 200 by 100, and
    // any other path counts as a picture that cannot be read.
    e.medir_imagen = [](const std::string& ruta) -> std::optional<std::pair<double, double>> {
        if (ruta.ends_with("logo.png")) return std::pair{200.0, 100.0};
        return std::nullopt;
    };
    return e;
}

// Positions and sizes are fractions of the canvas, not pixels, so 960 on a canvas 1920 wide is
// 0.5.
void caja(const replay::ajustes::Elemento& e, double x, double y, double ancho, double alto) {
    EXPECT_NEAR(e.x, x, 1e-5);
    EXPECT_NEAR(e.y, y, 1e-5);
    EXPECT_NEAR(e.ancho, ancho, 1e-5);
    EXPECT_NEAR(e.alto, alto, 1e-5);
}

TEST(ObsLienzo, la_resolucion_y_sus_reservas_dan_el_tamano_y_la_orientacion) {
    struct Caso {
        const char* nombre;
        Json resolucion;
        Json scale_ref;
        std::optional<std::pair<double, double>> perfil;
        double ancho, alto;
    };
    // The canvas comes from the first usable size among the collection's resolution, an item's
    // scale_ref, the profile and finally 1920 by 1080. A size of 8 by 8 is passed over, and so is
    // 8 by 720: one tiny side is enough. The third case therefore falls through to the profile's
    // 2560 by 1440.
    const Caso casos[] = {
        {"vertical", {{"x", 1080}, {"y", 1920}}, nullptr, std::nullopt, 1080, 1920},
        {"8x8 a scale_ref", {{"x", 8}, {"y", 8}}, {{"x", 1280}, {"y", 720}}, std::pair{2560.0, 1440.0}, 1280, 720},
        {"8x8 al perfil", {{"x", 8}, {"y", 8}}, {{"x", 8}, {"y", 720}}, std::pair{2560.0, 1440.0}, 2560, 1440},
        {"nada", nullptr, nullptr, std::nullopt, 1920, 1080},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Json extra = Json::object();
        Json i = item("Pantalla");
        // A null in the table means the key is left out altogether, not written as null.
        if (!c.scale_ref.is_null()) i["scale_ref"] = c.scale_ref;
        if (!c.resolucion.is_null()) extra["resolution"] = c.resolucion;
        auto ent = entorno();
        ent.lienzo_perfil = c.perfil;
        const auto r = es::convertir_coleccion(coleccion({escena("A", {i}), pantalla("Pantalla")}, extra), ent);
        ASSERT_EQ(r.escenas.size(), 1u);
        // The orientation follows the canvas: 1080 by 1920 is vertical. The same case gives the
        // screen a width of 1920 / 1080, about 1.78, because an element may be wider than its
        // canvas.
        EXPECT_EQ(r.escenas[0].vertical, c.ancho < c.alto);
        EXPECT_EQ(r.escenas[0].fondo, "#000000");
        ASSERT_EQ(r.escenas[0].elementos.size(), 1u);
        // The screen is 1920 by 1080: its share of the canvas tells the canvas's size.
        EXPECT_NEAR(r.escenas[0].elementos[0].ancho, 1920 / c.ancho, 1e-5);
    }
}

TEST(ObsLienzo, el_perfil_se_lee_de_basic_ini) {
    // Windows line ends and spaces around the value are accepted, and other keys in the section
    // are ignored.
    EXPECT_EQ(es::lienzo_de_perfil("[Video]\r\nBaseCX=1280\r\nBaseCY= 720 \r\nOutputCX=1\n"), (std::pair{1280.0, 720.0}));
    // Without the [Video] header there is no size to read, and the caller gets nothing rather than
    // a partial pair.
    EXPECT_EQ(es::lienzo_de_perfil("BaseCX=1280\nBaseCY =720\n"), std::nullopt);
    EXPECT_EQ(es::lienzo_de_perfil("BaseCX=ancho\nBaseCY=720\n"), std::nullopt);
    EXPECT_EQ(es::lienzo_de_perfil(""), std::nullopt);
}

TEST(ObsEscenas, el_orden_de_scene_order_va_primero_y_el_resto_sigue_el_de_sources) {
    const Json fuentes = {escena("Uno", Json::array()), escena("Dos", Json::array()), escena("Tres", Json::array())};
    auto nombres = [](const es::ColeccionConvertida& r) {
        std::vector<std::string> n;
        for (const auto& s : r.escenas) n.push_back(s.nombre);
        return n;
    };
    EXPECT_EQ(nombres(es::convertir_coleccion(coleccion(fuentes), entorno())),
              (std::vector<std::string>{"Uno", "Dos", "Tres"}));
    // "Falta" names no scene in the collection and is skipped without leaving a gap. "Dos" is not
    // in the order, so it follows the listed ones instead of being lost.
    const Json orden = {{"scene_order", {{{"name", "Tres"}}, {{"name", "Falta"}}, {{"name", "Uno"}}}}};
    EXPECT_EQ(nombres(es::convertir_coleccion(coleccion(fuentes, orden), entorno())),
              (std::vector<std::string>{"Tres", "Uno", "Dos"}));
}

TEST(ObsColocacion, cada_item_cae_donde_lo_pinta_obs) {
    struct Caso {
        const char* nombre;
        Json extra;
        double x, y, ancho, alto;
    };
    // Align 5 puts the item's top left corner at "pos" and align 0 puts its centre there: half of
    // 1920 is 960, so centred on 960 it starts at 480, or 0.25. A negative scale grows the other
    // way: from 960 with -0.5 the item covers 0 to 960, so x is 0 and the width stays positive.
    // Cropping takes 192 and 768 off 1920 and leaves 960, or 0.5.
    const Caso casos[] = {
        {"todo el lienzo", Json::object(), 0, 0, 1, 1},
        {"limites 2 de 960x540", {{"bounds_type", 2}, {"bounds", {{"x", 960}, {"y", 540}}}}, 0, 0, 0.5, 0.5},
        {"align 5 en 100,50", {{"align", 5}, {"pos", {{"x", 100}, {"y", 50}}}, {"scale", {{"x", 0.5}, {"y", 0.5}}}},
         100 / 1920.0, 50 / 1080.0, 0.5, 0.5},
        {"align 0 centra", {{"align", 0}, {"pos", {{"x", 960}, {"y", 540}}}, {"scale", {{"x", 0.5}, {"y", 0.5}}}},
         0.25, 0.25, 0.5, 0.5},
        {"volteada en x", {{"align", 5}, {"pos", {{"x", 960}, {"y", 0}}}, {"scale", {{"x", -0.5}, {"y", 0.5}}}},
         0.0, 0, 0.5, 0.5},
        {"recorte", {{"crop_left", 192}, {"crop_right", 768}}, 0, 0, 0.5, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = es::convertir_coleccion(coleccion({escena("A", {item("P", c.extra)}), pantalla("P")}), entorno());
        ASSERT_EQ(r.escenas.at(0).elementos.size(), 1u);
        caja(r.escenas[0].elementos[0], c.x, c.y, c.ancho, c.alto);
    }
}

TEST(ObsColocacion, los_tipos_de_limites_escalan_como_en_obs) {
    // A 200 by 100 source in a 400 by 400 box centred inside it.
    struct Caso {
        int tipo;
        bool recortar;
        double ancho, alto;
    };
    // The box allows a factor of 2 by width and 4 by height. Type 1 stretches each side on its
    // own, 2 takes the smaller factor, 3 the larger, 4 the width's and 5 the height's. Type 6 only
    // shrinks, so a source that already fits keeps its 200 by 100. An unknown type such as 9
    // behaves like 2. With bounds_crop, type 3 loses what sticks out and ends up as the box
    // itself.
    const Caso casos[] = {{1, false, 400, 400}, {2, false, 400, 200}, {3, false, 800, 400}, {3, true, 400, 400},
                          {4, false, 400, 200}, {5, false, 800, 400}, {6, false, 200, 100}, {9, false, 400, 200}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        const Json i = {{"bounds_type", c.tipo}, {"bounds_crop", c.recortar}, {"bounds", {{"x", 400}, {"y", 400}}},
                        {"align", 5}, {"pos", {{"x", 10}, {"y", 20}}}};
        const auto p = es::colocar_item(i, 200, 100);
        EXPECT_DOUBLE_EQ(p.ancho, c.ancho);
        EXPECT_DOUBLE_EQ(p.alto, c.alto);
        // The result is centred in the box even when it is larger: 800 wide in a box of 400 at x
        // 10 starts at 10 - 200 = -190.
        EXPECT_DOUBLE_EQ(p.x, 10 + (400 - c.ancho) / 2);
        EXPECT_DOUBLE_EQ(p.y, 20 + (400 - c.alto) / 2);
        // The scale reported is the vertical one, which matters for type 1, where the two sides
        // differ: 400 / 100 gives 4, while the width only doubles.
        EXPECT_DOUBLE_EQ(p.escala, c.alto / 100);
    }
}

TEST(ObsAvisos, girada_o_volteada_se_avisa_y_360_no) {
    struct Caso {
        Json extra;
        bool aviso;
    };
    // A full turn either way leaves the picture as it was, so 360 and -360 give no note. A quarter
    // turn or a negative scale does, but the item still comes in, upright.
    const Caso casos[] = {{{{"rot", 360}}, false}, {{{"rot", -360}}, false}, {{{"rot", 90}}, true},
                          {{{"scale", {{"x", -1}, {"y", 1}}}}, true}, {Json::object(), false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.extra.dump());
        const auto r = es::convertir_coleccion(coleccion({escena("A", {item("P", c.extra)}), pantalla("P")}), entorno());
        EXPECT_EQ(r.avisos.size(), c.aviso ? 1u : 0u);
        if (c.aviso) EXPECT_EQ(r.avisos[0], (NotaObs{"P", "En OBS está girada o volteada: aquí sale recta."}));
        EXPECT_EQ(r.escenas.at(0).elementos.size(), 1u);
    }
}

TEST(ObsCamaras, se_emparejan_por_ruta_o_por_nombre) {
    auto ent = entorno();
    // OBS stores a device as its name, a colon and its path. These two entries let a case match by
    // one and miss by the other.
    ent.camaras = {{"\\\\?\\usb#vid_046d&pid_0825#abc", "Logitech C270"}, {"/dev/video2", "Cámara Virtual"}};
    struct Caso {
        const char* dispositivo;
        Json ajustes;
        std::string camara;
        std::vector<NotaObs> avisos;
    };
    const char* conectada = "No está conectada: elige la cámara en la fuente.";
    const char* tamano = "OBS no guarda el tamaño de la cámara: mira si cuadra.";
    // The first device matches by path although its name differs: case is ignored and so is the
    // last part, "XYZ" against "abc". The others go by name, where only the ASCII letters ignore
    // case: "cámara VIRTUAL" matches "Cámara Virtual", but "CÁMARA VIRTUAL" does not because of
    // its capital Á. A device with no match is still imported, with an empty camera and a note.
    const Caso casos[] = {
        {"Otra#3A C270:\\\\?\\USB#VID_046D&PID_0825#XYZ", {{"res_type", 1}, {"resolution", "1280x720"}},
         "\\\\?\\usb#vid_046d&pid_0825#abc", {}},
        {"cámara VIRTUAL:/dev/nada", {{"res_type", 1}, {"resolution", " 1280 x 720"}}, "/dev/video2", {}},
        {"CÁMARA VIRTUAL:/dev/nada", Json::object(), "", {{"C", conectada}, {"C", tamano}}},
        {"Cámara Virtual:/dev/nada", Json::object(), "/dev/video2", {{"C", tamano}}},
        {"sin dos puntos", {{"res_type", 1}, {"resolution", "1280x720"}}, "", {{"C", conectada}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dispositivo);
        Json ajustes = c.ajustes;
        ajustes["video_device_id"] = c.dispositivo;
        const Json fuente = {{"id", "dshow_input"}, {"name", "C"}, {"settings", ajustes}};
        const auto r = es::convertir_coleccion(coleccion({escena("A", {item("C")}), fuente}), ent);
        ASSERT_EQ(r.escenas.at(0).elementos.size(), 1u);
        const auto& e = r.escenas[0].elementos[0];
        EXPECT_EQ(e.tipo, "camara");
        EXPECT_EQ(e.camara, c.camara);
        EXPECT_EQ(r.avisos, c.avisos);
        // Without a stored resolution the camera is taken as 1920 wide and a note asks the user to
        // check it. The one written with spaces, " 1280 x 720", must still be read as 1280.
        const double ancho = c.ajustes.contains("resolution") ? 1280 : 1920;
        EXPECT_NEAR(e.ancho, ancho / 1920, 1e-5);
    }
    // Bounds decide the size: no note on it.
    const Json fuente = {{"id", "v4l2_input"}, {"name", "C"}, {"settings", {{"video_device_id", "x:/dev/video2"}}}};
    // The box of 480 by 270 is a quarter of the canvas each way. The source has no resolution
    // either, so without these bounds the size note would appear.
    const Json con_limites = item("C", {{"bounds_type", 2}, {"bounds", {{"x", 480}, {"y", 270}}}});
    const auto r = es::convertir_coleccion(coleccion({escena("A", {con_limites}), fuente}), ent);
    EXPECT_TRUE(r.avisos.empty());
    caja(r.escenas.at(0).elementos.at(0), 0, 0, 0.25, 0.25);
}

TEST(ObsTextos, tamano_color_alineado_y_negrita_salen_de_la_fuente) {
    // The colour is stored with red in the lowest byte, so 0xFF0000FF is opaque red and must come
    // out as "#ff0000". Flag 1 of the font is bold, and "right" becomes 2.
    const Json fuente = {{"id", "text_gdiplus"},
                         {"versioned_id", "text_gdiplus_v3"},
                         {"name", "T"},
                         {"settings",
                          {{"text", "diez letra\r\nveinte letras exacto"},
                           {"font", {{"size", 40}, {"flags", 1}}},
                           {"align", "right"},
                           {"color", 0xFF0000FFu}}}};
    const auto r = es::convertir_coleccion(coleccion({escena("A", {item("T", {{"align", 5}})}), fuente}), entorno());
    ASSERT_EQ(r.escenas.at(0).elementos.size(), 1u);
    const auto& e = r.escenas[0].elementos[0];
    EXPECT_EQ(e.tipo, "texto");
    EXPECT_EQ(e.texto, "diez letra\r\nveinte letras exacto");
    // The box is estimated from the text, not measured: the longest line has 20 characters, and 20
    // * 40 * 0.62 gives 496. Two lines of 40 at 1.25 each give the height of 100.
    caja(e, 0, 0, 496 / 1920.0, 100 / 1080.0);
    EXPECT_NEAR(e.tam, 40 / 1080.0, 1e-6);
    EXPECT_EQ(e.color, "#ff0000");
    EXPECT_TRUE(e.negrita);
    EXPECT_EQ(e.alinear, 2);
}

TEST(ObsTextos, tamanos_de_letra_por_tipo_y_textos_que_no_entran) {
    struct Caso {
        Json fuente;
        std::optional<double> ancho;  // of "abc" at the kind's size; nothing: not imported
        std::string fallo;
    };
    // With no font size in the settings, each kind of source has its own default: 36, 256 for the
    // v2 one and 32 for FreeType. Three letters at 36 are 36 * 3 * 0.62 = 66.96 wide. Text made
    // only of blanks counts as empty, and the two families use different keys for reading from a
    // file, read_from_file and from_file.
    const Caso casos[] = {
        {{{"id", "text_gdiplus"}, {"settings", {{"text", "abc"}}}}, 36 * 3 * 0.62, ""},
        {{{"id", "text_gdiplus_v2"}, {"settings", {{"text", "abc"}}}}, 256 * 3 * 0.62, ""},
        {{{"id", "text_ft2_source_v2"}, {"settings", {{"text", "abc"}, {"color1", 0xFF00FF00u}}}}, 32 * 3 * 0.62, ""},
        {{{"id", "text_gdiplus"}, {"settings", {{"text", "  \n "}}}}, std::nullopt, "El texto está vacío."},
        {{{"id", "text_gdiplus"}, {"settings", {{"text", "abc"}, {"read_from_file", true}}}}, std::nullopt,
         "Lee el texto de un archivo, y aquí todavía no se puede."},
        {{{"id", "text_ft2_source"}, {"settings", {{"text", "abc"}, {"from_file", true}}}}, std::nullopt,
         "Lee el texto de un archivo, y aquí todavía no se puede."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fuente.dump());
        Json f = c.fuente;
        f["name"] = "T";
        const auto r = es::convertir_coleccion(coleccion({escena("A", {item("T", {{"align", 5}})}), f}), entorno());
        // A text that cannot come in leaves its scene in place with no elements, plus one note
        // under the source's name.
        if (!c.ancho) {
            EXPECT_TRUE(r.escenas.at(0).elementos.empty());
            EXPECT_EQ(r.fallos, (std::vector<NotaObs>{{"T", c.fallo}}));
            continue;
        }
        ASSERT_EQ(r.escenas.at(0).elementos.size(), 1u);
        EXPECT_NEAR(r.escenas[0].elementos[0].ancho, *c.ancho / 1920, 1e-5);
        EXPECT_EQ(r.escenas[0].elementos[0].alinear, 0);
        EXPECT_EQ(r.escenas[0].elementos[0].negrita, false);
    }
}

TEST(ObsFuentes, cada_tipo_que_no_entra_lo_dice_y_los_grupos_se_callan) {
    // "Grupo" is found only in the "groups" list and "Carpeta" is a source whose id is "group", so
    // both ways of storing a group are covered. "Falta" is in neither place, which makes it a
    // missing source.
    const Json fuentes = {
        escena("A", {item("Sonido"), item("Navegador"), item("Anidada"), item("Falta"), item("Grupo"),
                     item("Carpeta"), item("Imagen"), item("Rota"), item("Imagen")}),
        escena("Anidada", Json::array()),
        {{"id", "wasapi_output_capture"}, {"name", "Sonido"}},
        {{"id", "browser_source"}, {"name", "Navegador"}},
        {{"id", "group"}, {"name", "Carpeta"}},
        {{"id", "image_source"}, {"name", "Imagen"}, {"settings", {{"file", "C:/fotos/logo.png"}}}},
        {{"id", "image_source"}, {"name", "Rota"}, {"settings", {{"file", "C:/fotos/rota.png"}}}},
    };
    const auto r = es::convertir_coleccion(
        coleccion(fuentes, {{"groups", {{{"name", "Grupo"}, {"uuid", "g1"}}}}}), entorno());
    // The whole list is compared, so a note for either group would fail here. The notes follow the
    // order of the items in the scene, not that of the sources.
    EXPECT_EQ(r.fallos, (std::vector<NotaObs>{
                            {"Sonido", "Es sonido: se elige en los ajustes de sonido de Replayvyr."},
                            {"Navegador", "Replayvyr todavía no tiene este tipo de fuente."},
                            {"Anidada", "Es una escena dentro de otra, y aquí todavía no se puede."},
                            {"Falta", "Esta fuente ya no existe en OBS."},
                            {"Rota", "No se encuentra la imagen o no es PNG, JPG ni WebP."},
                        }));
    // "Imagen" appears twice in the scene and gives two elements: a source may be used more than
    // once.
    ASSERT_EQ(r.escenas.at(0).elementos.size(), 2u);
    EXPECT_EQ(r.escenas[0].elementos[0].tipo, "imagen");
    EXPECT_EQ(r.escenas[0].elementos[0].imagen, "C:/fotos/logo.png");
    EXPECT_NEAR(r.escenas[0].elementos[0].ancho, 200 / 1920.0, 1e-5);
}

TEST(ObsFuentes, treinta_items_dan_veinticuatro_elementos_y_seis_notas) {
    Json items = Json::array();
    Json fuentes = Json::array();
    for (int i = 0; i < 30; ++i) {
        // Every second item is hidden. Hidden items are imported switched off and still take one
        // of the 24 places.
        items.push_back(item("P" + std::to_string(i), {{"visible", i % 2 == 0}}));
        fuentes.push_back(pantalla("P" + std::to_string(i)));
    }
    fuentes.push_back(escena("A", items));
    const auto r = es::convertir_coleccion(coleccion(fuentes), entorno());
    ASSERT_EQ(r.escenas.size(), 1u);
    ASSERT_EQ(r.escenas[0].elementos.size(), 24u);
    EXPECT_TRUE(r.escenas[0].elementos[0].on);
    EXPECT_FALSE(r.escenas[0].elementos[1].on);
    // The places go in item order, so P0 to P23 come in and P24 to P29 get a note each.
    ASSERT_EQ(r.fallos.size(), 6u);
    EXPECT_EQ(r.fallos[0], (NotaObs{"P24", "No cabe: como mucho 24 fuentes por escena."}));
}

TEST(ObsFuentes, una_coleccion_de_otro_tipo_no_rompe_nada) {
    // All of these are valid JSON with the wrong shape, so parsing succeeds and the conversion has
    // to cope with the types itself. A scene may still come out, but with no elements.
    for (const char* texto : {"[]", "{}", R"({"sources": 3})", R"({"sources": [{"id": "scene", "settings": {"items": [1, null]}}]})",
                              R"({"sources": [{"id": "scene"}], "resolution": {"x": "a"}})"}) {
        SCOPED_TRACE(texto);
        const auto r = es::convertir_coleccion(Json::parse(texto), entorno());
        for (const auto& s : r.escenas) EXPECT_TRUE(s.elementos.empty());
    }
}

// What the page lists to import: only readable collections, named by themselves, by name.
TEST(ObsColecciones, solo_colecciones_legibles_por_su_nombre_sin_mayusculas) {
    apoyo::CarpetaTemporal t;
    EXPECT_TRUE(es::colecciones_obs(t.ruta()).empty()) << "no scenes folder";
    const fs::path escenas = t / "scenes";
    fs::create_directories(escenas);
    apoyo::escribir(escenas / "b.json", R"({"name":"zeta","sources":[{"id":"scene"},{"id":"scene"},{"id":"image_source"}]})");
    apoyo::escribir(escenas / "a.json", R"({"name":"Ábaco","sources":[]})");
    // An empty name falls back to the file's name, as a missing one does. The 7 among the sources
    // is not an object and is left out of the scene count, so the count is 1.
    apoyo::escribir(escenas / "Sin nombre.json", R"({"name":"","sources":[{"id":"scene"},7]})");
    apoyo::escribir(escenas / "Zeta.json", R"({"sources":[]})");
    apoyo::escribir(escenas / "copia.json.bak", R"({"sources":[]})");
    apoyo::escribir(escenas / "rota.json", "{");
    // Left out along with the broken file: "sources" must be a list, the top level must be an
    // object, a folder does not count whatever its name, and the extension must be exactly ".json"
    // in lower case.
    apoyo::escribir(escenas / "otra.json", R"({"name":"otra","sources":{}})");
    apoyo::escribir(escenas / "lista.json", "[1]");
    fs::create_directories(escenas / "carpeta.json");
    apoyo::escribir(escenas / "Mayusculas.JSON", R"({"sources":[]})");
    apoyo::escribir(escenas / "doble.json.json", R"({"sources":[{"id":"scene"}]})");
    const auto r = es::colecciones_obs(t.ruta());
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], (es::ColeccionObs{"doble.json.json", "doble", 1})) << "every trailing .json goes from the name";
    EXPECT_EQ(r[1], (es::ColeccionObs{"Sin nombre.json", "Sin nombre", 1}));
    // "zeta" and "Zeta" compare equal without case and keep the folder's order.
    EXPECT_EQ(r[2], (es::ColeccionObs{"Zeta.json", "Zeta", 0}));
    EXPECT_EQ(r[3], (es::ColeccionObs{"b.json", "zeta", 2}));
    EXPECT_EQ(r[4], (es::ColeccionObs{"a.json", "Ábaco", 0})) << "a capital past Z in bytes sorts by its lower case, still after z";
    // The exact text fixes the key names and their order for whoever reads the list.
    EXPECT_EQ(nucleo::json::escribir(Json(r[1])), R"({"archivo":"Sin nombre.json","nombre":"Sin nombre","escenas":1})");
}

TEST(ObsImportar, con_quince_escenas_entra_la_primera_y_las_otras_dos_se_anotan) {
    plataforma::prueba::Maquina maquina;
    // The recorder is held by reference and its escenas_directo is emptied at the end, so the
    // scenes saved here do not stay in it.
    auto& g = apoyo::grabador();
    replay::ajustes::Escenas e;
    e.version = 2;
    // Fifteen of the sixteen places are taken, so exactly one of the three imported scenes fits
    // and the other two become notes.
    for (int i = 0; i < 15; ++i) {
        replay::ajustes::EscenaPropia s;
        s.id = "s" + std::to_string(i);
        e.propias.push_back(s);
    }
    ASSERT_TRUE(es::guardar_escenas(g, e));
    // The folder is worked out from the test machine's appdata, which must still be set at this
    // point: the result is used without a check.
    const auto obs = *es::carpeta_obs();
    apoyo::escribir(obs / "scenes" / "c.json",
                    coleccion({escena("Uno", Json::array()), escena("Dos", Json::array()), escena("Tres", Json::array())})
                        .dump());
    auto r = es::importar_obs(g, "c.json");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->escenas, 1u);
    EXPECT_EQ(r->fuentes, 0u);
    EXPECT_EQ(r->fallos, (std::vector<NotaObs>{{"Dos", "No cabe: como mucho 16 escenas."},
                                               {"Tres", "No cabe: como mucho 16 escenas."}}));
    // Read back from what was saved, not from the reply: the new scene goes last, with an id
    // starting with "o", and the view in the reply must match it.
    const auto guardado = replay::ajustes::leer_directo().escenas;
    ASSERT_EQ(guardado.propias.size(), 16u);
    EXPECT_EQ(guardado.propias.back().nombre, "Uno");
    EXPECT_TRUE(guardado.propias.back().id.starts_with("o"));
    EXPECT_EQ(r->vista.escenas, guardado);

    // Full: nothing more comes in, and the set is saved as it was.
    auto lleno = es::importar_obs(g, "c.json");
    // Finding no room is not an error: the import succeeds with zero scenes and one note for each
    // that stayed out.
    ASSERT_TRUE(lleno);
    EXPECT_EQ(lleno->escenas, 0u);
    EXPECT_EQ(lleno->fallos.size(), 3u);
    EXPECT_EQ(replay::ajustes::leer_directo().escenas, guardado);

    // With no appdata folder there is nowhere to look for OBS, and this time the import itself
    // fails, with a message instead of notes.
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, fs::path());
    auto sin = es::importar_obs(g, "c.json");
    ASSERT_FALSE(sin);
    EXPECT_EQ(sin.mensaje(), "sin carpeta de OBS");
    *g.escenas_directo.bloquear() = std::nullopt;
}

}  // namespace
}  // namespace prueba_obs
