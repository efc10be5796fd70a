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

    biblioteca::Arranque linux_con_wine{false, biblioteca::Compatibilidad{T::wine, wine}, t.ruta() / "steam", datos,
                                        biblioteca::Compatibilidad{T::wine, wine}};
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
    EXPECT_EQ(lanzador({false, std::nullopt, std::nullopt, datos, std::nullopt}, "").ruta, exe);
    // On Windows a .exe starts by itself.
    EXPECT_EQ(lanzador({}, "wine:" + wine.string()).ruta, exe);
    // The kept choice travels in sin_launcher.json and only when there is one.
    biblioteca::Manual man{id, "Viejo", exe.string(), "", "wine:" + wine.string()};
    EXPECT_EQ(Json(man)["compatibilidad"], "wine:" + wine.string());
    EXPECT_FALSE(Json(biblioteca::Manual{id, "Viejo", exe.string(), "", ""}).contains("compatibilidad"));
}

namespace prueba_sueltos_prefijo {

namespace fs = std::filesystem;
using T = biblioteca::Compatibilidad::Tipo;

void ejecutable_en(const fs::path& p) {
    apoyo::escribir(p, "#!/bin/sh\n");
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
}

// A prefix as Wine or Lutris leave one, with a game installed in it.
fs::path prefijo_wine(const fs::path& p) {
    fs::create_directories(p / "dosdevices");
    apoyo::escribir(p / "system.reg", "WINE REGISTRY Version 2\n");
    apoyo::escribir(p / "drive_c" / "Program Files" / "Bosque" / "Bosque.exe", "MZ");
    return p;
}

// An .exe installed into a prefix of its own starts in it, however it is run; one outside any
// prefix starts as before.
TEST(Sueltos, un_exe_dentro_de_su_prefijo_arranca_en_el) {
    plataforma::prueba::Maquina m;
    apoyo::CarpetaTemporal t;
    const fs::path wine = t.ruta() / "bin/wine";
    ejecutable_en(wine);
    const fs::path proton = t.ruta() / "steam/steamapps/common/Proton 9.0/proton";
    ejecutable_en(proton);
    const fs::path datos = t.ruta() / "datos";
    const fs::path steam = t.ruta() / "steam";
    const fs::path de_wine = prefijo_wine(m.raiz() / "Juegos" / "bosque");
    const fs::path exe = de_wine / "drive_c" / "Program Files" / "Bosque" / "Bosque.exe";
    // One Proton made, with the files it keeps beside its "pfx".
    const fs::path compat = m.raiz() / "compatdata" / "77";
    const fs::path de_proton = prefijo_wine(compat / "pfx");
    apoyo::escribir(compat / "version", "9.0-1\n");
    const fs::path exe_proton = de_proton / "drive_c" / "Program Files" / "Bosque" / "Bosque.exe";
    const fs::path suelto = m.raiz() / "Juegos" / "Suelto" / "suelto.exe";
    apoyo::escribir(suelto, "MZ");

    const biblioteca::Arranque a{false, biblioteca::Compatibilidad{T::proton, proton}, steam, datos,
                                 biblioteca::Compatibilidad{T::wine, wine}};
    auto lanzador = [&](const fs::path& e, std::string_view guardada) {
        const std::string id = biblioteca::id_sin_launcher(e.string());
        return std::get<biblioteca::Ejecutable>(biblioteca::juego_suelto(id, "Bosque", e, "", a, guardada).lanzador);
    };
    const std::string id = biblioteca::id_sin_launcher(exe.string()).substr(12);

    // Nothing kept: a prefix Wine made is Wine's, with WINEPREFIX naming it.
    auto e = lanzador(exe, "");
    EXPECT_EQ(e.ruta, fs::path("/usr/bin/env"));
    EXPECT_EQ(e.argumentos, (std::vector<std::string>{"WINEPREFIX=" + de_wine.string(), wine.string(), exe.string()}));
    EXPECT_EQ(e.carpeta, exe.parent_path());
    // Proton kept for it: a compatibility folder of its own, apart from the one a game outside any
    // prefix gets, which the launch makes hold that prefix.
    e = lanzador(exe, "proton:" + proton.string());
    const fs::path suyo = datos / "proton" / (id + "-propio");
    EXPECT_EQ(e.argumentos, (std::vector<std::string>{"STEAM_COMPAT_CLIENT_INSTALL_PATH=" + steam.string(),
                                                      "STEAM_COMPAT_DATA_PATH=" + suyo.string(), proton.string(), "run",
                                                      exe.string()}));
    biblioteca::preparar_lanzamiento(e);
    EXPECT_EQ(fs::read_symlink(suyo / "pfx"), de_wine);
    biblioteca::preparar_lanzamiento(e);
    EXPECT_EQ(fs::read_symlink(suyo / "pfx"), de_wine) << "made once, left as it is";
    // A prefix Proton made is Proton's, in its own compatibility folder: nothing to link.
    e = lanzador(exe_proton, "");
    EXPECT_EQ(e.argumentos[1], "STEAM_COMPAT_DATA_PATH=" + compat.string());
    biblioteca::preparar_lanzamiento(e);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(compat / "pfx")));
    // Kept Wine on a Proton prefix: Wine, in that prefix.
    e = lanzador(exe_proton, "wine:" + wine.string());
    EXPECT_EQ(e.argumentos[0], "WINEPREFIX=" + de_proton.string());

    // Outside any prefix: as it always started.
    e = lanzador(suelto, "");
    EXPECT_EQ(e.argumentos[1], "STEAM_COMPAT_DATA_PATH=" + (datos / "proton" / biblioteca::id_sin_launcher(suelto.string()).substr(12)).string());
    e = lanzador(suelto, "wine:" + wine.string());
    EXPECT_EQ(e.ruta, wine);
    EXPECT_EQ(e.argumentos, std::vector<std::string>{suelto.string()});

    // Wine first when a prefix Wine made asks for it, Proton first otherwise.
    EXPECT_EQ(biblioteca::buscar_compatibilidad(steam, wine.parent_path().string(), true), (biblioteca::Compatibilidad{T::wine, wine}));
    EXPECT_EQ(biblioteca::buscar_compatibilidad(steam, wine.parent_path().string()), (biblioteca::Compatibilidad{T::proton, proton}));
    EXPECT_EQ(biblioteca::buscar_compatibilidad(steam, std::nullopt, true), (biblioteca::Compatibilidad{T::proton, proton}));
}

// A real folder where the link would go is someone's prefix: it is never replaced.
TEST(Sueltos, preparar_no_pisa_un_prefijo_que_ya_esta) {
    apoyo::CarpetaTemporal t;
    const fs::path propio = prefijo_wine(t.ruta() / "bosque");
    const fs::path exe = propio / "drive_c" / "Program Files" / "Bosque" / "Bosque.exe";
    const fs::path datos = t.ruta() / "datos" / "x-propio";
    apoyo::escribir(datos / "pfx" / "drive_c" / "suyo.txt", "de antes");
    biblioteca::Ejecutable e{"/usr/bin/env", exe.parent_path(), {"STEAM_COMPAT_DATA_PATH=" + datos.string(), "/p/proton", "run", exe.string()}};
    biblioteca::preparar_lanzamiento(e);
    EXPECT_FALSE(fs::is_symlink(datos / "pfx"));
    EXPECT_EQ(apoyo::leer(datos / "pfx" / "drive_c" / "suyo.txt"), "de antes");
    // A link left to where the prefix was follows it.
    fs::remove_all(datos / "pfx");
    fs::create_directory_symlink(t.ruta() / "antes", datos / "pfx");
    biblioteca::preparar_lanzamiento(e);
    EXPECT_EQ(fs::read_symlink(datos / "pfx"), propio);
}

}  // namespace prueba_sueltos_prefijo
