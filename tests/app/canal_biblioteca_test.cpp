// The native side of the library page's and the update dialog's browser walks
// (web/pruebas/biblioteca.e2e.ts): the real application object on the headless shell, a fixture
// machine with a Steam library of 480 games (covers in Steam's own library cache) and 20 games
// without a launcher, play time for a few of them, custom covers for five, and a loopback update
// site whose package first fails and then downloads. Served through the channel of
// tests/apoyo/canal.hpp:
//
//   KESTRUN_CANAL_PRUEBAS=biblioteca KESTRUN_CANAL_CARPETA=<folder> test_app --gtest_filter=CanalBiblioteca.servir
//
// The data folder lives in <folder>, so a second start on the same folder is a restart. Fixture
// steps (POST /prueba/<what>):
//   manifiesto {appid, nombre}   a new game in the Steam library, found by the next scan
//   dialogo {ruta}               what the next file dialog answers (a picture when it ends in .png)
//   paquete {}                   the update site starts serving its signed package
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/canal.hpp"
#include "apoyo/firmas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "app/shell_sin_ventana.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/instalador.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "supabase/supabase.hpp"

namespace canal_biblioteca {

namespace fs = std::filesystem;

// A 2×3 picture: covers only need to be real images.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x03\x08\x02\x00\x00"
    "\x00\x36\x88\x49\xd6\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\x38\x11\xa0\x01\x44\x0c\x28\x14\x00\x52\x95\x07"
    "\x81\x32\x76\xcc\x00\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);
constexpr const char* kVersionNueva = "26.12.0";

std::string manifiesto_steam(const std::string& id, const std::string& nombre) {
    return fmt::format("\"AppState\"\n{{\n\t\"appid\"\t\t\"{0}\"\n\t\"name\"\t\t\"{1}\"\n\t\"StateFlags\"\t\t\"4\"\n"
                       "\t\"installdir\"\t\t\"{0}\"\n}}\n",
                       id, nombre);
}

// Names that sort differently from their ids: the walk sees a real order.
std::string nombre_de(int i) {
    static const char* const kPrimeros[] = {"Ashen", "Brisa", "Cobalt", "Dune", "Ember", "Fjord", "Gale", "Harbor"};
    static const char* const kSegundos[] = {"Rising", "Tactics", "Odyssey", "Legends", "Drift", "Protocol"};
    return fmt::format("{} {} {}", kPrimeros[(i * 7) % 8], kSegundos[(i * 5) % 6], i);
}

void escribir_steam(const fs::path& steam) {
    for (int i = 0; i < 480; ++i) {
        const std::string id = std::to_string(1000 + i);
        apoyo::escribir(steam / "steamapps" / ("appmanifest_" + id + ".acf"), manifiesto_steam(id, nombre_de(i)));
        fs::create_directories(steam / "steamapps" / "common" / id);
        apoyo::escribir(steam / "appcache" / "librarycache" / id / "library_600x900.jpg", kPng);
    }
}

// What a first start on the folder finds already there: loose games, play time, custom covers.
void escribir_datos(const fs::path& datos, const fs::path& sueltos) {
    if (fs::exists(datos / "horas.json")) return;  // a restart keeps what the first run left
    Json juegos = Json::array();
    for (int i = 0; i < 20; ++i) {
        const fs::path exe = sueltos / fmt::format("Suelto {}", i) / "juego.exe";
        apoyo::escribir(exe, "MZ");
        juegos.push_back({{"id", fmt::format("sinlauncher:{:012x}", 0xabc000 + i)},
                          {"nombre", fmt::format("Zeta Suelto {}", i)},
                          {"exe", exe.string()}});
    }
    apoyo::escribir(datos / "sin_launcher.json",
                    nucleo::json::escribir(Json{{"juegos", juegos}, {"carpetas", Json::array()},
                                                {"quitadas", Json::array()}, {"pendientes", Json::array()}}));
    // Most played: steam:1003, then steam:1001; last played: steam:1002, then steam:1004.
    Json horas = {
        {"steam:1003", {{"segundos", 90000}, {"ultima_vez", 1700000000}, {"sesiones", 9}, {"exes", Json::array()}}},
        {"steam:1001", {{"segundos", 50000}, {"ultima_vez", 1700000100}, {"sesiones", 5}, {"exes", Json::array()}}},
        {"steam:1002", {{"segundos", 60}, {"ultima_vez", 1800000000}, {"sesiones", 1}, {"exes", Json::array()}}},
        {"steam:1004", {{"segundos", 30}, {"ultima_vez", 1790000000}, {"sesiones", 1}, {"exes", Json::array()}}},
    };
    apoyo::escribir(datos / "horas.json", nucleo::json::escribir(horas));
    Json indice = Json::object();
    for (int i = 0; i < 5; ++i) {
        const std::string archivo = fmt::format("propia{}.png", i);
        apoyo::escribir(datos / "portadas_propias" / archivo, kPng);
        indice[fmt::format("steam:{}", 1000 + i)] = archivo;
    }
    apoyo::escribir(datos / "portadas_propias" / "indice.json", nucleo::json::escribir(indice));
    apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
}

TEST(CanalBiblioteca, servir) {
    const char* activo = std::getenv("KESTRUN_CANAL_PRUEBAS");
    const char* carpeta = std::getenv("KESTRUN_CANAL_CARPETA");
    if (!activo || std::string(activo) != "biblioteca" || !carpeta) GTEST_SKIP() << "only for the library's browser walks";

    plataforma::prueba::Maquina maquina;
    const fs::path raiz(carpeta);
    // The data folder outlives this run: the walk starts the side again on it.
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, raiz / "appdata");
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
    plataforma::fijar_monitores(monitores);
    const auto datos = nucleo::carpeta_datos();
    ASSERT_TRUE(datos);
    ASSERT_EQ(datos->string().rfind((raiz / "appdata").string(), 0), 0u) << *datos;
    fs::create_directories(*datos);

    const fs::path steam = maquina.ruta("C:\\Steam");
    maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    escribir_steam(steam);
    escribir_datos(*datos, raiz / "sueltos");

    // The update site: a signed package for a version newer than this one, whose download fails
    // until the walk says otherwise.
    apoyo::ClavesMinisign claves;
    apoyo::ServidorHttp sitio;
    const std::string paquete = "paquete nuevo de Kestrun";
    Json manifiesto = {
        {"version", kVersionNueva},
        {"notes", fmt::format("## {}\nNovedades", kVersionNueva)},
        {"pub_date", "2026-12-01T00:00:00Z"},
        {"platforms",
         {{plataforma::instalador()->clave_paquete(),
           {{"url", sitio.url("/paquetes/kestrun.AppImage")},
            {"signature", apoyo::base64(claves.firmar(
                              paquete, fmt::format("timestamp:1 file:kestrun.AppImage version:{}", kVersionNueva)))}}}}}};
    sitio.responder("GET", "/latest.json", 200, nucleo::json::escribir(manifiesto));
    sitio.responder("GET", "/paquetes/kestrun.AppImage", 404, "no");
    maquina.variable("KESTRUN_DESCARGAS_URL", sitio.url("/"));

    {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(a.aplicacion);
        a->contexto().configuracion.actualizador.pubkey = claves.publica_base64();
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        ASSERT_TRUE(a.shell->existe_ventana("main"));
        apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& c) -> nucleo::Resultado<Json> {
            if (que == "manifiesto") {
                const std::string id = c.value("appid", "");
                apoyo::escribir(steam / "steamapps" / ("appmanifest_" + id + ".acf"),
                                manifiesto_steam(id, c.value("nombre", "")));
                fs::create_directories(steam / "steamapps" / "common" / id);
                return Json(nullptr);
            }
            if (que == "dialogo") {
                const fs::path ruta = raiz / c.value("ruta", "");
                apoyo::escribir(ruta, ruta.extension() == ".png" ? kPng : "MZ");
                a.shell->respuestas_dialogo.push_back(std::optional<std::string>(ruta.string()));
                return Json(ruta.string());
            }
            if (que == "paquete") {
                sitio.responder("GET", "/paquetes/kestrun.AppImage", 200, paquete, "application/octet-stream");
                return Json(nullptr);
            }
            return nucleo::fallo("paso desconocido: " + que);
        });
    }
    plataforma::fijar_monitores(nullptr);
}

}  // namespace canal_biblioteca
