// Start with the system: the packaged start-up task, the plain entry, and the XDG entry itself.
#include "entorno_prueba.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace prueba_configuracion {
namespace {

using plataforma::EstadoTarea;

// Adds nothing to Base; it gives these tests a suite name of their own. The fake start-up service
// `arranque` and the settings state `ajustes` come from the fixture.
class ConSistema : public Base {};

// Two of the five states count as registered, enabled by the user and enabled by policy. A
// question that fails or throws also reads as not registered, so con_windows() answers a plain
// bool in all these cases.
TEST_F(ConSistema, estados_de_la_tarea_que_cuentan_como_registrada) {
    arranque->empaquetado = true;
    struct Caso {
        EstadoTarea estado;
        bool registrada;
    } casos[] = {
        {EstadoTarea::desactivada, false},
        {EstadoTarea::desactivada_por_usuario, false},
        {EstadoTarea::activada, true},
        {EstadoTarea::desactivada_por_politica, false},
        {EstadoTarea::activada_por_politica, true},
    };
    for (auto c : casos) {
        arranque->tarea = c.estado;
        EXPECT_EQ(configuracion::con_windows(), c.registrada) << static_cast<int>(c.estado);
    }
    // The fake still holds the table's last state, activada_por_politica, which alone would give
    // true. The false below can therefore come only from the failure, and after the reset only
    // from the exception.
    arranque->fallo_tarea = "Clase no registrada";
    EXPECT_FALSE(configuracion::con_windows());
    arranque->fallo_tarea.reset();
    arranque->lanzar_excepcion = true;
    EXPECT_FALSE(configuracion::con_windows());
}

// A request can be turned down without any system error, so the outcome is judged by the state it
// leaves. The user's own switch-off gets a sentence saying where to undo it; the other two
// disabled states share a general one.
TEST_F(ConSistema, pedir_la_tarea_segun_el_estado_que_deja) {
    arranque->empaquetado = true;
    struct Caso {
        EstadoTarea tras_pedir;
        const char* error;  // nullptr: success
    } casos[] = {
        {EstadoTarea::activada, nullptr},
        {EstadoTarea::activada_por_politica, nullptr},
        {EstadoTarea::desactivada_por_usuario,
         "Windows lo tiene desactivado: actívalo en Administrador de tareas → Inicio"},
        {EstadoTarea::desactivada, "Windows no deja que Kestrun arranque solo en este PC"},
        {EstadoTarea::desactivada_por_politica, "Windows no deja que Kestrun arranque solo en este PC"},
    };
    for (auto c : casos) {
        // Set back in each round because a task that is already enabled is not requested again,
        // and the state planned in `tras_pedir` would then never come into play.
        arranque->tarea = EstadoTarea::desactivada;
        arranque->tras_pedir = c.tras_pedir;
        auto r = configuracion::poner_con_windows(*ajustes, false, true);
        if (c.error) {
            ASSERT_FALSE(r) << static_cast<int>(c.tras_pedir);
            EXPECT_EQ(r.mensaje(), c.error);
        } else {
            EXPECT_TRUE(r) << static_cast<int>(c.tras_pedir);
        }
        // The tray value is kept whether the start-up request succeeded or was refused; the two
        // halves of the call are not undone together.
        EXPECT_FALSE(configuracion::leer_general(*ajustes).bandeja);
    }
    // A refused request: what is reported afterwards is the state the system keeps.
    EXPECT_FALSE(configuracion::estado_general(*ajustes).con_windows);
}

TEST_F(ConSistema, tarea_ya_activada_no_se_vuelve_a_pedir_y_los_fallos_dan_su_texto) {
    arranque->empaquetado = true;
    arranque->tarea = EstadoTarea::activada;
    EXPECT_TRUE(configuracion::poner_con_windows(*ajustes, true, true));
    // The recorded calls show the decision: the state is asked first, and since it is already the
    // wanted one no request follows. Requesting again would add a second name to the list.
    EXPECT_EQ(arranque->llamadas, std::vector<std::string>{"estado_tarea"});

    arranque->llamadas.clear();
    EXPECT_TRUE(configuracion::poner_con_windows(*ajustes, true, false));
    EXPECT_EQ(arranque->llamadas, (std::vector<std::string>{"estado_tarea", "desactivar_tarea"}));

    // A system error is answered with the system's own text.
    arranque->fallo_tarea = "Acceso denegado.";
    auto r = configuracion::poner_con_windows(*ajustes, true, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Acceso denegado.");

    // A call that faults leaves no result: "error".
    arranque->fallo_tarea.reset();
    // The failure text is cleared first, so "error" cannot be a leftover of "Acceso denegado."; it
    // is the fallback when the call gives no text of its own.
    arranque->lanzar_excepcion = true;
    r = configuracion::poner_con_windows(*ajustes, true, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "error");
}

// Without a package the entry is asked about first and touched only when it differs from what is
// wanted. When the question fails, switching on is still tried, while switching off stops at the
// question and counts as success.
TEST_F(ConSistema, entrada_sin_paquete) {
    struct Caso {
        const char* nombre;
        std::optional<bool> activa;  // nothing: the question fails
        bool pedido;
        std::vector<std::string> llamadas;
    } casos[] = {
        {"ya activa", true, true, {"consultar"}},
        {"activar", false, true, {"consultar", "activar"}},
        {"desactivar", true, false, {"consultar", "desactivar"}},
        {"ya desactivada", false, false, {"consultar"}},
        {"no se sabe, desactivar", std::nullopt, false, {"consultar"}},
        {"no se sabe, activar", std::nullopt, true, {"consultar", "activar"}},
    };
    for (const auto& c : casos) {
        arranque->llamadas.clear();
        arranque->activa = c.activa.value_or(false);
        // An empty `activa` becomes a failing question; the false that value_or() put in the line
        // before is then just a filler.
        arranque->fallo_consulta = c.activa ? std::nullopt : std::optional<std::string>("sin respuesta");
        EXPECT_TRUE(configuracion::poner_con_windows(*ajustes, true, c.pedido)) << c.nombre;
        EXPECT_EQ(arranque->llamadas, c.llamadas) << c.nombre;
    }
    // The question has to work and answer "not active" again, otherwise the call might not get as
    // far as the failing activation.
    arranque->fallo_consulta.reset();
    arranque->activa = false;
    arranque->fallo_activar = "No he podido crear la entrada de inicio";
    auto r = configuracion::poner_con_windows(*ajustes, true, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No he podido crear la entrada de inicio");
}

// The settings file is saved before the start-up entry is touched. With the rename failing, the
// call ends there: no start-up call is recorded, yet the new tray value holds in memory.
TEST_F(ConSistema, sin_poder_guardar_no_se_toca_el_registro) {
    nucleo::reloj::RelojFalso reloj;
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::io_error); });
    auto r = configuracion::poner_con_windows(*ajustes, false, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar «general.json»: el disco dio un error al escribir.");
    EXPECT_TRUE(arranque->llamadas.empty());
    EXPECT_FALSE(configuracion::leer_general(*ajustes).bandeja);
}

// ---- the XDG entry ----

class EntradaXdg : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal tmp;
    // The same folder the tests hand to arranque_xdg(), plus the file name the entry is expected
    // to have.
    fs::path archivo() const { return tmp.ruta() / "autostart" / "com.vornelle.kestrun.desktop"; }
};

TEST_F(EntradaXdg, activar_consultar_y_desactivar) {
    auto a = plataforma::arranque_xdg(tmp.ruta() / "autostart", fs::path("/opt/kestrun/kestrun"));
    EXPECT_FALSE(a->empaquetada());
    // The answer has two layers: the result says whether the question could be answered, and the
    // dereferenced value says whether the entry is on. Testing the result alone would pass for an
    // entry that is off.
    ASSERT_TRUE(a->entrada_activa());
    EXPECT_FALSE(*a->entrada_activa());

    ASSERT_TRUE(a->activar_entrada());
    auto texto = apoyo::leer(archivo());
    EXPECT_NE(texto.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(texto.find("\nType=Application\n"), std::string::npos);
    // The newline at the front proves that Exec starts a line of its own, and the one at the end
    // that nothing follows the argument.
    EXPECT_NE(texto.find("\nExec=\"/opt/kestrun/kestrun\" --minimizado\n"), std::string::npos) << texto;
    EXPECT_TRUE(*a->entrada_activa());

    ASSERT_TRUE(a->desactivar_entrada());
    EXPECT_FALSE(fs::exists(archivo()));
    EXPECT_FALSE(*a->entrada_activa());
    // Switching off what is already off is not an error.
    EXPECT_TRUE(a->desactivar_entrada());
    EXPECT_FALSE(a->estado_tarea());
}

TEST_F(EntradaXdg, una_entrada_oculta_o_apagada_por_el_escritorio_no_cuenta) {
    auto a = plataforma::arranque_xdg(tmp.ruta() / "autostart", fs::path("/bin/k"));
    // The file exists and has an Exec line in both rounds, so its presence alone must not count as
    // active. The answer is a successful false, not an error.
    for (const char* linea : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        apoyo::escribir(archivo(), std::string("[Desktop Entry]\nExec=k\n") + linea + "\n");
        auto r = a->entrada_activa();
        ASSERT_TRUE(r) << linea;
        EXPECT_FALSE(*r) << linea;
    }
}

TEST_F(EntradaXdg, la_carpeta_por_defecto_es_la_de_configuracion) {
    ::setenv("APPDATA", tmp.ruta().c_str(), 1);
    // With no folder given, the entry goes to `autostart` below the configuration folder, which
    // this test points at its temporary one through the environment.
    auto a = plataforma::arranque_xdg(std::nullopt, fs::path("/bin/k"));
    ASSERT_TRUE(a->activar_entrada());
    EXPECT_TRUE(fs::exists(archivo()));
    ::unsetenv("APPDATA");
}

// The path is quoted for Exec and then escaped again as a value of the entry. One backslash shows
// both passes: quoting makes it two, the entry's escaping makes it four. A percent sign is doubled
// because Exec would read %u as a field code. Newlines and tabs are refused, since a newline would
// start another key.
TEST(LineaExec, la_ruta_no_puede_anadir_argumentos_ni_lineas) {
    struct Caso {
        const char* ruta;
        const char* linea;  // nullptr: refused
    } casos[] = {
        {"/opt/k/kestrun", R"("/opt/k/kestrun" --minimizado)"},
        {"/home/a b/k", R"("/home/a b/k" --minimizado)"},
        // Inside quotes: \" \` \$ \\, then the entry's own escaping doubles each backslash.
        {"/x/\"q", R"("/x/\\"q" --minimizado)"},
        {"/x/$HOME", R"("/x/\\$HOME" --minimizado)"},
        {"/x/`id`", R"("/x/\\`id\\`" --minimizado)"},
        {"/x/a\\b", R"("/x/a\\\\b" --minimizado)"},
        {"/x/100%u", R"("/x/100%%u" --minimizado)"},
        {"/x/a\nExec=evil", nullptr},
        {"/x/a\tb", nullptr},
    };
    for (const auto& c : casos) {
        auto r = plataforma::linea_exec(c.ruta);
        if (!c.linea) {
            EXPECT_FALSE(r) << c.ruta;
        } else {
            ASSERT_TRUE(r) << c.ruta;
            EXPECT_EQ(*r, c.linea) << c.ruta;
        }
    }
}

}  // namespace
}  // namespace prueba_configuracion
