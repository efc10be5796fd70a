/*
 * Checks the system report, a list of label and text pairs that informe_con builds from the
 * hardware profile, optional sensor data, optional monitoring readings, a battery flag and a
 * registry. Small builders make each source, and valor or etiquetas then look into the result for
 * one row or for the order. A value that is not known leaves its row out instead of showing an
 * empty one, so many checks expect nullopt. The last test goes through informe_sistema, which
 * gathers the sources itself.
 */
#include "bench/lab/informe.hpp"
#include "bench/lab/resultados.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "hw/hw.hpp"
#include "hw/imagen_hwinfo.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "nucleo/json.hpp"
#include "plataforma/registro.hpp"

namespace prueba_informe {

using namespace bench;
using namespace bench::lab;
using Pares = std::vector<ParTexto>;

// Builds a registry from JSON whose top keys are full key paths; a DWORD is written as {"dword":
// n} and a string as plain text. The text must parse, because the result is dereferenced.
std::shared_ptr<plataforma::Registro> registro(const char* texto) {
    auto r = plataforma::registro_de_texto(texto);
    EXPECT_TRUE(r) << r.mensaje();
    return *r;
}

// Returns the first pair with that label; nullopt means the row is not in the report, which
// differs from a row with empty text.
std::optional<std::string> valor(const Pares& p, std::string_view etiqueta) {
    for (const auto& [e, v] : p)
        if (e == etiqueta) return v;
    return std::nullopt;
}

std::vector<std::string> etiquetas(const Pares& p) {
    std::vector<std::string> r;
    for (const auto& par : p) r.push_back(par.first);
    return r;
}

// Runs the report with no registry values unless a test gives some. The simd text has its own row,
// "Instrucciones", so a report from an empty profile still starts with that one.
Pares informe(const hw::Hw& h, const FuentesInforme& f, const char* reg = "{}", std::string_view simd = "avx2") {
    Pares p;
    informe_con(h, simd, f, *registro(reg), p);
    return p;
}

// The two labels differ on purpose: readings have to be found by etiqueta_base, since the user can
// rename the other. Code that looked at etiqueta would find nothing in these tests.
gpu_extra::LecturaHwinfo lectura(std::string etiqueta, double v) {
    gpu_extra::LecturaHwinfo l;
    l.etiqueta_base = etiqueta;
    l.etiqueta = "renombrada por el usuario";
    l.valor = v;
    return l;
}

// A full processor record with DDR5 timings. In each Limite the second number is the limit the
// report prints, so PPT reads 142 W and not 88 W. Fields left unset, such as VDDP or tRRDS, serve
// to check that unknown values give no row.
sensores::Datos amd() {
    sensores::Datos d;
    sensores::Cpu c;
    c.marca = "AMD";
    c.ppt = sensores::Limite{88.4f, 142.0f};
    c.tdc = sensores::Limite{60, 0};  // no limit read: left out
    c.edc = sensores::Limite{90, 140};
    c.tjmax = 95;
    c.fclk = 2000;
    c.uclk = 3000;
    c.mclk = 3000;
    c.soc_v = 1.2f;
    c.vddg_ccd = 0.9f;
    sensores::Ram r;
    r.ddr5 = true;
    r.mts = 6000;
    r.cl = 30;
    r.trcd = 36;
    r.trp = 36;
    r.tras = 76;
    r.trc = 112;
    r.trfc = 884;
    r.twr = 48;
    r.gdm = true;
    c.ram = r;
    d.cpu = c;
    return d;
}

// Has the power limits PL1 and PL2 but no memory record, so the report has no timings to take from
// it.
sensores::Datos intel() {
    sensores::Datos d;
    sensores::Cpu c;
    c.marca = "Intel";
    c.pl1 = 125;
    c.pl2 = 253;
    c.tjmax = 100;
    d.cpu = c;
    return d;
}

TEST(Informe, sin_fuentes_solo_el_perfil_y_los_dos_ajustes_de_siempre) {
    hw::Hw h;
    h.placa_marca = " ASUS";
    h.placa_modelo = "TUF B650 ";
    h.bios_version = "1820";
    h.bios_fecha = "2024-03-01";
    h.cpu_nucleos = 8;
    h.cpu_hilos = 16;
    h.ram_gb = 32;
    h.ram_tipo = "DDR5";
    h.ram_modulos = 2;
    h.ram_marca = "Kingston";
    h.ram_modelo = "KF560C36-16";
    h.gpu_vram_gb = 11.6f;
    h.gpu_w = 220;
    h.so = "Debian GNU/Linux";
    h.so_build = "13";
    const Pares p = informe(h, {});
    // The spaces around the board's names are trimmed before they are joined. 32 GB over 2 modules
    // gives 2×16, 11.6 GB of video memory rounds to 12, and the 60 in KF560 stands for 6000 MT/s.
    // Comparing the whole list also fixes the order of the rows.
    EXPECT_EQ(p, (Pares{{"Placa base", "ASUS TUF B650"},
                        {"BIOS", "1820 (2024-03-01)"},
                        {"Núcleos / hilos", "8 / 16"},
                        {"Instrucciones", "avx2"},
                        {"Capacidad", "32 GB DDR5 (2×16 GB)"},
                        {"Módulos", "Kingston KF560C36-16"},
                        {"RAM de fábrica", "6000 MT/s"},
                        {"VRAM", "12 GB"},
                        {"Límite de consumo de la gráfica", "220 W"},
                        {"Sistema", "Debian GNU/Linux"},
                        {"Núcleo Linux", "13"}}));
}

// Linux rows say what Linux has; the Windows settings, which have no source there, are left out
// even when a registry answers. Windows keeps its own.
TEST(Informe, las_filas_del_sistema_de_cada_sistema) {
    constexpr const char* kRegistro = R"({
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers": {"HwSchMode": {"dword": 2}}
    })";
    struct Caso {
        const char* so;
        const char* build;
        bool servicio;
        Pares filas;
    } casos[] = {
        {"Debian GNU/Linux 12 (bookworm)", "6.1.0-28-amd64", true,
         {{"Sistema", "Debian GNU/Linux 12 (bookworm)"}, {"Núcleo Linux", "6.1.0-28-amd64"}, {"Sensores", "vornelle-sensores"}}},
        {"Fedora Linux 41", "", false, {{"Sistema", "Fedora Linux 41"}}},
        {"Windows 11 Pro", "26100", false,
         {{"Windows", "Windows 11 Pro 26100"}, {"Programación de GPU por hardware", "on"}, {"Integridad de memoria", "off"},
          {"Modo de juego", "on"}}},
    };
    for (const auto& c : casos) {
        hw::Hw h;
        h.so = c.so;
        h.so_build = c.build;
        FuentesInforme f;
        // An empty Datos is enough for the "Sensores" row: what counts is that the service
        // answered, not what it read.
        if (c.servicio) f.sensores = sensores::Datos{};
        Pares p = informe(h, f, kRegistro);
        // The "Instrucciones" row comes from the simd argument and is the same in every case, so
        // it is dropped to compare only the system's rows.
        std::erase_if(p, [](const auto& x) { return x.first == "Instrucciones"; });
        EXPECT_EQ(p, c.filas) << c.so;
        // The finished rows must be enough to tell the system again, since os_de_ajustes gets
        // nothing but the list.
        Lab l;
        l.ajustes = p;
        EXPECT_EQ(bench::lab::os_de_ajustes(l.ajustes), std::string_view(c.so).starts_with("Windows") ? "windows" : "linux") << c.so;
    }
}

TEST(Informe, casos_del_perfil) {
    // Each case starts from an empty profile and sets just the fields it needs, so the row under
    // test depends on those alone. The capacity drops the part it lacks: 16 GB in 4 modules with
    // no type reads "16 GB (4×4 GB)", while a type without a size gives no row.
    struct Caso {
        const char* nombre;
        std::function<void(hw::Hw&)> poner;
        const char* etiqueta;
        std::optional<std::string> esperado;
    } casos[] = {
        {"sin modulos", [](hw::Hw& h) { h.ram_gb = 32, h.ram_tipo = "DDR5"; }, "Capacidad", "32 GB DDR5"},
        {"sin tipo", [](hw::Hw& h) { h.ram_gb = 16, h.ram_modulos = 4; }, "Capacidad", "16 GB (4×4 GB)"},
        {"sin memoria", [](hw::Hw& h) { h.ram_tipo = "DDR4"; }, "Capacidad", std::nullopt},
        {"bios sin version", [](hw::Hw& h) { h.bios_fecha = "2024-01-01"; }, "BIOS", std::nullopt},
        {"bios sin fecha", [](hw::Hw& h) { h.bios_version = " F12 "; }, "BIOS", "F12"},
        {"hilos sin nucleos", [](hw::Hw& h) { h.cpu_hilos = 16; }, "Núcleos / hilos", std::nullopt},
        {"placa en blanco", [](hw::Hw& h) { h.placa_marca = "  "; }, "Placa base", std::nullopt},
        {"fabrica 3200", [](hw::Hw& h) { h.ram_modelo = "CMK16GX4M2B3200C16"; }, "RAM de fábrica", "3200 MT/s"},
        {"fabrica 1600", [](hw::Hw& h) { h.ram_modelo = "HX316C10F/8"; }, "RAM de fábrica", std::nullopt},
        {"sin consumo", [](hw::Hw& h) { h.gpu_vram_gb = 0; }, "Límite de consumo de la gráfica", std::nullopt},
    };
    for (const auto& c : casos) {
        hw::Hw h;
        c.poner(h);
        EXPECT_EQ(valor(informe(h, {}), c.etiqueta), c.esperado) << c.nombre;
    }
}

TEST(Informe, numero_de_fabrica_de_los_modulos) {
    // Two forms are tried. After KF and a first digit, two digits give the speed in hundreds, in
    // either letter case: kf436 is 36 × 100 = 3600. Otherwise the first run of exactly four digits
    // within range counts, so in "9601 2133" the 9601 is passed over and 2133 taken.
    struct Caso {
        const char* referencia;
        std::optional<std::uint32_t> mts;
    } casos[] = {
        {"CMK32GX5M2B5600C36", 5600},  // 4-digit run 5600 after "32" and "5" runs
        {"F4-3200C16D-32GVK", 3200},
        {"KF560C36BBEK2-32", 6000},
        {"kf436c16bb/8", 3600},
        {"KF552C40-16", 5200},
        {"KF6X0C", std::nullopt},     // not the KF form, no four-digit run
        {"KF960C", std::nullopt},     // first character of the speed not 3..5
        {"HX316C10F/8", std::nullopt},
        {"M378A1K43CB2-1600", std::nullopt},  // out of range
        {"BL2K16G36C16U4B 12345 2666", 2666},  // a five-digit run is no speed
        {"", std::nullopt},
        {"9601 2133", 2133},
        {"KF400C-2666", 2666},  // a KF speed of 0 is none
    };
    for (const auto& c : casos) EXPECT_EQ(mts_de_fabrica(c.referencia), c.mts) << c.referencia;
}

TEST(Informe, bloque_del_procesador_amd_e_intel) {
    hw::Hw h;
    // The three sources go in the order sensors, monitoring readings, battery.
    const Pares a = informe(h, {amd(), std::nullopt, false});
    EXPECT_EQ(valor(a, "PPT"), "142 W");
    EXPECT_EQ(valor(a, "TDC"), std::nullopt) << "a limit of 0 is no limit";
    EXPECT_EQ(valor(a, "EDC"), "140 A");
    EXPECT_EQ(valor(a, "TjMax"), "95 °C");
    EXPECT_EQ(valor(a, "FCLK"), "2000 MHz");
    EXPECT_EQ(valor(a, "VSOC"), "1.200 V");
    EXPECT_EQ(valor(a, "VDDG CCD"), "0.900 V");
    EXPECT_EQ(valor(a, "VDDP"), std::nullopt);
    EXPECT_EQ(valor(a, "UCLK:MCLK"), "1:1");
    // Service timings: the whole memory block, in order.
    EXPECT_EQ(valor(a, "RAM"), "6000 MT/s");
    EXPECT_EQ(valor(a, "tCL-tRCD-tRP-tRAS"), "30-36-36-76");
    EXPECT_EQ(valor(a, "tRC"), "112");
    EXPECT_EQ(valor(a, "tRRDS"), std::nullopt) << "0 is not known";
    EXPECT_EQ(valor(a, "GDM"), "on");
    EXPECT_EQ(valor(a, "Command Rate"), "1T");
    // The time follows from cycles and clock: 884 cycles at 3000 MHz are 884 / 3000 × 1000 = 294.7
    // ns, shown as 295.
    EXPECT_EQ(valor(a, "tRFC (ns)"), "295 ns");
    const auto orden = etiquetas(a);
    // The first label is skipped because an empty profile still gives "Instrucciones"; the next
    // eleven must be the processor's rows followed by the memory's. Looking up single values would
    // not notice a changed order.
    EXPECT_EQ(std::vector<std::string>(orden.begin() + 1, orden.begin() + 12),
              (std::vector<std::string>{"PPT", "EDC", "TjMax", "FCLK", "UCLK", "MCLK", "VSOC", "VDDG CCD", "UCLK:MCLK",
                                        "RAM", "tCL-tRCD-tRP-tRAS"}));

    const Pares i = informe(h, {intel(), std::nullopt, false});
    EXPECT_EQ(valor(i, "PL1"), "125 W");
    EXPECT_EQ(valor(i, "PL2"), "253 W");
    EXPECT_EQ(valor(i, "TjMax"), "100 °C");
    EXPECT_EQ(valor(i, "PPT"), std::nullopt);
    EXPECT_EQ(valor(i, "UCLK:MCLK"), std::nullopt);
    // The record has no memory and there are no monitoring readings, so neither source can give a
    // speed.
    EXPECT_EQ(valor(i, "RAM"), std::nullopt) << "no timings, no monitoring program";
}

TEST(Informe, relacion_uclk_mclk) {
    // The ratio tolerates clocks that are not quite equal: 2800 against 3000 is 0.93 and still
    // reads 1:1, while 1500 against 3000 is 0.5 and reads 1:2. A clock of 0 means not read, and
    // the row is left out.
    struct Caso {
        float uclk, mclk;
        std::optional<std::string> texto;
    } casos[] = {{3000, 3000, "1:1"}, {1500, 3000, "1:2"}, {2900, 3000, "1:1"}, {2849, 3000, "1:1"},
                 {2850, 3000, "1:1"}, {2800, 3000, "1:1"}, {0, 3000, std::nullopt}};
    for (const auto& c : casos) {
        auto d = amd();
        d.cpu->uclk = c.uclk;
        d.cpu->mclk = c.mclk;
        EXPECT_EQ(valor(informe({}, {d, std::nullopt, false}), "UCLK:MCLK"), c.texto) << c.uclk;
    }
}

TEST(Informe, servicio_bloqueado_o_sin_procesador) {
    auto bloqueado = amd();
    // Any text in bloqueado hides the processor's block, but the memory timings from the same data
    // are still reported.
    bloqueado.bloqueado = "antitrampas";
    const Pares b = informe({}, {bloqueado, std::nullopt, false});
    EXPECT_EQ(valor(b, "PPT"), std::nullopt) << "no processor block while blocked";
    EXPECT_EQ(valor(b, "RAM"), "6000 MT/s") << "its memory record still holds";

    sensores::Datos sin_cpu;
    // Labels match without regard to case, and the search goes on past a reading out of range:
    // 6500 is skipped and 2998.7 doubles to 5997.4, which rounds to 6000. The latency of 30.4 is
    // rounded to 30.
    std::vector<gpu_extra::LecturaHwinfo> hwinfo = {lectura("Memory Clock", 6500), lectura("memory clock", 2998.7),
                                                    lectura("CAS Latency", 30.4), lectura("Trcd", 36),
                                                    lectura("Trp", 36), lectura("Tras", 76)};
    const Pares s = informe({}, {sin_cpu, hwinfo, false});
    EXPECT_EQ(valor(s, "PPT"), std::nullopt);
    EXPECT_EQ(valor(s, "RAM"), "6000 MT/s") << "6500 out of range, passed over";
    EXPECT_EQ(valor(s, "tCL-tRCD-tRP-tRAS"), "30-36-36-76");
    EXPECT_EQ(valor(s, "tRC"), std::nullopt) << "only the service gives the other timings";
    EXPECT_EQ(valor(s, "GDM"), std::nullopt);

    // Index 2 is the "CAS Latency" reading. The four timings are shown together or not at all, but
    // the speed does not depend on them.
    hwinfo.erase(hwinfo.begin() + 2);  // no CL: no timings pair, the speed stays
    EXPECT_EQ(valor(informe({}, {std::nullopt, hwinfo, false}), "tCL-tRCD-tRP-tRAS"), std::nullopt);
    EXPECT_EQ(valor(informe({}, {std::nullopt, hwinfo, false}), "RAM"), "6000 MT/s");
    const Pares nada = informe({}, {std::nullopt, std::vector{lectura("Otro", 1)}, false});
    EXPECT_EQ(valor(nada, "RAM"), std::nullopt);
}

TEST(Informe, reloj_de_memoria_del_programa_de_monitorizacion) {
    // The clock is doubled and rounded to the nearest hundred: 1066.5 gives 2133 and then 2100.
    // The range ends at 6000 MHz, that value included, and zero, negative numbers and NaN give no
    // speed.
    struct Caso {
        double mhz;
        std::optional<std::uint32_t> mts;
    } casos[] = {{2998.7, 6000}, {1599.9, 3200}, {6000, 12000}, {6000.1, std::nullopt}, {0, std::nullopt},
                 {-5, std::nullopt}, {1066.5, 2100}, {std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
    for (const auto& c : casos) EXPECT_EQ(mts_de_reloj({lectura("Memory Clock", c.mhz)}), c.mts) << c.mhz;
    // The reading of 200 is above the limit of 100 passed last, so the next one is taken, and it
    // comes back unrounded as 17.5.
    EXPECT_EQ(valor_hwinfo({lectura("TCAS", 200), lectura("Tcas", 17.5)}, {"Tcas", "CAS Latency"}, 100), 17.5);
}

TEST(Informe, ajustes_del_sistema_desde_el_registro) {
    // Holds one overlay for mains power and another for battery, so the same registry gives two
    // plan texts depending on the battery flag. The scheme's identifier is in capitals and the
    // overlays' in small letters; kSoloCapa below has the mains overlay in capitals, and both
    // spellings must be recognised.
    constexpr const char* kEquilibradoConCapa = R"({
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes": {
        "ActivePowerScheme": "381B4222-F694-41F0-9685-FF5BB260DF2E",
        "ActiveOverlayAcPowerScheme": "ded574b5-45a0-4f42-8737-46345c09c238",
        "ActiveOverlayDcPowerScheme": "961cc777-2547-4f9d-8174-7d86181b8a7a"},
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers": {"HwSchMode": {"dword": 2}},
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\DeviceGuard\\Scenarios\\HypervisorEnforcedCodeIntegrity": {"Enabled": {"dword": 1}},
      "HKCU\\Software\\Microsoft\\GameBar": {"AutoGameModeEnabled": {"dword": 0}}
    })";
    // A FriendlyName starting with @ points to a string inside a DLL and is no name to show, so
    // the plan reads "Personalizado". The last key exists without its Enabled value, which counts
    // as off.
    constexpr const char* kPersonalizado = R"({
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes": {
        "ActivePowerScheme": "11111111-2222-3333-4444-555555555555"},
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes\\11111111-2222-3333-4444-555555555555": {
        "FriendlyName": "@%SystemRoot%\\system32\\powrprof.dll,-19"},
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers": {"HwSchMode": {"dword": 1}},
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\DeviceGuard\\Scenarios\\HypervisorEnforcedCodeIntegrity": {}
    })";
    // A plain FriendlyName is shown as it stands. The GraphicsDrivers key is there without
    // HwSchMode, and then the row for GPU scheduling is left out.
    constexpr const char* kConNombre = R"({
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes": {
        "ActivePowerScheme": "aaaaaaaa-2222-3333-4444-555555555555"},
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes\\aaaaaaaa-2222-3333-4444-555555555555": {
        "FriendlyName": "Mi plan"},
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers": {}
    })";
    // With an overlay but no active scheme the part before the separator is empty, so the expected
    // text starts with a space.
    constexpr const char* kSoloCapa = R"({
      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes": {
        "ActiveOverlayAcPowerScheme": "DED574B5-45A0-4F42-8737-46345C09C238"}
    })";
    struct Caso {
        const char* nombre;
        const char* registro;
        bool bateria;
        std::optional<std::string> plan, gpu;
        std::string integridad, juego;
    } casos[] = {
        {"equilibrado con capa", kEquilibradoConCapa, false, "Equilibrado · Mejor rendimiento", "on", "on", "off"},
        {"en bateria la otra capa", kEquilibradoConCapa, true, "Equilibrado · Mejor eficiencia energética", "on", "on",
         "off"},
        {"personalizado con arroba", kPersonalizado, false, "Personalizado", "off", "off", "on"},
        {"con nombre propio", kConNombre, false, "Mi plan", std::nullopt, "off", "on"},
        {"solo la capa", kSoloCapa, false, " · Mejor rendimiento", std::nullopt, "off", "on"},
        {"registro vacio", "{}", false, std::nullopt, std::nullopt, "off", "on"},
    };
    for (const auto& c : casos) {
        // The profile is empty, so no system name is set; these rows are left out for a Linux
        // name, not for a blank one.
        const Pares p = informe({}, {std::nullopt, std::nullopt, c.bateria}, c.registro);
        EXPECT_EQ(valor(p, "Plan de energía"), c.plan) << c.nombre;
        EXPECT_EQ(valor(p, "Programación de GPU por hardware"), c.gpu) << c.nombre;
        EXPECT_EQ(valor(p, "Integridad de memoria"), c.integridad) << c.nombre;
        EXPECT_EQ(valor(p, "Modo de juego"), c.juego) << c.nombre;
        // The four settings close the report, in their order.
        const auto e = etiquetas(p);
        // Fatal, because the checks below read the last two labels by position.
        ASSERT_GE(e.size(), 2u);
        EXPECT_EQ(e.back(), "Modo de juego");
        EXPECT_EQ(e[e.size() - 2], "Integridad de memoria");
    }
}

// The report as a run takes it: no sensor service on the fixture machine, the monitoring
// program's image published under the test's own prefix, the fixture's empty registry.
TEST(Informe, de_esta_maquina_con_la_imagen_del_programa_de_monitorizacion) {
    plataforma::prueba::Maquina maquina;
    gpu_extra::Origen origen;
    // The process id goes into the prefix so that test processes running at the same time do not
    // share one published image.
    origen.prefijo_mapeos = "kestrun_lab_" + std::to_string(::getpid()) + "_";
    // imagen must stay alive until informe_sistema has run, since it is what keeps the readings
    // published. Its name has to start with the prefix set in origen, and the image is stamped one
    // second before now, so it is recent when read.
    Publicado imagen(origen.prefijo_mapeos + "HWiNFO_SENS_SM2",
                     hwis(nucleo::reloj::segundos_utc() - 1, {{"Memory Timings", ""}},
                          {{0, 0, "Memory Clock", "Reloj", 2998.7}, {0, 0, "Tcas", "", 30}, {0, 0, "Trcd", "", 36},
                           {0, 0, "Trp", "", 36}, {0, 0, "Tras", "", 76}}));
    hw::Hw h;
    h.ram_gb = 32;
    h.ram_tipo = "DDR5";
    h.ram_modulos = 2;
    Pares p;
    gpu_extra::Memoria lecturas;
    // Unlike informe_con, this call is handed no sources: it finds the sensors, the readings and
    // the registry itself, with origen telling it where the image is.
    informe_sistema(h, "avx2", p, lecturas, origen);
    EXPECT_EQ(valor(p, "Capacidad"), "32 GB DDR5 (2×16 GB)");
    EXPECT_EQ(valor(p, "RAM"), "6000 MT/s");
    EXPECT_EQ(valor(p, "tCL-tRCD-tRP-tRAS"), "30-36-36-76");
    EXPECT_EQ(valor(p, "PPT"), std::nullopt) << "no sensor service";
    EXPECT_EQ(valor(p, "Plan de energía"), std::nullopt) << "the fixture's registry is empty";
    // These two rows appear even with an empty registry, with the defaults off and on.
    EXPECT_EQ(valor(p, "Integridad de memoria"), "off");
    EXPECT_EQ(valor(p, "Modo de juego"), "on");
}

}  // namespace prueba_informe
