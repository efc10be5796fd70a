// The per-game profiles file: its defaults, what makes it damaged, the order it is written in, and
// the small rules on a profile and on the values a launch put into a game.
#include "graficos/perfiles_juego.hpp"

#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;
using perfiles_juego::Perfil;

// The member m is built before SetUp runs and destroyed after the test body, so the data folder is
// made and its path asked for while that object exists. ruta() dereferences its result without
// testing it, so these tests need a profiles path to be available.
class PerfilesJuegoArchivo : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(*nucleo::carpeta_datos()); }
    fs::path ruta() const { return *perfiles_juego::ruta_perfiles_juego(); }
    apoyo::MaquinaGraficos m;
};

// Damage is all or nothing: one bad value inside one game gives back the whole defaults, not the
// parts that could still be read. That is why the damaged rows expect activo true and no games,
// whatever their text says.
TEST_F(PerfilesJuegoArchivo, lecturas_y_danados) {
    const perfiles_juego::Datos defecto;
    EXPECT_EQ(perfiles_juego::leer_perfiles_juego(), defecto) << "no file";
    struct Caso {
        const char* que;
        const char* texto;
        bool danado;
        bool activo;
        std::size_t juegos;
    };
    // In the key given twice, keeping the last value would turn profiles off and keeping the first
    // would look like the default, so the row also needs the check that the file is gone. The list
    // row has four entries, as many as a profile has fields, and is still refused: fields are read
    // by name, not by position.
    const Caso casos[] = {
        {"{} is on with nothing", "{}", false, true, 0},
        {"activo missing with profiles: on", R"({"juegos":{"a":{"hud":"x"}}})", false, true, 1},
        {"an extra replay key is ignored", R"({"juegos":{"a":{"replay":30,"potato":"no"}}})", false, true, 1},
        {"off", R"({"activo":false})", false, false, 0},
        {"a key given twice", R"({"activo":true,"activo":false})", true, true, 0},
        {"potato that is not text", R"({"juegos":{"a":{"potato":null}}})", true, true, 0},
        {"hud that is a number", R"({"juegos":{"a":{"hud":3}}})", true, true, 0},
        {"a profile that is a list", R"({"juegos":{"a":[null,null,"",""]}})", true, true, 0},
        {"a value put that is not text", R"({"graficos_puestos":{"a":{"puestos":{"k":1}}}})", true, true, 0},
        {"activo that is not a boolean", R"({"activo":1})", true, true, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        apoyo::escribir(ruta(), c.texto);
        const auto d = perfiles_juego::leer_perfiles_juego();
        EXPECT_EQ(d.activo, c.activo);
        EXPECT_EQ(d.juegos.size(), c.juegos);
        // Comparing the whole structure also covers graficos_puestos, which the two checks above
        // do not look at.
        if (c.danado) {
            EXPECT_EQ(d, defecto);
            EXPECT_FALSE(fs::exists(ruta())) << "a damaged file is set aside";
        }
        // remove returns false rather than throwing when nothing is at the path, so the same line
        // serves damaged rows, whose file has already left it.
        fs::remove(ruta());
    }
    // The table above counts games but does not look inside them. Here the fields missing from the
    // file must come back as no value for hud and mirilla, and as empty text for graficos.
    apoyo::escribir(ruta(), R"({"juegos":{"a":{"replay":30,"potato":"no"}}})");
    EXPECT_EQ(perfiles_juego::leer_perfiles_juego().juegos.at("a"), (Perfil{std::nullopt, std::nullopt, "no", ""}));
}

// The round trip has to keep null apart from "": hud is written as null and mirilla as "", and
// both must come back as they were.
TEST_F(PerfilesJuegoArchivo, escrito_compacto_en_su_orden_y_leido_igual) {
    perfiles_juego::Datos d;
    d.activo = false;
    d.juegos["steam:1"] = Perfil{std::nullopt, "", "plus", "Alto"};
    perfiles_juego::Puestos p;
    // The keys go in as z, a and are expected as a, z in the text, so the output does not depend
    // on the order in which values were put.
    p.puestos = {{"z", "1"}, {"a", "2"}};
    p.antes = {{"z", "0"}, {"a", "ñ"}};
    d.graficos_puestos["steam:1"] = p;
    const std::string texto = perfiles_juego::guardar_perfiles_juego(d);
    EXPECT_EQ(texto, R"({"activo":false,"juegos":{"steam:1":{"hud":null,"mirilla":"","potato":"plus","graficos":"Alto"}},)"
                     R"("graficos_puestos":{"steam:1":{"puestos":{"a":"2","z":"1"},"antes":{"a":"ñ","z":"0"}}}})");
    // The returned text itself is placed in the file, so the read below checks exactly the bytes
    // compared above.
    apoyo::escribir(ruta(), texto);
    EXPECT_EQ(perfiles_juego::leer_perfiles_juego(), d);
}

// Fields do not share one mark for "unset": hud and mirilla use the missing value, potato and
// graficos use empty text. A test for emptiness that treated hud "" as unset would lose a profile
// that hides the HUD.
TEST(PerfilJuego, vacio_e_igual) {
    struct Caso {
        const char* que;
        Perfil p;
        bool vacio;
    };
    const Caso casos[] = {
        {"the default", Perfil{}, true},
        {"hud \"\" hides the HUD: not empty", Perfil{"", std::nullopt, "", ""}, false},
        {"a crosshair", Perfil{std::nullopt, "Punto", "", ""}, false},
        {"potato", Perfil{std::nullopt, std::nullopt, "no", ""}, false},
        {"a preset", Perfil{std::nullopt, std::nullopt, "", "Alto"}, false},
    };
    for (const auto& c : casos) EXPECT_EQ(perfiles_juego::asignacion_vacia(c.p), c.vacio) << c.que;

    EXPECT_FALSE(perfiles_juego::asignaciones_iguales(Perfil{std::nullopt, std::nullopt, "", ""},
                                                      Perfil{std::nullopt, "", "", ""}))
        << "null and \"\" differ";
    EXPECT_TRUE(perfiles_juego::asignaciones_iguales(Perfil{"a", "b", "plus", "c"}, Perfil{"a", "b", "plus", "c"}));
    // The two differ just in the case of the last letter, so presets named "c" and "C" are
    // different assignments.
    EXPECT_FALSE(perfiles_juego::asignaciones_iguales(Perfil{"a", "b", "plus", "c"}, Perfil{"a", "b", "plus", "C"}));

    const Perfil p{"Mi HUD", std::nullopt, "plus", "Alto"};
    EXPECT_EQ(perfiles_juego::copiar_asignacion(&p), p);
    // A null pointer is valid input and means there is no profile to copy; it gives an empty
    // optional, not a default profile.
    EXPECT_EQ(perfiles_juego::copiar_asignacion(nullptr), std::nullopt);
}

// Merging two launches treats the maps in opposite ways: puestos takes the newest value, antes
// keeps the oldest. For sombras the game goes 0, 3, 2, so the result is 2 put and 0 before. Had
// the second call replaced antes, it would hold 3, a value the first launch put there, and the
// original 0 would be lost.
TEST(PerfilJuego, dos_lanzamientos_guardan_el_primer_antes) {
    perfiles_juego::Puestos p;
    perfiles_juego::anotar_puestos(p, {{"sombras", "3"}, {"texturas", "2"}}, {{"sombras", "0"}, {"texturas", "1"}});
    // texturas is missing from this second call and must survive it, while vsync appears here for
    // the first time and so enters both maps.
    perfiles_juego::anotar_puestos(p, {{"sombras", "2"}, {"vsync", "1"}}, {{"sombras", "3"}, {"vsync", "0"}});
    EXPECT_EQ(p.puestos, (perfiles_juego::Valores{{"sombras", "2"}, {"texturas", "2"}, {"vsync", "1"}}));
    EXPECT_EQ(p.antes, (perfiles_juego::Valores{{"sombras", "0"}, {"texturas", "1"}, {"vsync", "0"}}));
}

}  // namespace
