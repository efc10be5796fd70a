// The graphics presets file and the derivations every preset command uses: a game's value map,
// the change set a stored map implies, and which preset the game holds now.
#include "graficos/graficos_perfiles.hpp"

#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace prueba_perfiles {

namespace fs = std::filesystem;
using graficos_editar::AjusteEditable;
using graficos_perfiles::Valores;

// Fills the three fields these tests depend on and leaves the rest of the setting at its defaults.
AjusteEditable opcion(std::string clave, std::string valor) {
    AjusteEditable a;
    a.clave = std::move(clave);
    a.valor = std::move(valor);
    a.tipo = "lista";
    return a;
}

// The shared game state: two pseudo-keys, marked by "@", and two real keys. @calidad is empty on
// purpose, to stand for a setting that has no single value.
const std::vector<AjusteEditable> kJuego = {opcion("@resolucion", "1920x1080"), opcion("@calidad", ""),
                                            opcion("sg.ShadowQuality", "3"), opcion("bUseVSync", "0")};

// Four options give three entries, because the empty @calidad is dropped. If it were kept, a
// stored preset would carry an empty value that the game never had.
TEST(PerfilesDerivaciones, valores_sin_pseudoclaves_vacias) {
    EXPECT_EQ(graficos_perfiles::valores_de_opciones(kJuego),
              (Valores{{"@resolucion", "1920x1080"}, {"bUseVSync", "0"}, {"sg.ShadowQuality", "3"}}));
    // A real key keeps an empty value: only the pseudo-keys stand for "not one value".
    EXPECT_EQ(graficos_perfiles::valores_de_opciones({opcion("Nombre", "")}), (Valores{{"Nombre", ""}}));
}

// A stored value becomes a change if the game offers its key and holds something else. Here
// @resolucion goes from 1920x1080 to 2560x1440 and stays; the shadow value is already 3 and drops
// out; Desaparecida is not among the options and drops out too. With no options there is nothing
// to change.
TEST(PerfilesDerivaciones, cambios_solo_de_lo_que_el_juego_ofrece_y_difiere) {
    const Valores guardados = {{"@resolucion", "2560x1440"}, {"sg.ShadowQuality", "3"}, {"Desaparecida", "1"}};
    EXPECT_EQ(graficos_perfiles::cambios_para(guardados, kJuego), (Valores{{"@resolucion", "2560x1440"}}));
    EXPECT_TRUE(graficos_perfiles::cambios_para(guardados, {}).empty());
}

// An empty change set is not enough to call a preset in place. Both ajeno, whose one key is gone
// from the game, and vacio, which has no keys, would give no changes, yet neither may be reported.
// At least one stored key has to exist in the game and agree with it.
TEST(PerfilesDerivaciones, puesto) {
    using graficos_perfiles::Perfil;
    const Perfil alto{"Alto", 1, {{"sg.ShadowQuality", "3"}}};
    const Perfil igual{"Igual", 1, {{"sg.ShadowQuality", "3"}}};
    const Perfil bajo{"Bajo", 1, {{"sg.ShadowQuality", "0"}}};
    const Perfil ajeno{"Ajeno", 1, {{"Desaparecida", "1"}}};
    const Perfil vacio{"Vacío", 1, {}};
    struct Caso {
        const char* que;
        std::vector<Perfil> perfiles;
        std::vector<AjusteEditable> opciones;
        std::optional<std::string> esperado;
    };
    // alto names one of the game's four keys and still counts as in place, so keys a preset leaves
    // out do not matter. When igual and alto both match, list order decides.
    const Caso casos[] = {
        {"a partial preset that matches is in place", {bajo, alto}, kJuego, "Alto"},
        {"two equal presets: the first", {igual, alto}, kJuego, "Igual"},
        {"keys the game no longer offers are never in place", {ajeno, vacio}, kJuego, std::nullopt},
        {"no editable settings, nothing in place", {alto}, {}, std::nullopt},
        {"none matches", {bajo}, kJuego, std::nullopt},
    };
    for (const auto& c : casos) {
        graficos_perfiles::DeJuego d;
        d.perfiles = c.perfiles;
        EXPECT_EQ(graficos_perfiles::puesto(d, c.opciones), c.esperado) << c.que;
    }
}

// The limit is 40 characters, not bytes: fifty "ñ" are cut to forty, which take 80 bytes in UTF-8.
// Cutting by bytes would leave twenty, or split a letter at an odd limit.
TEST(PerfilesDerivaciones, nombre_recortado_y_cortado_en_caracteres) {
    const std::string cincuenta_enes = [] {
        std::string r;
        for (int i = 0; i < 50; ++i) r += "ñ";
        return r;
    }();
    std::string cuarenta_enes;
    for (int i = 0; i < 40; ++i) cuarenta_enes += "ñ";
    struct Caso {
        std::string entrada, esperado;
    };
    // The third row is a no-break space, a plain space and an ideographic space, so trimming has
    // to know Unicode white space and may leave an empty name. In the last row 39 letters and the
    // "b" make 40, so the spaces and the "c" fall past the limit.
    const Caso casos[] = {
        {"  Competitivo \t", "Competitivo"},
        {cincuenta_enes, cuarenta_enes},
        {"\u00a0 \u3000", ""},
        {std::string(39, 'a') + "b   c", std::string(39, 'a') + "b"},
    };
    for (const auto& c : casos) EXPECT_EQ(graficos_perfiles::nombre_limpio(c.entrada), c.esperado) << c.entrada;
}

// As the tests write straight to ruta(), SetUp makes the data folder first. The path is
// dereferenced unchecked, so it must be available on the machine m sets up.
class PerfilesArchivo : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(*nucleo::carpeta_datos()); }
    fs::path ruta() const { return *graficos_perfiles::ruta_perfiles(); }
    apoyo::MaquinaGraficos m;
};

// Covers the two forms of anterior: steam:1 has none and is written as null, steam:2 holds a map.
// Both must survive the save and the read.
TEST_F(PerfilesArchivo, escrito_compacto_y_leido_igual) {
    graficos_perfiles::Datos d;
    d.activo = false;
    d.juegos["steam:1"].perfiles.push_back({"Competitivo", 1750000000, {{"b", "2"}, {"a", "1"}}});
    d.juegos["steam:2"].anterior = Valores{{"x", "ñ"}};
    // escribir appends to the caller's text and must not clear it, so the prefix has to be there
    // still, directly before the opening brace.
    std::string texto = "previo:";
    graficos_perfiles::escribir(d, texto);
    EXPECT_TRUE(texto.starts_with(R"(previo:{"activo":false,"juegos":{)")) << texto;
    EXPECT_NE(texto.find(R"("steam:1":{"perfiles":[{"nombre":"Competitivo","fecha":1750000000,"valores":{"a":"1","b":"2"}}],"anterior":null})"),
              std::string::npos)
        << texto;
    // The read below makes sense only after a successful save, so a failure here ends the test.
    ASSERT_TRUE(graficos_perfiles::guardar(d).ok());
    EXPECT_EQ(graficos_perfiles::leer_graficos_perfiles(), d);
}

// One bad preset costs the whole file, as the defaults come back for all of it. Unknown keys are
// not damage, at the top or inside a game: that row keeps its one game.
TEST_F(PerfilesArchivo, defectos_y_archivos_danados) {
    const graficos_perfiles::Datos defecto;
    EXPECT_EQ(graficos_perfiles::leer_graficos_perfiles(), defecto) << "no file";
    struct Caso {
        const char* que;
        const char* texto;
        bool danado;
    };
    const Caso casos[] = {
        {"a preset without fecha", R"({"juegos":{"j":{"perfiles":[{"nombre":"A","valores":{}}]}}})", true},
        {"a value that is not text", R"({"juegos":{"j":{"perfiles":[{"nombre":"A","fecha":1,"valores":{"k":1}}]}}})", true},
        {"a key given twice", R"({"activo":true,"activo":false})", true},
        {"a negative date", R"({"juegos":{"j":{"perfiles":[{"nombre":"A","fecha":-1,"valores":{}}]}}})", true},
        {"a preset that is a list", R"({"juegos":{"j":{"perfiles":[["A",1,{}]]}}})", true},
        {"unknown keys are ignored", R"({"otra":1,"juegos":{"j":{"nuevo":[],"perfiles":[]}}})", false},
    };
    // Each text is read once through the normal reader, since a damaged file is gone from its path
    // after the first read.
    for (const auto& c : casos) {
        apoyo::escribir(ruta(), c.texto);
        const auto d = graficos_perfiles::leer_graficos_perfiles();
        if (c.danado) {
            EXPECT_EQ(d, defecto) << c.que;
            EXPECT_FALSE(fs::exists(ruta())) << c.que << ": a damaged file is set aside";
        } else {
            EXPECT_EQ(d.juegos.size(), 1u) << c.que;
        }
        fs::remove(ruta());
    }
}

// A null anterior and a missing one mean the same: nothing to undo. These texts also leave out
// activo and perfiles, so the view has to fill in true and an empty list, and with no presets
// puesto is null.
TEST_F(PerfilesArchivo, anterior_nulo_o_ausente_no_deja_deshacer) {
    for (const char* texto : {R"({"juegos":{"j":{"anterior":null}}})", R"({"juegos":{"j":{}}})"}) {
        apoyo::escribir(ruta(), texto);
        const auto v = graficos_perfiles::vista("j", kJuego);
        EXPECT_EQ(v["deshacer"], false) << texto;
        EXPECT_EQ(v["activo"], true) << texto;
        EXPECT_EQ(v["perfiles"], Json::array()) << texto;
        EXPECT_TRUE(v["puesto"].is_null()) << texto;
    }
    // What counts is that anterior is present, not that it holds values. Testing the map for
    // emptiness would take the undo away here.
    apoyo::escribir(ruta(), R"({"juegos":{"j":{"anterior":{}}}})");
    EXPECT_EQ(graficos_perfiles::vista("j", kJuego)["deshacer"], true) << "an empty map still undoes";
}

}  // namespace prueba_perfiles
