// Games without a launcher: the folders scanned (chosen and detected), which subfolders count,
// hand-added games, the ids, and sin_launcher.json under the common rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "biblioteca/opciones_lanzar.hpp"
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

namespace {

void ejecutable(const fs::path& p, std::string_view contenido) {
    apoyo::escribir(p, std::string(contenido));
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace

TEST(Sueltos, clase_de_juego_por_lo_que_es_el_archivo) {
    plataforma::prueba::Maquina m;
    using opciones_lanzar::ClaseJuego;
    struct Caso {
        const char* ruta;
        std::string contenido;
        ClaseJuego esperada;
    } casos[] = {
        {"C:\\Juegos\\Nativo\\juego", std::string("\x7f" "ELF\x02\x01", 6), ClaseJuego::nativo},
        {"C:\\Juegos\\Guion\\jugar.sh", "#!/bin/sh\nexec ./juego\n", ClaseJuego::guion},
        {"C:\\Juegos\\Guion\\arrancar", "#!/usr/bin/env python3\n", ClaseJuego::guion},
        {"C:\\Juegos\\Imagen\\Juego-x86_64.AppImage", "cualquier cosa", ClaseJuego::appimage},
        {"C:\\Juegos\\Windows\\juego.EXE", "MZ", ClaseJuego::exe},
        {"C:\\Juegos\\Texto\\leeme.txt", "hola", ClaseJuego::ninguna},
        {"C:\\Juegos\\Datos\\datos.bin", std::string("\0\1\2\3", 4), ClaseJuego::ninguna},
        {"C:\\Juegos\\Vacio\\vacio", "", ClaseJuego::ninguna},
        {"C:\\Juegos\\Instalar\\install.sh", "#!/bin/sh\n", ClaseJuego::ninguna},  // an installer
        {"C:\\Juegos\\Atajo\\Juego.desktop", "[Desktop Entry]\nType=Application\nExec=juego\n", ClaseJuego::escritorio},
        // A desktop entry may sit one folder deep, as the desktop's own do.
        {"C:\\Escritorio\\juego.desktop", "[Desktop Entry]\n", ClaseJuego::escritorio},
    };
    for (const auto& c : casos) {
        const fs::path p = m.ruta(c.ruta);
        apoyo::escribir(p, c.contenido);
        EXPECT_EQ(opciones_lanzar::clase_de_juego(p.string()), c.esperada) << c.ruta;
    }
    EXPECT_EQ(opciones_lanzar::clase_de_juego(m.ruta("C:\\Juegos\\No\\existe.sh").string()), ClaseJuego::ninguna);
}

// A desktop entry's game starts what Exec says; its folder is Path, else the program's own folder
// unless the program is the system's.
TEST(Sueltos, un_acceso_directo_arranca_lo_que_dice_en_su_carpeta) {
    using Args = std::vector<std::string>;
    struct Caso {
        lanzador_escritorio::Lanzador l;
        std::optional<std::string> carpeta;
    } casos[] = {
        {{"Uno", "", {"/home/jugador/Juegos/Uno/uno", "--a"}, ""}, "/home/jugador/Juegos/Uno"},
        {{"Dos", "", {"/home/jugador/Juegos/Dos/dos"}, "/home/jugador/Datos Dos"}, "/home/jugador/Datos Dos"},
        {{"Tres", "", {"/usr/bin/flatpak", "run", "org.tres.Tres"}, ""}, std::nullopt},
        {{"Cuatro", "", {"steam", "steam://rungameid/4"}, ""}, std::nullopt},
        {{"Cinco", "", {"/usr/games/cinco"}, ""}, std::nullopt},
    };
    for (const auto& c : casos) {
        auto j = biblioteca::juego_de_escritorio("sinlauncher:x", "/home/jugador/x.desktop", c.l, "");
        EXPECT_EQ(j.nombre, c.l.nombre);
        EXPECT_EQ(j.id_tienda, "/home/jugador/x.desktop");
        EXPECT_EQ(j.carpeta, c.carpeta) << c.l.nombre;
        const auto& e = std::get<biblioteca::Ejecutable>(j.lanzador);
        EXPECT_EQ(e.ruta, fs::path(c.l.argumentos.front()));
        EXPECT_EQ(e.argumentos, Args(c.l.argumentos.begin() + 1, c.l.argumentos.end()));
        EXPECT_EQ(e.carpeta, fs::path(c.carpeta.value_or(""))) << c.l.nombre;
    }
}

TEST(Sueltos, proton_de_steam_antes_que_wine_del_sistema) {
    apoyo::CarpetaTemporal t;
    const fs::path steam = t.ruta() / "steam";
    ejecutable(steam / "steamapps/common/Proton 8.0/proton", "#!/bin/sh\n");
    ejecutable(steam / "steamapps/common/Proton 9.0/proton", "#!/bin/sh\n");
    apoyo::escribir(steam / "steamapps/common/Portal/proton", "");  // not a Proton folder
    const fs::path bin = t.ruta() / "bin";
    apoyo::escribir(t.ruta() / "otro/wine", "no se puede ejecutar");
    ejecutable(bin / "wine", "#!/bin/sh\n");
    const std::string path = "relativa:" + (t.ruta() / "otro").string() + ":" + bin.string();

    using T = biblioteca::Compatibilidad::Tipo;
    EXPECT_EQ(biblioteca::buscar_compatibilidad(steam, path),
              (biblioteca::Compatibilidad{T::proton, steam / "steamapps/common/Proton 9.0/proton"}));
    EXPECT_EQ(biblioteca::buscar_compatibilidad(t.ruta() / "sin-steam", path), (biblioteca::Compatibilidad{T::wine, bin / "wine"}));
    EXPECT_EQ(biblioteca::buscar_compatibilidad(std::nullopt, std::nullopt), std::nullopt);

    // A tool the user put in compatibilitytools.d serves when Steam has no Proton of its own.
    const fs::path otro_steam = t.ruta() / "steam2";
    ejecutable(otro_steam / "compatibilitytools.d/GE-Proton9-1/proton", "#!/bin/sh\n");
    EXPECT_EQ(biblioteca::buscar_compatibilidad(otro_steam, std::nullopt),
              (biblioteca::Compatibilidad{T::proton, otro_steam / "compatibilitytools.d/GE-Proton9-1/proton"}));
}

TEST(Sueltos, un_exe_arranca_con_lo_que_se_eligio_al_anadirlo) {
    plataforma::prueba::Maquina m;
    apoyo::CarpetaTemporal t;
    const fs::path exe = m.ruta("C:\\Juegos\\Viejo\\viejo.exe");
    apoyo::escribir(exe, "MZ");
    const fs::path wine = t.ruta() / "bin/wine";
    ejecutable(wine, "#!/bin/sh\n");
    const fs::path proton = t.ruta() / "steam/steamapps/common/Proton 9.0/proton";
    ejecutable(proton, "#!/bin/sh\n");
    const fs::path datos = t.ruta() / "datos";
    const std::string id = biblioteca::id_sin_launcher(exe.string());
    using T = biblioteca::Compatibilidad::Tipo;

    biblioteca::Arranque linux_con_wine{false, biblioteca::Compatibilidad{T::wine, wine}, t.ruta() / "steam", datos};
    auto lanzador = [&](const biblioteca::Arranque& a, std::string_view guardada) {
        return std::get<biblioteca::Ejecutable>(biblioteca::juego_suelto(id, "Viejo", exe, "", a, guardada).lanzador);
    };

    // Nothing kept: what this PC has.
    auto e = lanzador(linux_con_wine, "");
    EXPECT_EQ(e.ruta, wine);
    EXPECT_EQ(e.argumentos, std::vector<std::string>{exe.string()});
    EXPECT_EQ(e.carpeta, exe.parent_path());

    // Kept Proton: through env, its Windows folder in the data folder, one per game.
    e = lanzador(linux_con_wine, "proton:" + proton.string());
    EXPECT_EQ(e.ruta, fs::path("/usr/bin/env"));
    EXPECT_EQ(e.argumentos, (std::vector<std::string>{"STEAM_COMPAT_CLIENT_INSTALL_PATH=" + (t.ruta() / "steam").string(),
                                                      "STEAM_COMPAT_DATA_PATH=" + (datos / "proton" / id.substr(12)).string(),
                                                      proton.string(), "run", exe.string()}));

    // A kept program that is gone gives way to what the PC has now; with nothing, the .exe stays.
    EXPECT_EQ(lanzador(linux_con_wine, "proton:/no/esta/proton").ruta, wine);
    EXPECT_EQ(lanzador({false, std::nullopt, std::nullopt, datos}, "").ruta, exe);
    // On Windows a .exe starts by itself.
    EXPECT_EQ(lanzador({}, "wine:" + wine.string()).ruta, exe);
    // The kept choice travels in sin_launcher.json and only when there is one.
    biblioteca::Manual man{id, "Viejo", exe.string(), "", "wine:" + wine.string()};
    EXPECT_EQ(Json(man)["compatibilidad"], "wine:" + wine.string());
    EXPECT_FALSE(Json(biblioteca::Manual{id, "Viejo", exe.string(), "", ""}).contains("compatibilidad"));
}
