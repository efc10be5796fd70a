/*
 * Runs the running-game watcher over a fake machine and follows a process from its first sighting
 * to what its end leaves: a library entry, a pending question or nothing. The fixture joins a real
 * watcher, learning session and library to fakes for the processes, clock, windows and
 * notifications. A test starts a process with correr, lets time go by with pasar and ends it with
 * parar. One more pasar is then needed, because the watcher notices the end only in a pass.
 * Outcomes are read from the library, the pending list, the captured events and the recorded
 * notifications.
 */
#include "apoyo/emuladores_bd.hpp"
#include "apoyo/capacidades.hpp"
#include "savevyr/observar/juegos.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/clasificados.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "savevyr/ajustes.hpp"
#include "tiendas/estado.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/observar/descubiertos.hpp"
#include "vecindad_falsa.hpp"

namespace {

namespace fs = std::filesystem;
namespace o = savevyr::observar;
using namespace std::chrono_literals;

// Farol is known by its executable, Cueva only by its folder's name.
constexpr const char* kBase = R"(
CREATE TABLE meta(key TEXT, value TEXT);
CREATE TABLE games(id TEXT, name TEXT, kind TEXT, normalized_name TEXT);
CREATE TABLE game_hints(game_id TEXT, kind TEXT, value TEXT, normalized TEXT, installations INTEGER);
CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);
INSERT INTO games VALUES('f', 'Farol', 'game', 'farol'), ('c', 'Cueva', 'game', 'cueva');
INSERT INTO game_hints VALUES('f', 'exe', 'farol.exe', 'farol.exe', 1);
)";

struct Evento {
    std::string nombre;
    Json carga;
};

// Members are initialised in the order they are declared, and several depend on earlier ones: the
// paths use maquina, contexto uses estado and bib, and the three references point into f. Moving
// them would read objects that do not exist yet.
class Descubrir : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::CarpetaTemporal base;
    std::shared_ptr<prueba::VigilanciaFalsa> vigilancia = std::make_shared<prueba::VigilanciaFalsa>();
    std::shared_ptr<prueba::NotificacionesGrabadas> avisos = std::make_shared<prueba::NotificacionesGrabadas>();
    std::shared_ptr<biblioteca::Biblioteca> bib = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<biblioteca::Estado> estado_bib = std::make_shared<biblioteca::Estado>();
    std::shared_ptr<savevyr::Estado> estado = std::make_shared<savevyr::Estado>(nucleo::carpeta_datos(), nucleo::carpeta_datos(), apoyo::vecinos_savevyr());
    std::shared_ptr<savevyr::bd::Contexto> contexto = std::make_shared<savevyr::bd::Contexto>(estado, bib, std::make_shared<apoyo::EmuladoresFijos>());
    fs::path juegos = maquina.raiz() / "D/Juegos";
    fs::path docs = maquina.raiz() / "C/Users/jugador/Documents";
    std::shared_ptr<o::prueba::Vecindad> f = std::make_shared<o::prueba::Vecindad>();
    // These three are references into the shared fake, so assigning to them in a test changes what
    // the watcher is told at its next question.
    std::optional<plataforma::Pid>& delante = f->delante;
    bool& jugando = f->jugando;
    bool& visible = f->visible;
    std::vector<Evento> eventos;
    // Keeps only the discovery events. It is declared after eventos, so it goes away before the
    // vector its lambda writes to.
    nucleo::Suscripcion oyente{[this](const std::string& n, const Json& c) {
        if (n == "juego_descubierto") eventos.push_back({n, c});
    }};
    std::shared_ptr<o::Aprendizaje> aprendizaje;
    std::unique_ptr<o::VigilanteJuegos> vigilante;
    std::shared_ptr<o::RegistroDescubiertos> descubiertos = std::make_shared<o::RegistroDescubiertos>();

    void SetUp() override {
        sqlite3* bd = nullptr;
        // The community database goes into base, which the watcher receives as carpeta_datos. The
        // learned folders and the discovered list are read back from nucleo::carpeta_datos()
        // instead.
        ASSERT_EQ(sqlite3_open((base / savevyr::bd_vornelle::kArchivoBd).c_str(), &bd), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(bd, kBase, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(bd);

        f->carpetas = {{docs, o::TipoRaiz::Usuario}};
        aprendizaje = std::make_shared<o::Aprendizaje>(o::prueba::aprendizaje(f, contexto, vigilancia));

        o::VecinosJuegos v;
        v.biblioteca = bib;
        v.estado = estado_bib;
        v.descubiertos = descubiertos;
        v.aprendizaje = aprendizaje;
        v.procesos = plataforma::procesos();
        // One fake stands behind five of these fields, each seeing it through its own interface.
        // Its Steam folder is empty, so games in these tests are identified from the database
        // alone.
        v.recientes = f;
        v.pantalla = f;
        v.juego = f;
        v.principal = f;
        v.notificaciones = avisos;
        v.steam = f;
        v.tiendas = std::make_shared<tiendas::Estado>();
        v.carpeta_datos = base.ruta();
        v.carpeta_propia = maquina.raiz() / "C/Program Files/Kestrun";
        vigilante = std::make_unique<o::VigilanteJuegos>(std::move(v));
    }
    void TearDown() override {
        // The watcher holds a share of the learning session, so it goes first; the second reset
        // can then drop the session while the machine and the fakes are still alive.
        vigilante.reset();
        aprendizaje.reset();
    }

    // An executable on disk, running as `pid`.
    fs::path correr(plataforma::Pid pid, const fs::path& exe) {
        // An executable that runs again keeps its file. The start value below is the pid, so two
        // processes of one executable differ in both.
        if (!fs::exists(exe)) apoyo::escribir(exe, "MZ");
        plataforma::Proceso p;
        p.pid = pid;
        p.nombre = exe.filename().string();
        p.ruta = exe;
        p.inicio = pid;
        maquina.procesos().agregar(p);
        return exe;
    }
    void parar(plataforma::Pid pid) { maquina.procesos().finalizar(pid); }
    // Passes of 5 s for `segundos`.
    void pasar(int segundos) {
        // The clock moves before each pass, so the pass already sees the 5 s gone by. pasar(0)
        // makes no pass, and a value that is no multiple of 5 rounds up: 12 would make three
        // passes, 15 s.
        for (int s = 0; s < segundos; s += 5) {
            maquina.reloj().avanzar(5s);
            vigilante->pasada();
        }
    }
    bool en_biblioteca(const fs::path& exe) {
        // The library is keyed by an id derived from the path, so the same path string must be
        // used as when the process was started.
        auto g = bib->mapa().bloquear();
        return g->count(biblioteca::id_sin_launcher(exe.string())) > 0;
    }
    std::vector<o::Descubierto> pendientes() { return o::bloquear_descubiertos(*descubiertos)->pendientes; }
};

TEST_F(Descubrir, un_juego_conocido_jugado_un_minuto_entra_en_la_biblioteca_y_aprende_sus_carpetas) {
    const auto exe = correr(100, juegos / "Farol/farol.exe");
    pasar(5);
    ASSERT_EQ(vigilante->sesiones().size(), 1u);
    EXPECT_TRUE(vigilante->sesiones().at(100).vigilando);
    // Written only after the first pass has opened the session and its watch; that is why the test
    // checks vigilando beforehand.
    vigilancia->escribir({docs / "My Games/Farol/Saves/1.sav"});
    // With the first pass this adds up to 60 s, the least that confirms a game known by its
    // executable.
    pasar(55);
    parar(100);
    pasar(5);

    EXPECT_TRUE(en_biblioteca(exe));
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].nombre, "juego_descubierto");
    EXPECT_EQ(eventos[0].carga["nombre"], "Farol");
    EXPECT_EQ(eventos[0].carga["seguro"], true);
    EXPECT_EQ(eventos[0].carga["fuente"], "comunidad");
    EXPECT_EQ(avisos->mostradas(), (std::vector<prueba::Notificacion>{
                                       {"Juego añadido a tu biblioteca", "Farol · lo has jugado y ya está en Kestrun"}}));
    auto aprendido = Json::parse(apoyo::leer(*nucleo::carpeta_datos() / savevyr::bd::kArchivoAprendido));
    // The save lies in My Games/Farol/Saves, but the folder learned is the game's own, My
    // Games/Farol, with a count of 1.
    EXPECT_EQ(aprendido["juegos"][biblioteca::id_sin_launcher(exe.string())]["carpetas"],
              (Json{{(docs / "My Games/Farol").string(), 1}}));
}

TEST_F(Descubrir, un_ejecutable_que_el_usuario_ya_clasifico_no_se_sigue) {
    for (bool es_juego : {false, true}) {
        SCOPED_TRACE(es_juego ? "marked a game" : "marked not a game");
        // Each round has its own path and pid, so the second is judged by its own mark and not by
        // what the first left behind.
        const fs::path exe = juegos / (es_juego ? "Farol/farol.exe" : "Farol/bin/farol.exe");
        clasificados::Marca marca;
        marca.es_juego = es_juego;
        marca.nombre = "Farol";
        marca.tienda = "sinlauncher";
        *estado_bib->clasificados.bloquear() = clasificados::Guardado{{{biblioteca::id_sin_launcher(exe.string()), marca}}, {}};
        correr(es_juego ? 101 : 100, exe);
        // A minute would put Farol in the library if it were unmarked, so the empty results come
        // from the mark. Both answers, game or not, stop the watcher alike.
        pasar(60);
        EXPECT_TRUE(vigilante->sesiones().empty()) << "no session is followed";
        parar(es_juego ? 101 : 100);
        pasar(5);
        EXPECT_TRUE(eventos.empty());
        EXPECT_TRUE(pendientes().empty());
        EXPECT_FALSE(en_biblioteca(exe));
    }
}

TEST_F(Descubrir, duracion_y_pantalla_completa_deciden_si_se_confirma) {
    struct Caso {
        const char* que;
        const char* exe;
        int segundos;
        int delante;  // seconds in front, full screen
        bool confirmado;
    };
    // Farol, known by its executable, needs 60 s of running and no full screen. Cueva, known only
    // by its folder, needs 30 s in front, and ten minutes in a window do not replace them.
    const Caso casos[] = {
        {"conocido, 55 s", "Farol/farol.exe", 55, 0, false},
        {"conocido, 60 s", "Farol/farol.exe", 60, 0, true},
        {"por carpeta, 10 min en ventana", "Cueva/cueva.exe", 600, 0, false},
        {"por carpeta, 25 s delante", "Cueva/cueva.exe", 600, 25, false},
        {"por carpeta, 30 s delante", "Cueva/cueva.exe", 600, 30, true},
    };
    plataforma::Pid pid = 200;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        eventos.clear();
        const auto exe = correr(++pid, juegos / c.exe);
        pasar(5);
        ASSERT_EQ(vigilante->sesiones().size(), 1u);
        delante = pid;
        pasar(c.delante);
        delante.reset();
        // The first pass and the seconds in front are taken off, so the process runs c.segundos in
        // all: 600 - 5 - 25 leaves 570. In the 55 s case the closing pass brings the clock to 60 s
        // and the game is still not confirmed, as time after the end does not count.
        pasar(c.segundos - 5 - c.delante);
        parar(pid);
        pasar(5);
        EXPECT_EQ(en_biblioteca(exe), c.confirmado);
        EXPECT_EQ(eventos.size(), c.confirmado ? 1u : 0u);
        // An identified game that falls short is dropped without a question; it does not go to the
        // pending list.
        EXPECT_TRUE(pendientes().empty());
        // The next case starts from an empty library.
        bib->reemplazar({});
    }
}

TEST_F(Descubrir, sin_identificar_y_120_s_en_pantalla_completa_queda_pendiente) {
    const auto exe = correr(300, juegos / "Mi_Juego/bin/juego.exe");
    // Set before the first pass, so all 24 passes of 5 s count as in front and reach exactly 120
    // s.
    delante = 300;
    pasar(120);
    parar(300);
    pasar(5);
    auto p = pendientes();
    ASSERT_EQ(p.size(), 1u);
    // The name comes from the folder: bin is passed over and the underscore of Mi_Juego becomes a
    // space. The folder kept is Mi_Juego itself, not the one holding the executable.
    EXPECT_EQ(p[0], (o::Descubierto{exe.string(), "Mi Juego", "", (juegos / "Mi_Juego").string(), false, "pantalla completa"}));
    EXPECT_FALSE(en_biblioteca(exe));
    EXPECT_EQ(avisos->mostradas(), (std::vector<prueba::Notificacion>{
                                       {"¿Era un juego?", "Mi Juego · abre Kestrun para añadirlo a tu biblioteca"}}));
    // Written to descubiertos.json as well.
    EXPECT_NE(apoyo::leer(*nucleo::carpeta_datos() / o::kArchivoDescubiertos).find("pantalla completa"), std::string::npos);
}

TEST_F(Descubrir, con_115_s_delante_no_cuenta_como_jugado) {
    correr(301, juegos / "Otro/otro.exe");
    delante = 301;
    // 23 passes, one short of the 120 s. The 300 s that follow in a window add nothing.
    pasar(115);
    delante.reset();
    pasar(300);
    parar(301);
    pasar(5);
    EXPECT_TRUE(pendientes().empty());
    EXPECT_TRUE(eventos.empty());
}

TEST_F(Descubrir, procesos_que_se_descartan_sin_identificar) {
    {
        // This library game has a folder but no executable, so the second case below can be
        // recognised only by lying inside that folder.
        auto g = bib->mapa().bloquear();
        biblioteca::Juego j;
        j.id = "steam:1";
        j.carpeta = (juegos / "DeBiblioteca").string();
        (*g)[j.id] = j;
    }
    // One reason each: the watcher's own folder, a library game's folder, the Windows folder,
    // WindowsApps, a launcher's name, an anti-cheat's name, and a file that is not an .exe.
    const fs::path casos[] = {
        maquina.raiz() / "C/Program Files/Kestrun/ayudante.exe",
        juegos / "DeBiblioteca/juego.exe",
        maquina.raiz() / "C/Windows/System32/juego.exe",
        maquina.raiz() / "C/Program Files/WindowsApps/Juego/juego.exe",
        juegos / "Lanzador/launcher.exe",
        juegos / "Servicio/EasyAntiCheat.exe",
        juegos / "Texto/juego.bin",
    };
    plataforma::Pid pid = 400;
    for (const auto& exe : casos) {
        correr(++pid, exe);
        // In front from the start and for 135 s in all, more than the 120 s that make an
        // unidentified program pending, so each case is dropped by its path or name and not for
        // lack of time.
        delante = pid;
        pasar(5);
        EXPECT_TRUE(vigilante->sesiones().empty()) << exe;
        pasar(130);
        parar(pid);
        pasar(5);
    }
    EXPECT_TRUE(eventos.empty());
    EXPECT_TRUE(pendientes().empty());
}

TEST_F(Descubrir, un_segundo_proceso_del_mismo_ejecutable_se_descarta_mientras_vive) {
    const auto exe = correr(500, juegos / "Farol/farol.exe");
    pasar(5);
    correr(501, exe);
    pasar(5);
    EXPECT_EQ(vigilante->sesiones().size(), 1u);
    EXPECT_TRUE(vigilante->sesiones().count(500));
    // The first ends; the second, discarded while the first was listed, stays discarded.
    parar(500);
    // Two passes, so 501 is shown to be ignored even after the pass that closes the session of
    // 500.
    pasar(10);
    EXPECT_TRUE(vigilante->sesiones().empty());
    // A later process of it is examined afresh.
    correr(502, exe);
    pasar(5);
    EXPECT_TRUE(vigilante->sesiones().count(502));
}

TEST_F(Descubrir, con_la_ventana_principal_a_la_vista_hay_evento_y_no_notificacion) {
    visible = true;
    correr(600, juegos / "Farol/farol.exe");
    pasar(60);
    parar(600);
    pasar(5);
    EXPECT_EQ(eventos.size(), 1u);
    EXPECT_TRUE(avisos->mostradas().empty());
}

TEST_F(Descubrir, con_un_juego_de_biblioteca_en_marcha_la_vigilancia_espera_a_que_termine) {
    jugando = true;
    correr(700, juegos / "Farol/farol.exe");
    pasar(10);
    ASSERT_EQ(vigilante->sesiones().size(), 1u);
    // The session is opened all the same; only the learning waits. The first pass after the
    // library game ends starts it, without the process having to run again.
    EXPECT_FALSE(vigilante->sesiones().at(700).vigilando);
    EXPECT_FALSE(aprendizaje->hay_sesion());
    jugando = false;
    pasar(5);
    EXPECT_TRUE(vigilante->sesiones().at(700).vigilando);
    EXPECT_TRUE(aprendizaje->hay_sesion());
}

TEST_F(Descubrir, un_ejecutable_descartado_o_pendiente_no_se_vuelve_a_seguir) {
    const auto exe = correr(800, juegos / "Farol/farol.exe");
    {
        auto g = o::bloquear_descubiertos(*descubiertos);
        // Discarded paths are held in lower case while the process path has capitals, so the match
        // depends on this conversion. The entry is put in the cache without saving, which is
        // enough for the watcher.
        std::string t = nucleo::texto::minusculas(exe.string());
        g->descartados.push_back(t);
    }
    pasar(5);
    EXPECT_TRUE(vigilante->sesiones().empty());
}

// The foreground question is a round trip to the display server: a pass where every process is
// already known and no game is followed does without it.
TEST_F(Descubrir, la_pantalla_se_pregunta_solo_si_un_proceso_o_una_sesion_la_necesitan) {
    int& preguntas = f->preguntas_pantalla;
    correr(900, maquina.raiz() / "C/Windows/System32/servicio.exe");
    correr(902, juegos / "Lanzador/launcher.exe");
    pasar(25);
    EXPECT_EQ(preguntas, 0);  // processes the checks drop by folder or name

    // An unknown program is asked about on every pass while it runs: it may go full screen.
    correr(903, juegos / "Mi_Juego/bin/juego.exe");
    pasar(10);
    // Ten seconds are two passes, one question each. The count must then stand still once the
    // process is gone.
    EXPECT_EQ(preguntas, 2);
    parar(903);
    pasar(20);
    EXPECT_EQ(preguntas, 2);

    correr(901, juegos / "Farol/farol.exe");
    // Three passes add three questions to the two already counted, hence the 5 below.
    pasar(15);
    ASSERT_EQ(vigilante->sesiones().size(), 1u);
    EXPECT_EQ(preguntas, 5);  // a followed game counts its seconds in front on every pass
    parar(901);
    pasar(5);
    ASSERT_TRUE(vigilante->sesiones().empty());
    // Taken after the pass that closes the session, so the test does not depend on whether that
    // pass asked.
    const int al_terminar = preguntas;
    pasar(20);
    EXPECT_EQ(preguntas, al_terminar);
}

}  // namespace
