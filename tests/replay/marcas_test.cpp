// A recording's markers file and the recording's own file name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "apoyo/temporal.hpp"
#include "replay/marcas.hpp"

namespace {

namespace fs = std::filesystem;

// Seconds are rounded before they are split into fields, so the carry reaches the minutes and
// hours: 59.5 becomes 60 and reads "1:00", and 3599.6 becomes 3600 and reads "1:00:00". Negative
// times and NaN read as zero.
TEST(Marcas, formato_del_tiempo) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, std::string>> casos = {
        {75.4, "1:15"},    {3725, "1:02:05"},   {0, "0:00"},         {-3, "0:00"},  {59.5, "1:00"},
        {3599.4, "59:59"}, {3599.6, "1:00:00"}, {36000, "10:00:00"}, {nan, "0:00"}, {9.0, "0:09"},
    };
    for (const auto& [s, texto] : casos) EXPECT_EQ(replay::formato_tiempo(s), texto) << s;
}

TEST(Marcas, el_archivo_va_junto_a_la_grabacion) {
    EXPECT_EQ(replay::ruta_marcas("/g/Juego 2026-01-02 10-00-00.mkv"), fs::path("/g/Juego 2026-01-02 10-00-00.marcas"));
    // A dot inside the name is not the extension's.
    EXPECT_EQ(replay::ruta_marcas("/g/Ys. II (2).mp4"), fs::path("/g/Ys. II (2).marcas"));
}

// Numbers come back sorted and other kinds of element are dropped one by one. Text that is not a
// whole JSON array gives no markers, and neither does 1e400, which is too large for a double.
TEST(Marcas, lectura_de_un_texto) {
    const std::vector<std::pair<std::string, std::vector<double>>> casos = {
        {"[3, 1.5, 2]", {1.5, 2, 3}},
        {"[1, null, \"x\", {}, 2]", {1, 2}},
        {"[]", {}},
        {"{\"a\": 1}", {}},
        {"7", {}},
        {"[1, 2", {}},
        {"", {}},
        {"[1e400]", {}},
    };
    for (const auto& [texto, marcas] : casos) EXPECT_EQ(replay::marcas_de_texto(texto), marcas) << texto;
}

// The members are initialised in the order they are declared and each one uses the one before it,
// so that order must stay. Only the paths are built here: the game's folders do not exist until a
// test or poner_marca creates them.
class PonerMarca : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal d;
    fs::path grabacion = d.ruta() / "Juego" / "Grabaciones" / "Juego 2026-01-02 10-00-00.mkv";
    fs::path marcas = replay::ruta_marcas(grabacion);
};

// poner_marca returns the number of markers now stored, so a fourth one gives 4. The folder
// listing at the end proves that the markers file is the only thing left behind, with no temporary
// file beside it.
TEST_F(PonerMarca, se_suman_en_orden_y_la_carpeta_se_crea) {
    for (double t : {75.4, 10.0, 3725.0}) ASSERT_TRUE(replay::poner_marca(grabacion, t).ok());
    EXPECT_EQ(replay::leer_marcas(grabacion), (std::vector<double>{10.0, 75.4, 3725.0}));
    auto r = replay::poner_marca(grabacion, 20);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 4u);
    EXPECT_EQ(apoyo::leer(marcas), "[10.0,20.0,75.4,3725.0]");
    EXPECT_EQ(apoyo::entradas(marcas.parent_path()), std::vector<std::string>{marcas.filename().string()});
}

// The unreadable file is moved to a new name with its text intact, and the new list starts from
// the one marker given. The listing may return the two names in either order, hence the choice of
// whichever is not the markers file.
TEST_F(PonerMarca, un_archivo_danado_se_aparta_y_no_se_pierde) {
    apoyo::escribir(marcas, "{no es de marcas");
    auto r = replay::poner_marca(grabacion, 5);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(*r, 1u);
    EXPECT_EQ(apoyo::leer(marcas), "[5.0]");
    const auto hay = apoyo::entradas(marcas.parent_path());
    ASSERT_EQ(hay.size(), 2u);
    const auto apartado = hay[0] == marcas.filename().string() ? hay[1] : hay[0];
    EXPECT_TRUE(apartado.starts_with(marcas.filename().string() + ".dañado-")) << apartado;
    EXPECT_EQ(apoyo::leer(marcas.parent_path() / apartado), "{no es de marcas");
}

TEST_F(PonerMarca, sin_poder_escribir_se_avisa_y_las_marcas_quedan) {
    apoyo::escribir(marcas, "[1]");
    // The recording's folder cannot take a new file.
    ASSERT_EQ(::chmod(marcas.parent_path().c_str(), 0500), 0);
    // Some users, such as root, can write despite mode 0500, and the failure under test could not
    // happen for them. The mode goes back to 0700 before any check on the result, so the temporary
    // folder can be removed even if a check fails.
    if (::access(marcas.parent_path().c_str(), W_OK) == 0) {
        ::chmod(marcas.parent_path().c_str(), 0700);
        GTEST_SKIP() << "running as a user that writes anywhere";
    }
    auto r = replay::poner_marca(grabacion, 2);
    ::chmod(marcas.parent_path().c_str(), 0700);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(apoyo::leer(marcas), "[1]");
}

// "Juego" is a plain file here, so no folder can be made under it. The call must report an error
// and leave that file as it was.
TEST_F(PonerMarca, una_carpeta_que_es_un_archivo_es_un_error) {
    apoyo::escribir(d.ruta() / "Juego", "x");
    EXPECT_FALSE(replay::poner_marca(grabacion, 2).ok());
    EXPECT_EQ(apoyo::leer(d.ruta() / "Juego"), "x");
}

TEST(ArchivoGrabacion, dos_en_el_mismo_segundo_y_la_carpeta_del_nombre) {
    apoyo::CarpetaTemporal d;
    const std::string fecha = "2026-01-02 10-00-00";
    // Reserving creates the file, which is how the second call in the same second sees the name as
    // taken and moves on to " (2)". The colon becomes a space, so "Juego: Dos" ends up with two
    // spaces in both the folder and the file name. The last argument picks the container: true for
    // .mkv, false for .mp4.
    auto a = replay::reservar_grabacion(d.ruta(), "Juego: Dos", fecha, true);
    auto b = replay::reservar_grabacion(d.ruta(), "Juego: Dos", fecha, true);
    ASSERT_TRUE(a.ok() && b.ok());
    const fs::path carpeta = d.ruta() / "Juego  Dos" / "Grabaciones";
    EXPECT_EQ(*a, carpeta / "Juego  Dos 2026-01-02 10-00-00.mkv");
    EXPECT_EQ(*b, carpeta / "Juego  Dos 2026-01-02 10-00-00 (2).mkv");
    EXPECT_TRUE(fs::is_regular_file(*a) && fs::is_regular_file(*b));
    // The other container's file of the same name would share the markers: also taken.
    auto c = replay::reservar_grabacion(d.ruta(), "Juego: Dos", fecha, false);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(*c, carpeta / "Juego  Dos 2026-01-02 10-00-00 (3).mp4");
    // The desktop's recordings go under the translated word the caller gives.
    auto e = replay::reservar_grabacion(d.ruta(), "Escritorio", fecha, true);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(*e, d.ruta() / "Escritorio" / "Grabaciones" / "Escritorio 2026-01-02 10-00-00.mkv");
}

}  // namespace
