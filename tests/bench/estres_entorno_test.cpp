/*
 * Checks what is measured around a stress run: usable processors, the load of other programs,
 * power saving and the report that joins them. Readers are pointed at a temporary tree or a mock
 * bus, or replaced by fakes, and tick counts are chosen so that the percentages can be worked out
 * by hand. Load comes from the difference between two samples, fed both through files and as
 * ready-made values. Facilities are installed for the whole process, so the tests that install one
 * also take it out with nullptr.
 */
#include "bench/estres_entorno.hpp"

#include <gtest/gtest.h>

#include "apoyo/dbusmock.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estres_limites.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/prueba/equipo_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/uso_procesador.hpp"

// A named namespace: the area's tests are compiled together.
namespace prueba_estres_entorno {

namespace fs = std::filesystem;
using namespace bench::estres;
using plataforma::MuestraUso;
using plataforma::TiempoProceso;

// A /proc/<pid>/stat line with `ticks` split between user and kernel time.
std::string linea_stat(std::uint32_t pid, const std::string& nombre, std::uint64_t ticks, std::uint32_t banderas = 0) {
    // The flags are the ninth field and the user and kernel ticks the fourteenth and fifteenth.
    // The kernel part is the remainder, so an odd count keeps its total: 19 becomes 9 and 10.
    return std::to_string(pid) + " (" + nombre + ") S 1 1 1 0 -1 " + std::to_string(banderas) + " 0 0 0 0 " +
           std::to_string(ticks / 2) + " " + std::to_string(ticks - ticks / 2) + " 0 0 20 0 1 0 500 0 0\n";
}

// Its folder stands in for the root directory, and a test makes the second sample by writing the
// same paths again with higher counters.
class EntornoArbol : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal raiz;
    void archivo(const std::string& ruta, const std::string& texto) { apoyo::escribir(raiz / ruta, texto); }
    // The machine's line: busy and idle ticks (idle split into idle and iowait).
    void maquina(std::uint64_t ocupado, std::uint64_t libre) {
        // With 7000 free ticks the line says 5250 idle and 1750 iowait, so a reader that took
        // iowait for work would report 2750 busy instead of 1000. The cpu0 and intr lines must not
        // be added to the total.
        archivo("proc/stat", "cpu  " + std::to_string(ocupado) + " 0 0 " + std::to_string(libre - libre / 4) + " " +
                                 std::to_string(libre / 4) + " 0 0 0 0 0\ncpu0 1 2 3 4\nintr 5\n");
    }
};

TEST_F(EntornoArbol, dieciseis_procesadores_doce_permitidos) {
    for (int i = 0; i < 16; ++i) fs::create_directories(raiz / ("sys/devices/system/cpu/cpu" + std::to_string(i)));
    // These two names also start with cpu but have no number after it; counting them would give 18
    // processors.
    fs::create_directories(raiz / "sys/devices/system/cpu/cpufreq");
    fs::create_directories(raiz / "sys/devices/system/cpu/cpuidle");
    // The list holds 0 to 5 and 8 to 13, six and six, so 12 threads run and 4 of the 16 processors
    // are left out.
    archivo("proc/self/status", "Name:\tkestrun\nCpus_allowed:\t3f3f\nCpus_allowed_list:\t0-5,8-13\nVoluntary: 1\n");
    auto uso = plataforma::uso_procesador_linux(raiz.ruta());
    EXPECT_EQ(uso->procesadores(), 16u);
    ASSERT_EQ(uso->permitidos(), 12u);
    EXPECT_EQ(hilos_de(uso->procesadores(), uso->permitidos()), (std::pair<std::uint64_t, std::uint64_t>{12, 4}));

    // Threads are the smaller of the two counts and at least one. An absent or zero allowance
    // means no limit (8 and 0 give 8 threads, none removed), and an allowance above the processor
    // count removes nothing (4 and 6 give 4).
    struct Caso {
        std::uint32_t n;
        std::optional<std::uint32_t> permitidos;
        std::uint64_t hilos, quitados;
    } casos[] = {{16, 4, 4, 12}, {8, std::nullopt, 8, 0}, {0, std::nullopt, 1, 0}, {4, 6, 4, 0}, {8, 0, 8, 0}};
    for (const auto& c : casos)
        EXPECT_EQ(hilos_de(c.n, c.permitidos), (std::pair{c.hilos, c.quitados})) << c.n;

    // The same reader object is asked again, so the status file has to be read on each call, not
    // remembered from the first.
    archivo("proc/self/status", "Name:\tkestrun\nCpus_allowed_list:\t0-x\n");
    EXPECT_FALSE(uso->permitidos()) << "a list it cannot read is no answer";
}

TEST_F(EntornoArbol, dos_muestras_del_arbol) {
    maquina(1000, 7000);
    archivo("proc/10/stat", linea_stat(10, "juego.exe.exe", 100));
    archivo("proc/11/stat", linea_stat(11, "kworker/0:1", 50, 0x00200000));  // the kernel's own thread
    // The name itself contains a closing parenthesis and a space, so the fields can only be found
    // by looking for the last parenthesis in the line.
    archivo("proc/12/stat", linea_stat(12, "con ) raro", 10));
    archivo("proc/no_es_pid/stat", linea_stat(13, "x", 10));
    auto uso = plataforma::uso_procesador_linux(raiz.ruta());
    const MuestraUso antes = uso->muestra();
    EXPECT_EQ(antes.ocupado, 1000u);
    EXPECT_EQ(antes.total, 8000u);
    // Of the four folders, the kernel thread and the one whose name is not a number are dropped.
    ASSERT_EQ(antes.procesos.size(), 2u);

    maquina(1800, 7200);  // 800 of 1000 ticks busy
    archivo("proc/10/stat", linea_stat(10, "juego.exe.exe", 300));  // 200 of 1000: 20 % of the machine
    archivo("proc/12/stat", linea_stat(12, "con ) raro", 19));        // 0.9 %
    archivo("proc/14/stat", linea_stat(14, "nuevo", 900));            // not there at the start
    const MuestraUso despues = uso->muestra();
    // The last argument is the program's own pid; 99 matches no process, so nothing is taken off
    // the 800 busy ticks. Pid 12 gained 9 ticks, 0.9 %, too little to be listed, and pid 14 has no
    // earlier count to subtract.
    const auto [carga, procesos] = carga_entre(antes, despues, 8, 99);
    EXPECT_EQ(carga, 80.0f);
    ASSERT_EQ(procesos.size(), 1u);
    // Both .exe endings are removed, not just the last.
    EXPECT_EQ(procesos[0].first, "juego");
    EXPECT_EQ(procesos[0].second, 20.0f);
}

TiempoProceso proceso(std::uint32_t pid, const char* nombre, std::uint64_t ticks) { return {pid, nombre, ticks}; }

TEST(EntornoCarga, cinco_ocupados_dan_los_tres_mayores_sin_el_propio) {
    MuestraUso antes{0, 0,
                     {proceso(1, "a", 0), proceso(2, "b", 0), proceso(3, "c", 0), proceso(4, "d", 0), proceso(5, "e", 0),
                      proceso(6, "kestrun", 0), proceso(0, "idle", 0)}};
    // Of 500 busy ticks in 1000, the program's own 400 are taken off, leaving 10 %. The shares are
    // 2.0, 12.3, 5.0, 3.7 and 9.0 %, so a and d fall outside the top three, and pid 0 is idle
    // time, not a program.
    MuestraUso despues{500, 1000,
                       {proceso(1, "a", 20), proceso(2, "b", 123), proceso(3, "c", 50), proceso(4, "d", 37),
                        proceso(5, "e", 90), proceso(6, "kestrun", 400), proceso(0, "idle", 500)}};
    const auto [carga, procesos] = carga_entre(antes, despues, 16, 6);
    EXPECT_EQ(carga, 10.0f) << "the program's own 40 % is not outside load";
    EXPECT_EQ(procesos, (std::vector<std::pair<std::string, float>>{{"b", 12.3f}, {"e", 9.0f}, {"c", 5.0f}}));

    // A pid given to another program between the samples, or counters that went back, measure nothing.
    MuestraUso otra{600, 2000, {proceso(1, "otro", 500), proceso(2, "b", 100)}};
    // Ticks are unsigned, so 100 less 123 would wrap to a huge share. Pid 1 would show 480 ticks,
    // 48 %, if the pid were matched without its name.
    EXPECT_TRUE(carga_entre(despues, otra, 16, 6).second.empty());
    // Both totals are equal here, so a share would mean dividing by zero; the answer is zero load
    // and an empty list.
    EXPECT_EQ(carga_entre(despues, despues, 16, 6), (std::pair<float, std::vector<std::pair<std::string, float>>>{}))
        << "no time passed: nothing measured";
}

// What the program started (the graphics test's child and what that child started) is the
// program's own load, however busy: neither named among the other programs nor counted in the load.
TEST(EntornoCarga, los_hijos_del_programa_no_son_carga_de_fuera) {
    const auto con_padre = [](std::uint32_t pid, const char* nombre, std::uint64_t ticks, std::uint32_t padre) {
        return TiempoProceso{pid, nombre, ticks, padre};
    };
    MuestraUso antes{0, 0,
                     {con_padre(1, "systemd", 0, 0), con_padre(6, "kestrun", 0, 1), con_padre(7, "kestrun-gpu", 0, 6),
                      con_padre(8, "lavapipe", 0, 7), con_padre(9, "juego", 0, 1)}};
    MuestraUso despues{700, 1000,
                       {con_padre(1, "systemd", 0, 0), con_padre(6, "kestrun", 10, 1), con_padre(7, "kestrun-gpu", 450, 6),
                        con_padre(8, "lavapipe", 100, 7), con_padre(9, "juego", 140, 1)}};
    // Pid 8 is a child of 7, which is a child of 6, so parents must be followed all the way up.
    // 700 less 10, 450 and 100 leaves 140 ticks, 14 %; looking only at direct children would leave
    // 24 %.
    const auto [carga, procesos] = carga_entre(antes, despues, 4, 6);
    EXPECT_EQ(procesos, (std::vector<std::pair<std::string, float>>{{"juego", 14.0f}}));
    EXPECT_EQ(carga, 14.0f);
}

// The power-saving rules, the profile service first, on a private bus.
class EntornoAhorro : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::MockDbus perfiles{"power_profiles_daemon", "net.hadess.PowerProfiles"};
    apoyo::CarpetaTemporal raiz;

    void SetUp() override {
        ASSERT_TRUE(perfiles.listo());
        // The tree is empty, so only the mock service answers here, through the private bus
        // address.
        plataforma::fijar_uso_procesador(plataforma::uso_procesador_linux(raiz.ruta(), perfiles.direccion()));
    }
    // The reader holds the address of the mock bus, so it is taken out before the fixture's
    // members are destroyed.
    void TearDown() override { plataforma::fijar_uso_procesador(nullptr); }
    void perfil(const char* p) {
        // The property's value travels as a variant, the v of the signature, after the interface
        // and property names. A failed ASSERT here leaves only this helper, and the test goes on.
        ASSERT_TRUE(perfiles.ordenar("/net/hadess/PowerProfiles", "org.freedesktop.DBus.Properties", "Set",
                                     g_variant_new("(ssv)", "net.hadess.PowerProfiles", "ActiveProfile",
                                                   g_variant_new_string(p))));
    }
};

TEST_F(EntornoAhorro, perfil_y_luego_los_planes) {
    EXPECT_EQ(plataforma::uso_procesador()->perfil_energia(), "balanced");
    EXPECT_FALSE(ahorro_activo(false));
    perfil("power-saver");
    EXPECT_TRUE(ahorro_activo(false));
    // The argument tells whether the machine runs on battery; the saver profile counts either way.
    EXPECT_TRUE(ahorro_activo(true));

    // The profile must leave power-saver first, or its answer would hide what the registry plans
    // give.
    perfil("balanced");
    const char* clave = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes";
    m.registro(clave, "ActivePowerScheme", "381b4222-f694-41f0-9685-ff5bb260df2e");
    m.registro(clave, "ActiveOverlayDcPowerScheme", "961cc777-2547-4f9d-8174-7d86181b8a7a");
    EXPECT_TRUE(ahorro_activo(true)) << "the battery overlay on battery";
    EXPECT_FALSE(ahorro_activo(false)) << "the same overlay, set for battery only, on mains";
    m.registro(clave, "ActivePowerScheme", "a1841308-3541-4fab-bc81-f71556f20b4a");
    EXPECT_TRUE(ahorro_activo(false)) << "the power saver plan";
}

TEST(EntornoAhorroSinServicio, sin_servicio_ni_registro_no_hay_ahorro) {
    plataforma::prueba::Maquina m;
    // Neither the folder nor the bus exists: the profile comes back empty, and that reads as no
    // power saving, not as an error.
    plataforma::fijar_uso_procesador(plataforma::uso_procesador_linux("/nada", "unix:path=/nonexistent/bus"));
    EXPECT_FALSE(plataforma::uso_procesador()->perfil_energia());
    EXPECT_FALSE(ahorro_activo(true));
    plataforma::fijar_uso_procesador(nullptr);
}

// Samples handed out in turn, as a machine whose processors work between the two looks.
class UsoFijo final : public plataforma::UsoProcesador {
public:
    std::vector<MuestraUso> muestras;
    std::size_t dadas = 0;
    // Counts every call, also past the end, where the last sample is repeated. With no samples the
    // index becomes 0 and at() throws.
    MuestraUso muestra() override { return muestras.at(std::min(dadas++, muestras.size() - 1)); }
    std::uint32_t procesadores() override { return 16; }
    std::optional<std::uint32_t> permitidos() override { return 12; }
    std::optional<std::string> perfil_energia() override { return std::nullopt; }
};

TEST(EntornoComprobar, todo_junto_sobre_el_reloj_falso) {
    plataforma::prueba::Maquina m;  // no sensor source, no sensor service
    nucleo::reloj::RelojFalso reloj;
    auto uso = std::make_shared<UsoFijo>();
    // 250 busy of 1000 ticks is the 25.0 % load, and 125 the game's 12.5 %.
    uso->muestras = {MuestraUso{0, 0, {proceso(7, "juego.exe", 0)}}, MuestraUso{250, 1000, {proceso(7, "juego.exe", 125)}}};
    plataforma::fijar_uso_procesador(uso);
    auto equipo = std::make_shared<plataforma::prueba::EquipoFalso>();
    // 5 times 2^29 bytes, which is 2.5 GiB, the ram_libre_gb expected below.
    equipo->libre = std::uint64_t{5} << 29;
    plataforma::fijar_equipo(equipo);

    gpu_extra::Memoria lecturas;
    const Entorno e = comprobar_entorno(true, lecturas);
    // The 1.5 s between the two samples are slept on the fake clock, so the test can check the
    // length without waiting for it.
    EXPECT_EQ(reloj->dormido(), std::chrono::milliseconds(1500));
    EXPECT_EQ(uso->dadas, 2u);
    EXPECT_EQ(nucleo::json::escribir(escribir_entorno(e)),
              R"({"juego_abierto":true,"carga_pct":25.0,"procesos":[["juego",12.5]],"sin_enchufe":false,)"
              R"("ahorro":false,"ram_libre_gb":2.5,"sensores":[],"sin_temperatura":true,"hilos":12,"hilos_quitados":4})");
    EXPECT_TRUE(ahorro_proceso(true));

    // Only EXPECT checks stand above, so a failed one still reaches this removal.
    plataforma::fijar_uso_procesador(nullptr);
    plataforma::fijar_equipo(nullptr);
}

}  // namespace prueba_estres_entorno
