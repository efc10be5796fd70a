/*
 * Exercises the sensor service from four sides: the requests it parses, the watts it works out
 * from two counter samples, the readings it takes from a sys tree, and its installer. Readings run
 * against temporary folders filled with the relative paths of the real /sys, so their results
 * depend on the files written and not on the machine. The reader kept between readings is compared
 * with a one-off read of the same tree. The installer runs in a forked child and is judged by its
 * exit status and the files it leaves; those tests need root and are skipped without it.
 */
#include "plataforma/servicio_sensores.hpp"
#include "plataforma/sensores_sistema.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>
#include <sys/mount.h>
#include <sched.h>

#include <optional>

#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;
namespace ss = plataforma::servicio_sensores;
using ss::Verbo;

// The text has to match a request exactly: a trailing space, another case or an embedded NUL makes
// it unknown, while "red " with nothing after it is a valid request with an empty list.
TEST(ServicioSensores, peticiones_que_entiende) {
    struct Caso {
        std::string texto;
        Verbo verbo;
        // The defaults let a row name only the fields it cares about, and they are compared too: a
        // refused list such as "red 10,,20" must leave no identifiers behind.
        std::vector<std::uint32_t> procesos = {};
        std::uint8_t porcentaje = 0;
    };
    // The rows sit on the limits. "red" takes 16 identifiers and refuses 17, and "escrituras
    // empezar" refuses nine. 4294967295 is the largest 32-bit value, and one more is refused, not
    // wrapped to 0. Fan percentages are clamped instead of refused: 10 becomes 50 and 250 becomes
    // 100. The NUL row passes its length, 5, because a plain literal would stop at the NUL and
    // equal "leer".
    const Caso casos[] = {
        {"leer", Verbo::leer},
        {"leer ", Verbo::desconocido},
        {"LEER", Verbo::desconocido},
        {"", Verbo::desconocido},
        {"red ", Verbo::red},
        {"red", Verbo::desconocido},
        {"red 10,20,4294967295", Verbo::red, {10, 20, 4294967295u}},
        {"red 4294967296", Verbo::desconocido},
        {"red 1,2,3,4,5", Verbo::red, {5}},  // the kernel's own identifiers are left out
        {"red 10,,20", Verbo::desconocido},
        {"red 10,", Verbo::desconocido},
        {"red 10, 20", Verbo::desconocido},
        {"red -1", Verbo::desconocido},
        {"red 10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25", Verbo::red,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"red 10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26", Verbo::desconocido},
        {"escrituras empezar 100,200", Verbo::escrituras_empezar, {100, 200}},
        {"escrituras empezar ", Verbo::desconocido},
        {"escrituras empezar 1,2,3,4,5,6,7,8,9", Verbo::desconocido},
        {"escrituras terminar", Verbo::escrituras_terminar},
        {"escrituras borrar", Verbo::escrituras_otra},
        {"escrituras ", Verbo::escrituras_otra},
        {"ventiladores poner 75", Verbo::ventiladores_poner, {}, 75},
        {"ventiladores poner 10", Verbo::ventiladores_poner, {}, 50},
        {"ventiladores poner 250", Verbo::ventiladores_poner, {}, 100},
        {"ventiladores poner 4294967295", Verbo::ventiladores_poner, {}, 100},
        {"ventiladores poner", Verbo::desconocido},
        {"ventiladores poner x", Verbo::desconocido},
        {"ventiladores seguir", Verbo::ventiladores_seguir},
        {"ventiladores volver", Verbo::ventiladores_volver},
        {"leer" + std::string(253, ' '), Verbo::desconocido},
        {"red " + std::string(250, '9'), Verbo::desconocido},
        {std::string("leer\0", 5), Verbo::desconocido},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto p = ss::interpretar(c.texto);
        EXPECT_EQ(p.verbo, c.verbo);
        // The fields are compared only under the right verb, so a wrong verb gives one failure and
        // not three.
        if (p.verbo == c.verbo) {
            EXPECT_EQ(p.procesos, c.procesos);
            EXPECT_EQ(p.porcentaje, c.porcentaje);
        }
    }
}

TEST(ServicioSensores, vatios_de_dos_muestras_del_contador) {
    using namespace std::chrono_literals;
    // A default time_point is the clock's epoch; the added hour keeps the first sample away from
    // zero.
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    struct Caso {
        const char* que;
        // The counter is in microjoules, and rango is the value at which it wraps, 0 when there is
        // none to go by.
        std::uint64_t antes, despues, rango;
        std::chrono::microseconds entre;
        std::optional<float> vatios;
    };
    // Steady: 5,000,000 µJ in 100 ms is 5 J / 0.1 s = 50 W. Wrapped: 1,000,000 up to the range
    // plus 2,000,000 after it is 3 J in 1 s, 3 W. A counter that went back with no range, or two
    // samples at one instant, gives no figure, since the difference or the division would mean
    // nothing.
    const Caso casos[] = {
        {"steady", 1'000'000, 6'000'000, 0, 100ms, 50.0f},
        {"wrapped", 262'000'000'000 - 1'000'000, 2'000'000, 262'000'000'000, 1s, 3.0f},
        {"went back without a range", 5'000'000, 1'000'000, 0, 1s, std::nullopt},
        {"no time between", 1, 2, 0, 0us, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto v = ss::vatios_entre({c.antes, c.rango, t0}, {c.despues, c.rango, t0 + c.entre});
        // Presence is asserted first, so when v holds a value the expected one does too and can be
        // dereferenced below.
        ASSERT_EQ(v.has_value(), c.vatios.has_value());
        if (v) EXPECT_FLOAT_EQ(*v, *c.vatios);
    }
}

// One tree per machine: the files its drivers publish.
using Arbol = std::vector<std::pair<std::string, std::string>>;

// Writes the files under a temporary folder, reads it as if it were the root of the machine and
// returns the service's JSON. The folder lives until the return expression is evaluated, so the
// files are there while they are read.
Json leer_arbol(const Arbol& arbol) {
    apoyo::CarpetaTemporal t;
    for (const auto& [ruta, texto] : arbol) apoyo::escribir(t / ruta, texto);
    return ss::datos(plataforma::sensores_sistema::leer(t.ruta()), std::nullopt);
}

TEST(ServicioSensores, lectura_de_arboles_de_sys) {
    {
        SCOPED_TRACE("AMD: the control temperature leads, a board without writable fans");
        // Temperatures are in thousandths of a degree. Tctl is temp2 and comes after Tccd1, yet it
        // has to be the main figure: 52125 gives 52.125. The it8688 chip has a fan speed but no
        // pwm file, which is why control is expected to be false.
        Json d = leer_arbol({
            {"sys/class/hwmon/hwmon0/name", "nvme\n"},
            {"sys/class/hwmon/hwmon0/temp1_input", "35850\n"},
            {"sys/class/hwmon/hwmon3/name", "k10temp\n"},
            {"sys/class/hwmon/hwmon3/temp1_input", "48000\n"},
            {"sys/class/hwmon/hwmon3/temp1_label", "Tccd1\n"},
            {"sys/class/hwmon/hwmon3/temp2_input", "52125\n"},
            {"sys/class/hwmon/hwmon3/temp2_label", "Tctl\n"},
            {"sys/class/hwmon/hwmon10/name", "it8688\n"},
            {"sys/class/hwmon/hwmon10/fan1_input", "1200\n"},
            {"sys/class/hwmon/hwmon2/name", "jc42\n"},
            {"sys/class/hwmon/hwmon2/temp1_input", "30000\n"},
        });
        EXPECT_EQ(d["pawnio"], true);
        EXPECT_EQ(d["cpu"]["marca"], "AMD");
        // 52.125 is exact in binary, so comparing floats for equality is sound here.
        EXPECT_EQ(d["cpu"]["temp"].get<float>(), 52.125f);
        EXPECT_EQ(d["cpu"]["temps"].size(), 1u);
        EXPECT_EQ(d["placa"]["chip"], "it8688");
        EXPECT_EQ(d["placa"]["control"], false);
        // Only the jc42 reading counts as memory: the nvme temperature must not turn up in this
        // list.
        EXPECT_EQ(nucleo::json::escribir(d["ram_temps"]), "[30.0]");
        // hwmon10 comes after hwmon3: numeric order, not the folder names' order.
        EXPECT_EQ(nucleo::json::escribir(d["diagnostico"]["controladores"]), R"(["nvme","jc42","k10temp","it8688"])");
    }
    {
        SCOPED_TRACE("no processor driver: the package's thermal zone, no sensor answer");
        // The acpitz zone comes first with 27.8, so taking the first zone found would fail; the
        // zone is picked by its type.
        Json d = leer_arbol({
            {"sys/class/thermal/thermal_zone0/type", "acpitz\n"},
            {"sys/class/thermal/thermal_zone0/temp", "27800\n"},
            {"sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n"},
            {"sys/class/thermal/thermal_zone1/temp", "44000\n"},
        });
        EXPECT_EQ(d["pawnio"], false);
        EXPECT_EQ(d["cpu"]["temp"].get<float>(), 44.0f);
        EXPECT_TRUE(d["placa"].is_null());
    }
    {
        SCOPED_TRACE("an empty machine");
        Json d = leer_arbol({});
        // Comparing the whole text also fixes the order of the keys and what absence looks like:
        // null for the processor and the board, an empty list for the memory.
        EXPECT_EQ(nucleo::json::escribir(d),
                  R"({"version":17,"pawnio":false,"bloqueado":null,"cpu":null,"ram_temps":[],"placa":null,)"
                  R"("diagnostico":{"controladores":[],"rapl":false}})");
    }
    {
        SCOPED_TRACE("unreadable values are left out, not zero");
        // temp1 does not parse, so temp2 supplies the processor's figure. The core whose frequency
        // file is blank keeps its entry, with a null in it.
        Json d = leer_arbol({
            {"sys/class/hwmon/hwmon0/name", "coretemp\n"},
            {"sys/class/hwmon/hwmon0/temp1_input", "n/a\n"},
            {"sys/class/hwmon/hwmon0/temp2_input", "40000\n"},
            {"sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "\n"},
        });
        EXPECT_EQ(d["cpu"]["temp"].get<float>(), 40.0f);
        EXPECT_EQ(nucleo::json::escribir(d["cpu"]["nucleos"]), R"([{"mhz":null}])");
    }
}

// The reader the service keeps between readings lists the tree once; these are the changes a
// running machine makes under it.
TEST(LectorSensores, sigue_al_arbol_entre_lecturas) {
    namespace se = plataforma::sensores_sistema;
    apoyo::CarpetaTemporal t;
    const fs::path h = t / "sys/class/hwmon";
    apoyo::escribir(h / "hwmon0/name", "coretemp\n");
    apoyo::escribir(h / "hwmon0/temp1_input", "50000\n");
    apoyo::escribir(h / "hwmon0/temp1_label", "Package id 0\n");
    apoyo::escribir(h / "hwmon1/name", "nct6798\n");
    apoyo::escribir(h / "hwmon1/fan1_input", "900\n");
    // cpufreq reports kHz: 3000000 is read as 3000 MHz.
    apoyo::escribir(t / "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "3000000\n");
    // A processor without cpufreq (a virtual machine's) reads as unknown every time.
    fs::create_directories(t / "sys/devices/system/cpu/cpu1");
    apoyo::escribir(t / "sys/class/powercap/intel-rapl:0/energy_uj", "100\n");
    apoyo::escribir(t / "sys/class/powercap/intel-rapl:0/constraint_0_name", "long_term\n");
    apoyo::escribir(t / "sys/class/powercap/intel-rapl:0/constraint_0_power_limit_uw", "65000000\n");

    // ASSERT leaves only this lambda, not the test that calls it. The sizes have to be asserted
    // before the loops, or indexing could run past the shorter list. Fans are compared by number
    // alone, not by speed.
    auto mismo = [](const se::Lectura& a, const se::Lectura& b) {
        ASSERT_EQ(a.chips.size(), b.chips.size());
        for (std::size_t i = 0; i < a.chips.size(); ++i) {
            EXPECT_EQ(a.chips[i].controlador, b.chips[i].controlador);
            ASSERT_EQ(a.chips[i].temps.size(), b.chips[i].temps.size());
            for (std::size_t k = 0; k < a.chips[i].temps.size(); ++k) {
                EXPECT_EQ(a.chips[i].temps[k].nombre, b.chips[i].temps[k].nombre);
                EXPECT_EQ(a.chips[i].temps[k].valor, b.chips[i].temps[k].valor);
            }
            EXPECT_EQ(a.chips[i].ventiladores.size(), b.chips[i].ventiladores.size());
        }
        EXPECT_EQ(a.mhz, b.mhz);
        ASSERT_EQ(a.rapl.has_value(), b.rapl.has_value());
        if (a.rapl) {
            EXPECT_EQ(a.rapl->energia_uj, b.rapl->energia_uj);
            EXPECT_EQ(a.rapl->pl1, b.rapl->pl1);
        }
    };

    // One reader serves the whole test, so its count of readings since the last listing carries
    // over from one block to the next.
    se::Lector lector(t.ruta());
    auto primera = lector.leer();
    mismo(primera, se::leer(t.ruta()));
    ASSERT_EQ(primera.mhz.size(), 2u);
    EXPECT_EQ(primera.mhz[0], 3000u);
    EXPECT_EQ(primera.mhz[1], std::nullopt);
    EXPECT_EQ(primera.chips[0].temps[0].nombre, "Package id 0");

    {
        SCOPED_TRACE("values are read anew each time");
        // No file is added or removed here, only contents change, so the new values must show at
        // once without a new listing.
        apoyo::escribir(h / "hwmon0/temp1_input", "71500\n");
        apoyo::escribir(t / "sys/class/powercap/intel-rapl:0/energy_uj", "5000\n");
        auto l = lector.leer();
        EXPECT_EQ(l.chips[0].temps[0].valor, 71.5f);
        EXPECT_EQ(l.rapl->energia_uj, 5000u);
        mismo(l, se::leer(t.ruta()));
    }
    {
        SCOPED_TRACE("a driver loaded later is found within the listing period, and not relisted on every reading");
        apoyo::escribir(h / "hwmon2/name", "spd5118\n");
        apoyo::escribir(h / "hwmon2/temp1_input", "41000\n");
        // This is the reader's third reading. Two chips prove it still works from its old list; a
        // relisting on this very reading would find three and fail the line.
        EXPECT_EQ(lector.leer().chips.size(), 2u);
        bool visto = false;
        // At most kLecturasPorPlano further readings are allowed, and the loop stops at the first
        // that shows the third chip.
        for (unsigned i = 0; i < se::kLecturasPorPlano && !visto; ++i) visto = lector.leer().chips.size() == 3;
        EXPECT_TRUE(visto);
    }
    {
        SCOPED_TRACE("a chip that goes away is gone within the listing period");
        fs::remove_all(h / "hwmon1");
        std::size_t chips = 3;
        // chips starts at the old count so that the loop is entered, and it ends as soon as a
        // reading shows two.
        for (unsigned i = 0; i <= se::kLecturasPorPlano && chips != 2; ++i) chips = lector.leer().chips.size();
        EXPECT_EQ(chips, 2u);
        auto despues = lector.leer();
        ASSERT_EQ(despues.chips.size(), 2u);
        // With hwmon1 gone, the chip of hwmon2 moves up to index 1.
        EXPECT_EQ(despues.chips[1].controlador, "spd5118");
        mismo(despues, se::leer(t.ruta()));
    }
}

// The installer writes into the system's own folders only, so it runs here in a child with a
// mount namespace of its own whose /etc/systemd and /etc/polkit-1 are this test's folders: the
// machine's are never touched.
int instalar_aislado(const fs::path& systemd, const fs::path& polkit, std::vector<std::string> args) {
    // The result is the child's exit status, 100 when its mounts could not be set up, or -1 when
    // the fork or the wait failed or the child did not exit normally.
    const pid_t hijo = ::fork();
    if (hijo < 0) return -1;
    // The child leaves through _exit on both paths, so it never returns into the test run it was
    // copied from, nor runs the exit handlers and static destructors copied with it.
    if (hijo == 0) {
        // The order matters: first a namespace of its own, then every mount made private so that
        // nothing done here propagates back to the machine, and only then the two bind mounts.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(systemd.c_str(), "/etc/systemd", nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(polkit.c_str(), "/etc/polkit-1", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(100);
        // The pointers refer to the strings in args, which is taken by value and outlives the
        // call.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::_exit(ss::principal(static_cast<int>(argv.size()), argv.data()));
    }
    int estado = 0;
    if (::waitpid(hijo, &estado, 0) != hijo || !WIFEXITED(estado)) return -1;
    return WEXITSTATUS(estado);
}

TEST(ServicioSensores, el_instalador_escribe_unidad_y_regla_en_las_carpetas_del_sistema) {
    // Both system folders must exist because a bind mount needs a target to cover.
    if (::geteuid() != 0 || !fs::is_directory("/etc/systemd") || !fs::is_directory("/etc/polkit-1"))
        GTEST_SKIP() << "needs root and the system's systemd and polkit folders to stand in for";
    apoyo::CarpetaTemporal t;
    const fs::path systemd = t.ruta() / "systemd", polkit = t.ruta() / "polkit-1";
    fs::create_directories(systemd);
    fs::create_directories(polkit);
    const int r = instalar_aislado(systemd, polkit, {"vornelle-sensores", "--instalar"});
    // 100 comes from the child's own setup, before the installer ran, so it says nothing about the
    // installer and the test is skipped.
    if (r == 100) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(r, 0);
    // What the child writes under /etc/systemd and /etc/polkit-1 lands in these bound folders, so
    // the files are looked for here.
    const fs::path unidad_en = systemd / "system/vornelle-sensores.service";
    const fs::path regla_en = polkit / "rules.d/50-vornelle-sensores.rules";
    const std::string unidad = apoyo::leer(unidad_en);
    // The closing newline in the search text requires the socket path to be the end of its line.
    EXPECT_NE(unidad.find(" --servicio --socket /run/vornelle-kestrun/sensores.sock\n"), std::string::npos) << unidad;
    EXPECT_NE(unidad.find("RuntimeDirectory=vornelle-kestrun\n"), std::string::npos) << unidad;
    const std::string regla = apoyo::leer(regla_en);
    EXPECT_NE(regla.find("\"vornelle-sensores.service\""), std::string::npos) << regla;
    EXPECT_NE(regla.find("subject.local && subject.active"), std::string::npos) << regla;
    // Exactly 0644: the mask keeps the nine permission bits, so an extra one fails as much as a
    // missing one.
    EXPECT_EQ(fs::status(unidad_en).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// Debian 12 gives polkit's rules folder to polkit's own account, mode 0700: the rule goes in,
// and the folder keeps its owner and mode. A folder another user could change stops the install,
// and the unit written before it is taken back.
TEST(ServicioSensores, el_instalador_acepta_la_carpeta_de_reglas_de_polkit_de_debian) {
    if (::geteuid() != 0 || !fs::is_directory("/etc/systemd") || !fs::is_directory("/etc/polkit-1"))
        GTEST_SKIP() << "needs root and the system's systemd and polkit folders to stand in for";
    // When the account exists, polkitd points to p, whose strings lie in bufer, so both must last
    // as long as it is used. Without the account it stays null.
    passwd p{};
    passwd* polkitd = nullptr;
    char bufer[4096];
    ::getpwnam_r("polkitd", &p, bufer, sizeof bufer, &polkitd);
    struct Caso {
        const char* que;
        std::optional<uid_t> dueno;  // none: polkit's account, skipped where the system has none
        mode_t modo;
        bool instala;
    };
    const Caso casos[] = {
        {"Debian's own layout", std::nullopt, 0700, true},
        {"root's", 0, 0755, true},
        {"an ordinary user's", 4242, 0700, false},
        {"writable by everyone", 0, 0777, false},
        {"polkit's but writable by its group", std::nullopt, 0770, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        if (!c.dueno && !polkitd) continue;
        // The argument of value_or is evaluated even when the row names an owner, so it has to
        // check for a null polkitd itself.
        const uid_t dueno = c.dueno.value_or(polkitd ? polkitd->pw_uid : 0);
        apoyo::CarpetaTemporal t;
        const fs::path systemd = t.ruta() / "systemd", polkit = t.ruta() / "polkit-1", reglas = polkit / "rules.d";
        fs::create_directories(systemd);
        fs::create_directories(reglas);
        ASSERT_EQ(::chown(reglas.c_str(), dueno, 0), 0);
        // The mode is set explicitly because the one given at creation is cut by the umask, and
        // 0777 would not survive it.
        ASSERT_EQ(::chmod(reglas.c_str(), c.modo), 0);
        const int r = instalar_aislado(systemd, polkit, {"vornelle-sensores", "--instalar"});
        if (r == 100) GTEST_SKIP() << "no mount namespace here";
        const fs::path regla = reglas / "50-vornelle-sensores.rules";
        const fs::path unidad = systemd / "system/vornelle-sensores.service";
        struct stat st {};
        ASSERT_EQ(::stat(reglas.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, dueno) << "the folder keeps its owner";
        // The 07777 mask takes in the set-id and sticky bits as well.
        EXPECT_EQ(st.st_mode & 07777, c.modo) << "and its mode";
        if (c.instala) {
            EXPECT_EQ(r, 0);
            EXPECT_NE(apoyo::leer(regla).find("\"vornelle-sensores.service\""), std::string::npos);
            // st is used again, now for the rule itself: it belongs to root even inside a folder
            // owned by polkit's account.
            ASSERT_EQ(::stat(regla.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            EXPECT_TRUE(fs::exists(unidad));
        } else {
            // Status 5 tells this refusal apart from success and from the 100 of a failed setup.
            EXPECT_EQ(r, 5);
            EXPECT_FALSE(fs::exists(regla));
            EXPECT_FALSE(fs::exists(unidad)) << "a unit nobody may start is no install";
        }
    }
}

// The call runs in this process, with no namespace around it, so the option has to be refused
// before anything is written. The test checks only that the status is not zero.
TEST(ServicioSensores, una_opcion_desconocida_no_instala_nada) {
    const char* mal[] = {"vornelle-sensores", "--otra"};
    EXPECT_NE(ss::principal(2, const_cast<char**>(mal)), 0);
}

}  // namespace
