// The game icons' cache in the data folder: one PNG per executable, the mark of an executable
// without a usable icon, and the data addresses handed to the front end.
#include "biblioteca/juegos/iconos.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "pe_iconos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace apoyo_pe;

class Iconos : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path juegos = maquina.raiz() / "juegos";
    fs::path carpeta = *nucleo::carpeta_datos() / "iconos";

    void SetUp() override { fs::create_directories(juegos); }
    std::string con_icono() {
        return pe_con_iconos(
            {{1, 16, 32, dib(16, 32, [](std::uint32_t x, std::uint32_t y) { return rojo_arriba_azul_abajo(x, y, 16); })}});
    }
    std::size_t archivos(const std::string& extension) {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(carpeta, ec)) n += e.path().extension() == extension;
        return n;
    }
};

TEST_F(Iconos, mismo_ejecutable_o_mayusculas_distintas_comparten_un_png) {
    apoyo::escribir(juegos / "Juego.exe", con_icono());
    auto r = iconos::iconos_de({{"a", juegos / "Juego.exe"}, {"b", juegos / "Juego.exe"}, {"c", juegos / "JUEGO.EXE"}});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r["a"], r["b"]);
    EXPECT_EQ(r["a"], r["c"]);
    EXPECT_TRUE(r["a"].starts_with("data:image/png;base64,iVBORw0KGgo")) << r["a"].substr(0, 40);
    EXPECT_EQ(archivos(".png"), 1u);
    EXPECT_EQ(iconos::clave_icono(juegos / "Juego.exe"), iconos::clave_icono(juegos / "JUEGO.EXE"));
    EXPECT_EQ(iconos::clave_icono("x").size(), 16u);

    // Deleting the folder makes the next call extract again.
    fs::remove_all(carpeta);
    r = iconos::iconos_de({{"a", juegos / "Juego.exe"}});
    EXPECT_EQ(r.size(), 1u);
    EXPECT_EQ(archivos(".png"), 1u);
}

TEST_F(Iconos, sin_icono_deja_marca_hasta_que_el_ejecutable_cambia) {
    const fs::path exe = juegos / "sin.exe";
    std::string vacio = pe_con_iconos({});
    std::string bueno = con_icono();
    vacio.resize(bueno.size(), '\0');  // same size, so only the time tells them apart
    apoyo::escribir(exe, vacio);
    const auto hora = fs::last_write_time(exe);
    EXPECT_TRUE(iconos::iconos_de({{"x", exe}}).empty());
    ASSERT_EQ(archivos(".sin"), 1u);
    EXPECT_EQ(apoyo::leer(carpeta / (iconos::clave_icono(exe) + ".sin")), iconos::sello(exe));

    // Same time and size: not tried again, even though it now has an icon.
    apoyo::escribir(exe, bueno);
    fs::last_write_time(exe, hora);
    EXPECT_TRUE(iconos::iconos_de({{"x", exe}}).empty());

    // Updated: tried again, and the mark goes.
    fs::last_write_time(exe, hora + std::chrono::seconds(5));
    EXPECT_EQ(iconos::iconos_de({{"x", exe}}).size(), 1u);
    EXPECT_EQ(archivos(".sin"), 0u);
}

TEST_F(Iconos, ejecutable_que_falta_no_deja_marca_y_ruta_larga_no_da_icono) {
    EXPECT_TRUE(iconos::iconos_de({{"x", juegos / "no_existe.exe"}}).empty());
    EXPECT_EQ(archivos(".sin"), 0u);

    // 260 UTF-16 units or more.
    fs::path largo = juegos;
    while (largo.string().size() < 300) largo /= std::string(60, 'c');
    fs::create_directories(largo);
    const fs::path exe = largo / "juego.exe";
    apoyo::escribir(exe, con_icono());
    EXPECT_TRUE(iconos::iconos_de({{"x", exe}}).empty());
    EXPECT_EQ(archivos(".sin"), 1u);
}

TEST(IconosDatos, base64_estandar_con_relleno) {
    EXPECT_EQ(iconos::direccion_datos("abc"), "data:image/png;base64,YWJj");
    EXPECT_EQ(iconos::direccion_datos("ab"), "data:image/png;base64,YWI=");
    EXPECT_EQ(iconos::direccion_datos(std::string("\xfb\xff", 2)), "data:image/png;base64,+/8=");
}


}  // namespace
