// Games without a launcher: the folders scanned (chosen and detected), which subfolders count,
// hand-added games, the ids, and sin_launcher.json under the common rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Juego;
namespace prueba = plataforma::prueba;

std::vector<std::string> nombres_y_tiendas(const std::vector<Juego>& v) {
    std::vector<std::string> r;
    for (const auto& j : v) r.push_back(j.nombre + "|" + biblioteca::nombre_tienda(j.tienda));
    return r;
}

TEST(Sueltos, carpetas_elegidas_y_detectadas) {
    prueba::Maquina m;
    const auto datos = nucleo::carpeta_datos();
    // D:\Juegos is detected without being chosen; E:\Games is chosen.
    apoyo::escribir(m.ruta("D:\\Juegos\\Hollow\\hollow.exe"), "MZ");
    apoyo::escribir(m.ruta("D:\\Juegos\\Steam\\a.exe"), "MZ");
    apoyo::escribir(m.ruta("D:\\Juegos\\Game Tools\\a.exe"), "MZ");
    apoyo::escribir(m.ruta("D:\\Juegos\\DirectX\\a.exe"), "MZ");
    apoyo::escribir(m.ruta("D:\\Juegos\\AB\\a.exe"), "MZ");           // two letters only
    apoyo::escribir(m.ruta("D:\\Juegos\\Ñúñ\\ñ.exe"), "MZ");          // three accented letters count
    apoyo::escribir(m.ruta("D:\\Juegos\\Hondo\\datos\\leeme.txt"), "");
    apoyo::escribir(m.ruta("D:\\Juegos\\Hondo\\version\\hondo.exe"), "MZ");  // found one level below
    apoyo::escribir(m.ruta("D:\\Juegos\\Vacio\\leeme.txt"), "");
    biblioteca::CopiaSueltos copia;
    auto juegos = biblioteca::escanear_sueltos(copia, datos);
    EXPECT_EQ(nombres_y_tiendas(juegos), (std::vector<std::string>{"Hollow|sinlauncher", "Hondo|sinlauncher", "Ñúñ|sinlauncher"}));
    const auto& hondo = juegos.at(1);
    EXPECT_EQ(fs::path(*hondo.carpeta), m.ruta("D:\\Juegos\\Hondo\\version"));
    EXPECT_EQ(hondo.id, biblioteca::id_sin_launcher(hondo.id_tienda));

    // Removed by the user: not scanned again.
    biblioteca::AjustesSueltos a;
    a.quitadas = {(m.unidad('D') / "JUEGOS").string()};
    ASSERT_TRUE(biblioteca::guardar_sueltos(copia, datos, a));
    EXPECT_TRUE(biblioteca::escanear_sueltos(copia, datos).empty());
}

TEST(Sueltos, manuales_primero_y_sin_repetir_el_mismo_exe) {
    prueba::Maquina m;
    const auto datos = nucleo::carpeta_datos();
    const fs::path exe = m.ruta("C:\\Juegos\\Uno\\uno.exe");
    apoyo::escribir(exe, "MZ");
    Json j = {{"juegos", Json::array({{{"id", "manual:1"}, {"nombre", "Mi juego"}, {"exe", exe.string()}, {"tienda", "steam"}},
                                      {{"id", "manual:2"}, {"nombre", "Otro"}, {"exe", exe.string()}, {"tienda", "Steam"}},
                                      {{"id", "manual:3"}, {"nombre", "Ido"}, {"exe", (exe.parent_path() / "no.exe").string()}}})},
              {"carpetas", Json::array({m.ruta("C:\\Juegos").string(), m.ruta("C:\\JUEGOS").string()})}};
    apoyo::escribir(*datos / "sin_launcher.json", nucleo::json::escribir(j));
    biblioteca::CopiaSueltos copia;
    auto juegos = biblioteca::escanear_sueltos(copia, datos);
    EXPECT_EQ(nombres_y_tiendas(juegos), (std::vector<std::string>{"Mi juego|steam", "Otro|sinlauncher"}));
}

TEST(Sueltos, archivo_danado_se_aparta_y_se_empieza_de_cero) {
    prueba::Maquina m;
    const auto datos = nucleo::carpeta_datos();
    for (const char* malo : {"", "   ", "{\"juegos\": [{\"id\": \"x\"}]}", "{\"carpetas\": [], \"carpetas\": []}"}) {
        SCOPED_TRACE(malo);
        apoyo::escribir(*datos / "sin_launcher.json", malo);
        biblioteca::CopiaSueltos copia;
        auto a = biblioteca::leer_sueltos(copia, datos);
        EXPECT_TRUE(a.juegos.empty() && a.carpetas.empty());
        EXPECT_FALSE(fs::exists(*datos / "sin_launcher.json"));
        ASSERT_TRUE(biblioteca::guardar_sueltos(copia, datos, a));
        EXPECT_EQ(apoyo::leer(*datos / "sin_launcher.json"),
                  "{\n  \"juegos\": [],\n  \"carpetas\": [],\n  \"quitadas\": [],\n  \"pendientes\": []\n}");
    }
}

TEST(Sueltos, id_igual_con_cualquier_mayuscula) {
    const auto a = biblioteca::id_sin_launcher("C:\\Juegos\\Ñandú\\Juego.exe");
    EXPECT_EQ(a, biblioteca::id_sin_launcher("c:\\juegos\\ñandú\\JUEGO.EXE"));
    EXPECT_EQ(a.size(), std::string("sinlauncher:").size() + 12);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 12), std::string::npos);
}

}  // namespace
