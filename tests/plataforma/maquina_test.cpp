/*
 * Checks that a fixture machine stands in for the real one behind the platform layer. Tests put
 * registry values, processes and drives into a `Maquina`, then read them back through the
 * process-wide `registro()`, `entorno()`, `procesos()` and `acciones()`, as production code would.
 * The `Maquina` has to be alive during those reads: its destructor puts the earlier instances and
 * HOME back and deletes the root folder. What the code under test did is read from the fixture
 * itself, for example the pids ended or the shell actions requested.
 */
#include "plataforma/prueba/maquina.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "nucleo/datos.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/rutas.hpp"

namespace {

using namespace plataforma;

// The fixture machine, read back only through the platform layer's process-wide interfaces.
TEST(Maquina, se_lee_por_las_interfaces_de_la_plataforma) {
    // Declared first because each process-wide call below has to reach the fixture.
    prueba::Maquina m;
    m.registro_json(R"({
        "HKEY_CURRENT_USER\\Software\\Valve\\Steam": {
            "SteamPath": "C:\\Program Files (x86)\\Steam",
            "ActiveUser": {"dword": 12345}
        },
        "HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam": {"InstallPath": "D:\\Steam"},
        "HKLM\\SOFTWARE\\Juego": {"Blob": {"binary": "00ff41"}, "Grande": {"qword": 5000000000}}
    })");
    m.registro("HKCR\\steam", "URL Protocol", "");
    m.proceso(1234, "game.exe", "C:\\Games\\game.exe");

    // Registry: every type, both views, through the process-wide instance.
    auto steam = registro()->abrir(Raiz::hkcu, "software\\VALVE\\steam");
    ASSERT_TRUE(steam);
    EXPECT_EQ(steam.texto("steampath"), "C:\\Program Files (x86)\\Steam");
    EXPECT_EQ(steam.numero("ActiveUser"), 12345u);
    // The value was stored under WOW6432Node, yet the 32-bit view finds it by the plain path. The
    // 64-bit view of that same path has no key, as the next check shows.
    EXPECT_EQ(registro()->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v32).texto("InstallPath"), "D:\\Steam");
    EXPECT_FALSE(registro()->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v64));
    auto juego = registro()->abrir(Raiz::hklm, "SOFTWARE\\Juego");
    // The literal is split so that "A" is not taken as another hex digit of \xff, and the length 3
    // keeps the leading zero byte.
    EXPECT_EQ(juego.binario("Blob"), std::string("\x00\xff" "A", 3));
    // 5000000000 does not fit in 32 bits, so this fails if a qword is cut to a dword.
    EXPECT_EQ(juego.numero("Grande"), 5000000000u);
    // The value was stored as an empty text: it still has to count as present.
    EXPECT_TRUE(registro()->abrir(Raiz::hkcr, "steam").valor("URL Protocol"));

    // Environment and known folders, under the root, and the data folder inside it.
    auto casa = entorno()->carpeta(Carpeta::perfil);
    ASSERT_TRUE(casa);
    EXPECT_EQ(*casa, m.raiz() / "C" / "Users" / "jugador");
    EXPECT_EQ(entorno()->variable("userprofile"), casa->string());
    EXPECT_EQ(entorno()->carpeta(Carpeta::documentos), *casa / "Documents");
    EXPECT_EQ(entorno()->carpeta(Carpeta::juegos_guardados), *casa / "Saved Games");
    EXPECT_EQ(std::getenv("HOME"), casa->string());
    auto datos = nucleo::carpeta_datos();
    ASSERT_TRUE(datos);
    // `rfind` from position 0 can only match at the start, so 0 means the data folder lies under
    // the fixture's root.
    EXPECT_EQ(datos->string().rfind(m.raiz().string(), 0), 0u) << *datos;

    // The drive table carries a registry value's Windows path to the fixture's folder.
    auto carpeta_steam = ruta_local(*steam.texto("SteamPath"));
    ASSERT_TRUE(carpeta_steam) << carpeta_steam.mensaje();
    EXPECT_EQ(*carpeta_steam, m.raiz() / "C" / "Program Files (x86)" / "Steam");
    EXPECT_EQ(ruta_windows(*carpeta_steam), "C:\\Program Files (x86)\\Steam");

    // Fake processes.
    auto lista = procesos()->listar();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].pid, 1234u);
    EXPECT_EQ(lista[0].nombre, "game.exe");
    EXPECT_EQ(lista[0].ruta, m.raiz() / "C" / "Games" / "game.exe");
    EXPECT_TRUE(procesos()->vivo(1234));
    // The fake ends the process without a real signal and notes the pid, which `terminaciones()`
    // returns below.
    ASSERT_TRUE(procesos()->terminar(1234, std::chrono::milliseconds(100)));
    EXPECT_FALSE(procesos()->vivo(1234));
    EXPECT_EQ(m.procesos().terminaciones(), std::vector<Pid>{1234});

    // Shell actions are recorded, nothing is opened.
    ASSERT_TRUE(acciones()->abrir("steam://rungameid/10"));
    ASSERT_TRUE(acciones()->a_la_papelera(*casa / "x.txt"));
    EXPECT_EQ(m.acciones().pedidas(), (std::vector<prueba::AccionPedida>{
                                          {"abrir", "steam://rungameid/10"},
                                          {"papelera", (*casa / "x.txt").string()}}));

    // The clock is the fake one.
    auto antes = nucleo::reloj::ahora();
    // Moving the fake clock makes the difference exactly three hours, with no tolerance for time
    // spent by the test.
    m.reloj().avanzar(std::chrono::hours(3));
    EXPECT_EQ(nucleo::reloj::ahora() - antes, std::chrono::hours(3));
}

TEST(Maquina, al_terminar_devuelve_todo_y_borra_la_raiz) {
    const char* home_antes = std::getenv("HOME");
    std::string home = home_antes ? home_antes : "";
    fs::path raiz;
    // These addresses outlive their objects on purpose: after the block they are only compared,
    // never followed.
    const Registro* fijo = nullptr;
    const Procesos* falsos = nullptr;
    {
        prueba::Maquina m;
        raiz = m.raiz();
        fijo = &m.registro();
        falsos = &m.procesos();
        m.registro("HKCU\\Software\\X", "v", "1");
        ASSERT_TRUE(fs::is_directory(raiz));
    }
    EXPECT_FALSE(fs::exists(raiz));
    // An unset HOME and an empty one both read as "" here, so the comparison also works where HOME
    // was not set.
    EXPECT_EQ(std::getenv("HOME") ? std::string(std::getenv("HOME")) : "", home);
    EXPECT_TRUE(entorno()->unidades().empty());
    EXPECT_NE(registro().get(), fijo);
    EXPECT_NE(procesos().get(), falsos);
}

TEST(Maquina, unidades_y_rutas_windows) {
    prueba::Maquina m;
    // Forward slashes and a lower-case drive letter name the same place as `D:\Juegos`.
    EXPECT_EQ(m.ruta("d:/Juegos"), m.unidad('D') / "Juegos");
    // E: has no folder until `agregar_unidad` makes one, and an unknown drive throws instead of
    // giving a made-up path.
    EXPECT_THROW(m.ruta("E:\\x"), std::invalid_argument);
    auto e = m.agregar_unidad('e');
    EXPECT_EQ(m.ruta("E:\\x"), e / "x");
    EXPECT_EQ(m.ruta("%LOCALAPPDATA%\\Juego"), m.carpeta(Carpeta::localappdata) / "Juego");
}

TEST(Maquina, registro_json_no_valido_se_rechaza) {
    prueba::Maquina m;
    // After C++ and JSON unescaping the key is `HKXX\a`, whose root is not a known hive.
    EXPECT_THROW(m.registro_json("{\"HKXX\\\\a\": {}}"), std::invalid_argument);
    // A bare JSON number is refused because it does not say its type; the accepted form is like
    // {"dword": 12345}.
    EXPECT_THROW(m.registro_json("{\"HKLM\\\\a\": {\"v\": 3}}"), std::invalid_argument);
    EXPECT_THROW(m.registro("HKXX\\a", "v", "x"), std::invalid_argument);
}

TEST(Maquina, procesos_falsos_iniciar_esperar_y_ajustes) {
    prueba::Maquina m;
    m.procesos().fijar_siguiente_pid(500);
    auto pid = procesos()->iniciar({"/opt/juego/bin/juego", {"--modo", "a b"}, std::nullopt, false, {}});
    ASSERT_TRUE(pid);
    EXPECT_EQ(*pid, 500u);
    auto lista = procesos()->listar();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].nombre, "juego");
    // Only the argument with a space gets quotes, so the joined line can still be split into the
    // same three parts.
    EXPECT_EQ(lista[0].linea, "/opt/juego/bin/juego --modo \"a b\"");

    // A zero wait just asks for the state: the fake process runs until `finalizar` gives it an
    // exit code.
    EXPECT_FALSE(procesos()->esperar(500, std::chrono::milliseconds(0)).termino);
    ASSERT_TRUE(procesos()->fijar_prioridad(500, Prioridad::alta));
    // Bits 2 and 3 are set, so the mask means processors 2 and 3. A mask of 0 is refused below.
    ASSERT_TRUE(procesos()->fijar_afinidad(500, 0b1100));
    EXPECT_EQ(m.procesos().prioridad(500), Prioridad::alta);
    EXPECT_EQ(m.procesos().afinidad(500), 0b1100u);
    EXPECT_FALSE(procesos()->fijar_afinidad(500, 0));

    m.procesos().finalizar(500, 3);
    auto e = procesos()->esperar(500, std::chrono::milliseconds(0));
    EXPECT_TRUE(e.termino);
    EXPECT_EQ(e.codigo, 3);
    EXPECT_FALSE(procesos()->fijar_prioridad(500, Prioridad::baja));

    // The message set here comes back unchanged from the next start.
    m.procesos().fallar_al_iniciar("No se encuentra el programa «x»");
    auto r = procesos()->iniciar({"x", {}, std::nullopt, false, {}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se encuentra el programa «x»");
}

}  // namespace
