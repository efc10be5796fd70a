// How areas meet, through the real start-up: every capability an area receives has a real
// provider, or the one stand-in of an area that does not exist yet; and the faults of hooks that
// the application object used to leave empty stay mended (a running game holds back the update's
// installation, the disk measurement and the rules database's update; the title bar's check asks
// the rules database; the database's exclusion rules reach copies).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include "savevyr/bd/tablas.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/disco_retenido.hpp"
#include "apoyo/firmas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "app/hilos_fondo.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/actualizar.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/observar/aprender.hpp"
#include "tiendas/diskvyr.hpp"

namespace {

namespace fs = std::filesystem;
namespace bdv = savevyr::bd_vornelle;
using namespace std::chrono_literals;

// The areas of the application by folder, as the architecture's table names them.
const std::vector<std::string> kAreas = {
    "app",          "puente",        "configuracion", "supabase",        "tiendas",      "biblioteca",
    "savevyr",      "savevyr/bd",    "savevyr/observar", "nube",         "fichas",       "graficos",
    "hw",           "fps",           "replay",        "replay/editor",   "replay/directo", "emuvyr",
    "emuvyr/partidas", "bench",      "bench/lab",     "hud",             "potato",       "contribuir",
    "comunidad",    "shopvyr",       "movil",         "tvvyr",           "supabase/informe", "mirilla",
    "aimvyr",
};

// An area exists once its folder holds code of its own: a folder that only nests a sub-area
// (replay/ around replay/directo/) is not its area built.
bool existe_area(const std::string& area) {
    std::error_code e;
    for (const auto& entrada : fs::directory_iterator(fs::path(apoyo::carpeta_raiz()) / "src" / area, e))
        if (entrada.is_regular_file()) return true;
    return false;
}

// Areas begun with one piece that another area uses, whose own capabilities are not built yet: the
// benchmark engines (bench: no stress run exists to stop), the encoder catalogue (tvvyr: nothing is sent to a TV) and the emulator front end (emuvyr: its title key, which the cover search
// compares names by, its settings, disc reading and game folders; its emulated games are not built), the
// community (comunidad: the fixes board's client; no piece or processor is scored yet) and the
// contributions (contribuir: the nickname settings, the consent, the sharing status and the records; no contribution pass runs)
// and the phone remote (movil: its server, pairing, settings and page commands; its gamepads are not built yet). Each keeps
// its stand-in until the rest of it is built; what is built answers for real.
const std::set<std::string> kEmpezadas = {"bench", "comunidad", "contribuir", "emuvyr", "movil", "tvvyr"};

TEST(Conexiones, cada_capacidad_tiene_un_proveedor_real_o_el_suplente_de_un_area_que_falta) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    const auto lista = a->conexiones().lista();
    ASSERT_FALSE(lista.empty());

    std::set<std::pair<std::string, std::string>> vistas;
    std::set<std::string> necesitan, faltan, reales;
    for (const auto& c : lista) {
        SCOPED_TRACE(c.area + " ← " + c.capacidad + " (" + c.proveedor + ")");
        EXPECT_TRUE(vistas.emplace(c.area, c.capacidad).second) << "noted twice";
        necesitan.insert(c.area);
        EXPECT_NE(std::find(kAreas.begin(), kAreas.end(), c.proveedor), kAreas.end()) << "not an area of the table";
        EXPECT_TRUE(existe_area(c.area)) << "the needing area is built";
        if (c.sin_construir) {
            EXPECT_TRUE(!existe_area(c.proveedor) || kEmpezadas.count(c.proveedor))
                << "a stand-in answers for an area that exists";
            faltan.insert(c.proveedor);
        } else {
            EXPECT_TRUE(existe_area(c.proveedor)) << "a real provider lives in a built area";
            reales.insert(c.proveedor);
        }
    }
    // The areas that receive capabilities today, and the missing areas they are waiting for.
    EXPECT_EQ(necesitan, (std::set<std::string>{"aimvyr", "app", "bench", "bench/lab", "biblioteca", "biblioteca/juegos", "biblioteca/sesiones", "configuracion", "configuracion/nube", "contribuir",
                                               "emuvyr", "emuvyr/partidas", "fichas", "fps", "graficos", "graficos/sesion", "hud", "hw", "mirilla", "nube", "nube/graficos", "potato", "replay", "replay/directo", "savevyr", "savevyr/bd",
                                               "savevyr/juego", "savevyr/observar", "supabase", "supabase/informe", "tiendas"}));
    EXPECT_EQ(faltan, (std::set<std::string>{
                                             "movil", "tvvyr"}));
    std::set<std::string> no_construidas;
    for (const auto& area : kAreas)
        if (!existe_area(area)) no_construidas.insert(area);
    for (const auto& f : faltan) {
        EXPECT_TRUE(no_construidas.count(f) || kEmpezadas.count(f)) << f;
        // Only a begun area answers some capabilities itself while the rest wait for its other parts.
        if (!kEmpezadas.count(f)) EXPECT_FALSE(reales.count(f)) << f << " answers for real and through a stand-in";
    }
    for (const auto& e : kEmpezadas) EXPECT_TRUE(existe_area(e)) << e << " is begun";

    // The three capabilities whose absence went unnoticed are answered by their real areas.
    auto proveedor = [&](const std::string& area, const std::string& capacidad) { return apoyo::proveedor(*a, area, capacidad); };
    EXPECT_EQ(proveedor("app", "juego_abierto"), "biblioteca");
    // The benchmark page's hall and nickname come from the areas that keep them.
    EXPECT_EQ(proveedor("bench/lab", "hall_directo"), "hud");
    EXPECT_EQ(proveedor("bench/lab", "apodo"), "comunidad");
    // The aim trainer's ticket asks the contributions for the user's consent; the sharing status
    // asks the aim trainer's hall setting; a saved run's contribution pass waits for its sender.
    EXPECT_EQ(proveedor("supabase", "compartir_aimvyr"), "contribuir");
    EXPECT_EQ(proveedor("contribuir", "hall_aimvyr"), "aimvyr");
    EXPECT_EQ(proveedor("aimvyr", "lugares"), "aimvyr");
    EXPECT_EQ(proveedor("aimvyr", "pasada"), "contribuir");
    // The game records reach the save places, the emulated games and the marks through their areas.
    EXPECT_EQ(proveedor("contribuir", "lugares_guardado"), "savevyr/bd");
    EXPECT_EQ(proveedor("contribuir", "registros_emulados"), "emuvyr/partidas");
    EXPECT_EQ(proveedor("contribuir", "clasificaciones"), "biblioteca");
    // The selections read the aim trainer's runs and the benchmarks' stored results through them.
    EXPECT_EQ(proveedor("contribuir", "partidas_aimvyr"), "aimvyr");
    EXPECT_EQ(proveedor("contribuir", "resultados_bench"), "bench");
    EXPECT_EQ(proveedor("tiendas", "juego_abierto"), "biblioteca");
    EXPECT_EQ(proveedor("savevyr/bd", "juego_abierto"), "biblioteca");
    EXPECT_EQ(proveedor("app", "actualizar_bd"), "savevyr/bd");
    EXPECT_EQ(proveedor("savevyr", "reglas_guardado"), "savevyr/bd");
    EXPECT_EQ(proveedor("replay/directo", "ventanas"), "app");
    // The Discord presence follows the settings' switch and the session watcher's running games,
    // and both wake it.
    EXPECT_EQ(proveedor("replay/directo", "interruptor_discord"), "configuracion");
    EXPECT_EQ(proveedor("replay/directo", "partidas_presencia"), "biblioteca");
    EXPECT_EQ(proveedor("configuracion", "despertar_vigilante"), "replay/directo");
    EXPECT_EQ(proveedor("biblioteca/sesiones", "despertar_presencia"), "replay/directo");
    EXPECT_EQ(proveedor("emuvyr", "dialogo_carpeta"), "app");
    // Emulated games' save folders come from the emulator save area, their open sessions from the
    // emulator area, which hands the save engine both.
    EXPECT_EQ(proveedor("savevyr/bd", "carpetas_emulador"), "emuvyr/partidas");
    EXPECT_EQ(proveedor("savevyr/juego", "emuladores"), "emuvyr");
    EXPECT_EQ(proveedor("emuvyr/partidas", "sesiones_emulador"), "emuvyr");
    // The controller set-up finds the emulators' INI files in the emulator save area's folders.
    EXPECT_EQ(proveedor("emuvyr", "carpetas_ajustes"), "emuvyr/partidas");
    EXPECT_EQ(proveedor("bench", "dialogo_guardar"), "app");
    // What the session watcher and the save watcher were lent by hooks before.
    EXPECT_EQ(proveedor("biblioteca/sesiones", "chats"), "app");
    EXPECT_EQ(proveedor("biblioteca/sesiones", "ventana_principal"), "app");
    EXPECT_EQ(proveedor("biblioteca/sesiones", "aprendizaje"), "savevyr/observar");
    EXPECT_EQ(proveedor("biblioteca/sesiones", "copia_al_cerrar"), "savevyr");
    EXPECT_EQ(proveedor("biblioteca/sesiones", "potato"), "potato");
    EXPECT_EQ(proveedor("biblioteca/sesiones", "whea_tras_partida"), "hw");
    // The capture's sampler reads the live sensor snapshot of the hardware area.
    EXPECT_EQ(proveedor("fps", "sensores"), "hw");
    EXPECT_EQ(proveedor("fps", "memoria"), "hw");
    EXPECT_EQ(proveedor("fps", "directo"), "replay");
    // The watcher's running games start and end the real capture, which runs on the application's
    // threads; what it counted goes to the session report, which reads the games' settings the
    // graphics area's way and hands its contribution pass to contributions, not built yet.
    EXPECT_EQ(proveedor("biblioteca/sesiones", "fps_medir"), "fps");
    EXPECT_EQ(proveedor("fps", "hilos"), "app");
    EXPECT_EQ(proveedor("fps", "juegos_en_marcha"), "biblioteca");
    EXPECT_EQ(proveedor("fps", "informe"), "supabase/informe");
    EXPECT_EQ(proveedor("app", "informe"), "supabase/informe");
    EXPECT_EQ(proveedor("supabase/informe", "graficos"), "graficos");
    EXPECT_EQ(proveedor("supabase/informe", "contribucion"), "contribuir");
    EXPECT_EQ(proveedor("supabase/informe", "juegos_en_marcha"), "biblioteca");
    EXPECT_EQ(proveedor("supabase/informe", "hilos"), "app");
    EXPECT_EQ(proveedor("fps", "potato"), "potato");
    // The HUD page's reading: the snapshot from the hardware area, the window from the application,
    // the recorder's line from the recorder; the tray's tooltip lists the batteries the battery
    // caches hold.
    EXPECT_EQ(proveedor("hud", "lecturas"), "hw");
    EXPECT_EQ(proveedor("hud", "ventana"), "app");
    EXPECT_EQ(proveedor("hud", "grabador"), "replay");
    // The speed test holds back while a game runs (the library's watcher), a benchmark runs (the
    // benchmark state) or a stream is live (the recorder's live state).
    EXPECT_EQ(proveedor("fps", "red_juegos"), "biblioteca");
    EXPECT_EQ(proveedor("fps", "red_prueba"), "bench");
    EXPECT_EQ(proveedor("fps", "red_directo"), "replay");
    // A changed sharing choice starts a contribution pass, once contributions are built.
    EXPECT_EQ(proveedor("app", "contribuir"), "contribuir");
    EXPECT_EQ(proveedor("app", "baterias"), "fps");
    EXPECT_EQ(proveedor("savevyr/observar", "juego_abierto"), "biblioteca");
    EXPECT_EQ(proveedor("savevyr/observar", "procesos_recientes"), "biblioteca");
    EXPECT_EQ(proveedor("savevyr/observar", "escrituras"), "hw");
    EXPECT_EQ(proveedor("savevyr/bd", "requisitos"), "fichas");
    EXPECT_EQ(proveedor("graficos", "equipo"), "hw");
    // The settings offer's graphics card is this PC's hardware profile; the thread's graphics steps
    // and a settings copy's pending values reach the graphics values carried between PCs.
    EXPECT_EQ(proveedor("configuracion/nube", "grafica_del_equipo"), "hw");
    EXPECT_EQ(proveedor("configuracion/nube", "graficos_compartidos"), "graficos");
    EXPECT_EQ(proveedor("configuracion/nube", "graficos"), "graficos");
    EXPECT_EQ(proveedor("configuracion", "sincronizar_graficos"), "graficos");
    EXPECT_EQ(proveedor("nube/graficos", "grafica_del_equipo"), "hw");
    EXPECT_EQ(proveedor("graficos", "juego_en_ejecucion"), "biblioteca");
    // The per-game profiles: the library's launch and the session watcher reach them, and they
    // reach the recorder's replay length and the running games; the HUD's saved layouts are the
    // HUD's, the crosshair is not built.
    EXPECT_EQ(proveedor("biblioteca/juegos", "graficos"), "graficos");
    EXPECT_EQ(proveedor("biblioteca/sesiones", "graficos"), "graficos");
    EXPECT_EQ(proveedor("graficos/sesion", "duracion_replay"), "replay");
    EXPECT_EQ(proveedor("graficos/sesion", "juegos_abiertos"), "biblioteca");
    EXPECT_EQ(proveedor("graficos/sesion", "hud"), "hud");
    EXPECT_EQ(proveedor("graficos/sesion", "mirilla"), "mirilla");
    EXPECT_EQ(proveedor("mirilla", "entorno"), "app");
    EXPECT_EQ(proveedor("app", "mirilla"), "mirilla");
    EXPECT_EQ(proveedor("savevyr/juego", "juegos_en_marcha"), "biblioteca");
    EXPECT_EQ(proveedor("savevyr/juego", "elegir_carpeta"), "app");
    // Copies and pins reach the cloud.
    EXPECT_EQ(proveedor("savevyr/juego", "nube"), "nube");
    EXPECT_EQ(proveedor("savevyr/juego", "fijadas_nube"), "nube");
    // Revocations run on the application's threads, joined when it ends.
    EXPECT_EQ(proveedor("nube", "hilos"), "app");
    // The cloud's restore and its before-launch question reach the save engine's game side.
    EXPECT_EQ(proveedor("nube", "partidas"), "savevyr");
    EXPECT_EQ(proveedor("biblioteca/juegos", "escanear_tiendas"), "tiendas");
    EXPECT_EQ(proveedor("biblioteca/juegos", "dialogos"), "app");
    EXPECT_EQ(proveedor("biblioteca/juegos", "requisitos"), "fichas");
    EXPECT_EQ(proveedor("fichas", "equipo"), "hw");
    // The library's "Actualizar" runs the real hardware refresh, which waits for the sensor
    // service and the contributions.
    EXPECT_EQ(proveedor("biblioteca", "actualizar_hw"), "hw");
    EXPECT_EQ(proveedor("hw", "sensores"), "hw");
    EXPECT_EQ(proveedor("hw", "sensores_entorno"), "app");
    EXPECT_EQ(proveedor("hw", "contribuciones"), "contribuir");
    // The power-connector watch learns from the library whether a game runs.
    EXPECT_EQ(proveedor("hw", "actividad"), "biblioteca");
    EXPECT_EQ(proveedor("fichas", "buscar_portada"), "fichas");
    EXPECT_EQ(proveedor("fichas", "comparar_requisitos"), "comunidad");
    // The characters scan reads the session watcher's process list; proposals go through the
    // catalogue's contribution switches and service.
    EXPECT_EQ(proveedor("fichas", "procesos_recientes_personajes"), "biblioteca");
    EXPECT_EQ(proveedor("fichas", "contribucion_servidores"), "app");
    EXPECT_EQ(proveedor("fichas", "hilos_personajes"), "app");
    // What the set-up routine and the return from potato mode were lent by hooks before.
    EXPECT_EQ(proveedor("app", "chats_al_iniciar"), "app");
    EXPECT_EQ(proveedor("app", "chats_al_volver"), "app");
    EXPECT_EQ(proveedor("app", "actualizaciones"), "app");
    // The phone remote starts its server at set-up when it is switched on.
    EXPECT_EQ(proveedor("app", "movil"), "movil");
    // Potato mode answers the set-up, the main window's return, the lab's handover, the save
    // watcher's learning and the settings' restart; it borrows the shell's windows and threads.
    for (const char* capacidad : {"potato", "potato_al_iniciar"}) EXPECT_EQ(proveedor("app", capacidad), "potato") << capacidad;
    EXPECT_EQ(proveedor("bench", "potato_lab"), "potato");
    EXPECT_EQ(proveedor("configuracion", "entrar_potato"), "potato");
    EXPECT_EQ(proveedor("potato", "shell"), "app");
    EXPECT_EQ(proveedor("potato", "hilos"), "app");
    // The recorder starts for real and follows the running games, found in the library; its page
    // borrows the shell's folder picker and the hardware profile, and the HUD's own line.
    EXPECT_EQ(proveedor("app", "replay"), "replay");
    EXPECT_EQ(proveedor("app", "silencio_tv"), "replay");
    EXPECT_EQ(proveedor("app", "grabando"), "replay");
    EXPECT_EQ(proveedor("biblioteca/sesiones", "avisar_grabador"), "replay");
    EXPECT_EQ(proveedor("replay", "dialogo_carpeta"), "app");
    EXPECT_EQ(proveedor("replay", "biblioteca"), "biblioteca");
    EXPECT_EQ(proveedor("replay", "procesador"), "hw");
    EXPECT_EQ(proveedor("replay", "secciones_hud"), "hud");
    // The HUD's temperature warning and shortcut follow the running games and the live readings.
    EXPECT_EQ(proveedor("hud", "juegos_abiertos"), "biblioteca");
    // The clip library uploads, lists and removes clips through the cloud area.
    EXPECT_EQ(proveedor("replay", "nube_clips"), "nube");
}

// A game the rules database knows, running outside the library, as the running-game watcher
// sees it through the real start-up: followed, unless the user already classified its
// executable.
TEST(Conexiones, un_ejecutable_que_el_usuario_ya_clasifico_no_se_vuelve_a_seguir) {
    for (bool clasificado : {false, true}) {
        SCOPED_TRACE(clasificado ? "classified" : "not classified");
        plataforma::prueba::Maquina maquina;
        const fs::path datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        sqlite3* bd = nullptr;
        ASSERT_EQ(sqlite3_open((datos / bdv::kArchivoBd).c_str(), &bd), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(bd, R"(
CREATE TABLE meta(key TEXT, value TEXT);
CREATE TABLE games(id TEXT, name TEXT, kind TEXT, normalized_name TEXT);
CREATE TABLE game_hints(game_id TEXT, kind TEXT, value TEXT, normalized TEXT, installations INTEGER);
CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);
INSERT INTO games VALUES('f', 'Farol', 'game', 'farol');
INSERT INTO game_hints VALUES('f', 'exe', 'farol.exe', 'farol.exe', 1);
)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(bd);
        const fs::path exe = maquina.unidad('D') / "Juegos" / "Farol" / "farol.exe";
        apoyo::escribir(exe, "MZ");
        if (clasificado) {
            const Json marcas = {{"marcas", {{biblioteca::id_sin_launcher(exe.string()),
                                              {{"es_juego", false}, {"nombre", "Farol"}, {"tienda", "sinlauncher"}, {"id_tienda", ""}}}}},
                                 {"mostrar", Json::array()}};
            apoyo::escribir(datos / "clasificados.json", nucleo::json::escribir(marcas));
        }
        apoyo::AplicacionPrueba a;
        plataforma::Proceso p;
        p.pid = 100;
        p.nombre = "farol.exe";
        p.ruta = exe;
        p.inicio = 100;
        maquina.procesos().agregar(p);

        app::hilos::Fila fila;
        fila.clave = "descubrir";
        fila.primero = 5s;
        fila.luego = 5s;
        ASSERT_TRUE(a->arrancadores().at("descubrir")(fila));
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(5s));
        maquina.reloj().avanzar(5s);
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(5s)) << "the first pass ran";
        EXPECT_EQ(a->aprendizaje().hay_sesion(), !clasificado);
    }
}

// The application as the program builds it, with its main window, so pages can call commands.
class ConVentana {
public:
    apoyo::AplicacionPrueba a;
    ConVentana() {
        app::ConfigVentana principal;
        principal.etiqueta = "main";
        EXPECT_TRUE(a->crear_ventana(principal));
    }
};

// A library game running, as the session watcher publishes it.
void jugando(app::Aplicacion& app, bool si) {
    *app.sesiones().juegos_en_marcha.bloquear() = si ? sesiones::Lista{"manual:a"} : sesiones::Lista{};
}

TEST(Conexiones, con_un_juego_abierto_no_se_instala_una_actualizacion) {
    plataforma::prueba::Maquina maquina;
    ConVentana v;
    auto& a = v.a;
    jugando(*a, true);
    EXPECT_EQ(a.error("actualizacion_instalar"), "Cierra el juego antes de actualizar Kestrun");
    jugando(*a, false);
    // Without a game the gate opens: what stops it now is that no update was found.
    EXPECT_NE(a.error("actualizacion_instalar"), "Cierra el juego antes de actualizar Kestrun");
}

TEST(Conexiones, la_medicion_del_disco_espera_mientras_hay_un_juego_abierto) {
    plataforma::prueba::Maquina maquina;
    ConVentana v;
    auto& a = v.a;
    apoyo::medicion_retenida(a, maquina, [&](bool si) { jugando(*a, si); }, "nothing is measured while a game runs");
}

// The rules database's download site, played by a loopback fake.
class BaseDeReglas : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    apoyo::ServidorHttp servidor;
    apoyo::ClavesMinisign claves;

    void SetUp() override {
        maquina.variable("KESTRUN_BD_SITIO", servidor.url("/sitio/"));
        maquina.variable("KESTRUN_BD_ESPEJO", servidor.url("/espejo/"));
        maquina.variable("KESTRUN_BD_CLAVE", claves.publica_base64());
        fs::create_directories(*nucleo::carpeta_datos());
    }

    // A manifest the publisher signed whose file lies outside the download sites: read, and
    // nothing installed.
    void publicar_manifest() {
        bdv::Manifest m;
        m.version = 7;
        m.url = "https://otro.example/bd/v7.db";
        m.sha256 = std::string(64, '0');
        m.size = 10;
        m.nombre = "BD-2026.12.1";
        const std::string firma = claves.firmar(bdv::mensaje_firmado(m), "base de reglas");
        Json j = {{"version", m.version}, {"url", m.url},   {"sha256", m.sha256},
                  {"size", m.size},       {"firma", firma}, {"nombre", m.nombre}};
        servidor.responder("GET", "/sitio/bd/manifest.json", 200, nucleo::json::escribir(j));
    }
    std::size_t manifiestos_pedidos() {
        std::size_t n = 0;
        for (const auto& p : servidor.peticiones())
            if (p.camino == "/sitio/bd/manifest.json") ++n;
        return n;
    }
};

TEST_F(BaseDeReglas, la_comprobacion_de_la_barra_de_titulo_pregunta_a_la_base_de_reglas) {
    ConVentana v;
    auto& a = v.a;
    // No manifest at all: the database could not be checked.
    auto r = a.llamar("buscar_novedades");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_TRUE(Json::parse(r.json)["bd"].is_null());
    EXPECT_GE(manifiestos_pedidos(), 1u) << "the check asks the database's site";

    publicar_manifest();
    r = a.llamar("buscar_novedades");
    ASSERT_TRUE(r.exito) << r.error;
    const Json respuesta = Json::parse(r.json);
    EXPECT_EQ(respuesta["bd"], false) << r.json;
}

TEST_F(BaseDeReglas, la_base_de_reglas_no_se_actualiza_mientras_hay_un_juego_abierto) {
    publicar_manifest();
    apoyo::AplicacionPrueba a;
    jugando(*a, true);
    app::hilos::Fila fila;
    fila.clave = "bd_publica";
    ASSERT_TRUE(a->arrancadores().at("bd_publica")(fila));
    for (int minuto = 0; minuto < 3; ++minuto) {
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
        maquina.reloj().avanzar(60s);
    }
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
    EXPECT_EQ(manifiestos_pedidos(), 0u) << "nothing asked while a game runs";
    jugando(*a, false);
    maquina.reloj().avanzar(60s);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
    EXPECT_EQ(manifiestos_pedidos(), 1u) << "the game closed: the next minute checks";
}

std::vector<std::string> entradas_zip(const fs::path& ruta) {
    std::vector<std::string> v;
    int e = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &e);
    if (!z) return v;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        v.push_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_discard(z);
    return v;
}

TEST(Conexiones, las_exclusiones_de_la_base_de_reglas_llegan_a_las_copias) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    const fs::path partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Juego");
    apoyo::escribir(partidas / "quitar.tmp", "x");
    apoyo::escribir(partidas / "dejar.sav", "x");
    apoyo::escribir(partidas / "solo" / "a.sav", "x");
    apoyo::escribir(partidas / "solo" / "b.log", "x");
    const std::string base = nucleo::texto::minusculas(partidas.generic_string());
    // The table as loading the database file leaves it.
    a->contexto_bd().tablas().exclusiones.reemplazar(std::vector<bdv::Exclusion>{
        {base, bdv::Saltar{"quitar*"}},
        {base + "/solo", bdv::SoloExtensiones{{"sav"}}},
    });
    const fs::path raiz = maquina.raiz() / "Copias";
    auto c = savevyr::copias::crear_copia(a->savevyr(), raiz, "Juego", "manual:a", {partidas.string()},
                                          savevyr::MotivoCopia::manual, std::nullopt);
    a->contexto_bd().tablas().exclusiones.reemplazar(std::nullopt);
    ASSERT_TRUE(c) << c.mensaje();
    auto e = entradas_zip(raiz / "Juego" / c->archivo);
    std::set<std::string> s(e.begin(), e.end());
    EXPECT_TRUE(s.count("partes/0/dejar.sav"));
    EXPECT_FALSE(s.count("partes/0/quitar.tmp")) << "a skip rule of the database";
    EXPECT_TRUE(s.count("partes/0/solo/a.sav"));
    EXPECT_FALSE(s.count("partes/0/solo/b.log")) << "an only-extensions rule of the database";
}

}  // namespace
