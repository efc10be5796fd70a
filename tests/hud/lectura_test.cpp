// The HUD's live readings: the PC's battery from fixture power-supply trees, the hold of sensor
// values over short gaps and the aim trainer's own frame rate on the fake clock, the peripherals
// read only when asked, the JSON the page reads and when a reading is worth taking.
#include "hud/lectura.hpp"
#include "hud/lineas.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "apoyo/rutas.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Energia = hud::Energia;
using plataforma::FuenteAlimentacion;

// Reads a fixture tree straight into a list of sources and installs nothing, so the pure
// calculation can be tested without the fixture class; LecturaDatos::arbol_alimentacion is the one
// that installs a tree for the whole process.
std::vector<FuenteAlimentacion> arbol(const char* nombre) {
    return plataforma::alimentacion_linux(fs::path(apoyo::carpeta_fixtures()) / "power_supply" / nombre)->fuentes();
}

// A battery with just a level and a state. Its scope, presence and time estimates keep their
// defaults, so a case that sets one of them shows the effect of that field alone.
FuenteAlimentacion pila(int capacidad, std::string estado) {
    FuenteAlimentacion f;
    f.nombre = "BAT0";
    f.tipo = "Battery";
    f.capacidad = capacidad;
    f.estado = std::move(estado);
    return f;
}

// A power adapter; the type is a parameter because a USB source has to count as mains too.
FuenteAlimentacion red(bool en_linea, std::string tipo = "Mains") {
    FuenteAlimentacion f;
    f.nombre = "AC";
    f.tipo = std::move(tipo);
    f.en_linea = en_linea;
    return f;
}

// The expected minutes drop the fraction: 36.29 / 8.316 is 4.364 hours, or 261.8 minutes, and the
// result is 261, not 262.
TEST(EstadoEnergia, la_bateria_del_equipo) {
    // 36.29 Wh at 8.316 W: 4 h 21 min.
    EXPECT_EQ(hud::estado_energia(arbol("portatil")), (Energia{71, false, false, 261}));
    // The fields are level, plugged in, charging and minutes left. A battery that charges has no
    // time to empty, so the minutes are absent and not zero.
    EXPECT_EQ(hud::estado_energia(arbol("cargando")), (Energia{40, true, true, std::nullopt}));
    // A desktop whose only battery is a mouse's has none of its own.
    EXPECT_EQ(hud::estado_energia(arbol("sobremesa")), std::nullopt);

    struct Caso {
        const char* que;
        std::vector<FuenteAlimentacion> fuentes;
        std::optional<Energia> esperado;
    };
    // The base for the two variants with a time estimate. Each is copied from this one and not
    // from the other, so charge over current is tried without a ready estimate that could answer
    // in its place.
    auto sin_tiempo = pila(50, "Discharging");
    auto con_tiempo = sin_tiempo;
    // Seconds here, minutes in the result: 5400 / 60 = 90.
    con_tiempo.segundos_para_vaciar = 5400;
    auto por_carga = sin_tiempo;
    // Charge divided by current gives hours, whatever the shared scale: 2000000 / 1000000 is 2
    // hours, so 120 minutes are expected.
    por_carga.carga_ahora = 2000000;
    por_carga.corriente_ahora = 1000000;
    auto de_dispositivo = pila(30, "Discharging");
    de_dispositivo.ambito = "Device";
    auto ausente = pila(30, "Discharging");
    ausente.presente = false;
    // pila() needs a number, so the level is given and then taken away. A missing level is not the
    // same as 0 %: it means there is no battery to report.
    auto sin_nivel = pila(0, "Discharging");
    sin_nivel.capacidad.reset();
    // The cases with con_tiempo show that plugging in removes the minutes even though the estimate
    // is still there and the state still says discharging. With an unknown state the adapter and
    // the level decide together: on mains 80 counts as charging and 100 does not, while an
    // explicit "Not charging" is believed at 80.
    const Caso casos[] = {
        {"no time estimate", {sin_tiempo}, Energia{50, false, false, std::nullopt}},
        {"the kernel's own estimate", {con_tiempo}, Energia{50, false, false, 90}},
        {"charge over current", {por_carga}, Energia{50, false, false, 120}},
        {"minutes only on battery", {con_tiempo, red(true)}, Energia{50, true, false, std::nullopt}},
        {"unknown state on mains below full charges", {pila(80, "Unknown"), red(true)}, Energia{80, true, true, std::nullopt}},
        {"unknown state on mains when full", {pila(100, "Unknown"), red(true)}, Energia{100, true, false, std::nullopt}},
        {"not charging on mains", {pila(80, "Not charging"), red(true)}, Energia{80, true, false, std::nullopt}},
        {"a USB-C source counts as mains", {pila(80, "Unknown"), red(true, "USB")}, Energia{80, true, true, std::nullopt}},
        {"an adapter that is off", {pila(80, "Discharging"), red(false)}, Energia{80, false, false, std::nullopt}},
        {"a level above 100 is no battery", {pila(120, "Discharging")}, std::nullopt},
        {"no level is no battery", {sin_nivel}, std::nullopt},
        {"a device's battery is not the PC's", {de_dispositivo, red(true)}, std::nullopt},
        {"an empty bay", {ausente}, std::nullopt},
        {"nothing at all", {}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(hud::estado_energia(c.fuentes), c.esperado) << c.que;
}

// The order of choice is the user's own name for that id, then the word for the device's type, and
// last, for a type without a word, the device's own name cut to twelve characters.
TEST(NombrePeriferico, el_del_usuario_o_el_de_su_tipo) {
    // The repeated id checks that the first entry wins, and the name of blanks checks that
    // trimming comes before deciding whether there is a name at all.
    const std::vector<hud::Pila> pilas{{"ps:mando", "  El de Lucas ", true}, {"bt:cascos", "   ", true}, {"ps:mando", "Otro", true}};
    struct Caso {
        const char* id;
        const char* tipo;
        const char* nombre;
        const char* esperado;
    };
    // The cut must count characters: "Cámara ñandú" is 12 characters but 15 bytes in UTF-8, so a
    // cut at 12 bytes would leave "Cámara ñan". An empty name stays empty and gets no substitute.
    const Caso casos[] = {
        {"ps:mando", "mando", "DualSense", "El de Lucas"},  // the first entry, trimmed
        {"bt:cascos", "cascos", "WH-1000XM4", "Cascos"},    // a blank own name does not count
        {"x:1", "teclado", "K3", "Teclado"},
        {"x:2", "raton", "G305", "Ratón"},
        {"x:3", "mando", "Pad", "Mando"},
        {"x:4", "movil", "Pixel", "Móvil"},
        {"x:5", "otro", "Wireless Controller Pro", "Wireless Con"},
        {"x:6", "otro", "Cámara ñandú azul", "Cámara ñandú"},  // twelve characters, not bytes
        {"x:7", "otro", "", ""},
    };
    for (const auto& c : casos) {
        bateria::Bateria b;
        b.id = c.id;
        b.tipo = c.tipo;
        b.nombre = c.nombre;
        EXPECT_EQ(hud::nombre_periferico(pilas, b), c.esperado) << c.id;
    }
}

// Compares the whole text, so adding, renaming or moving a key breaks this test on purpose: the
// key order is part of what is checked. With no data the single values are null, but the lists
// stay [] and "fuentes" stays {}, so their kind does not change when they fill.
TEST(LecturaHud, la_lectura_vacia_lleva_cada_clave_en_orden) {
    EXPECT_EQ(nucleo::json::escribir(hud::a_json(hud::Datos{})),
              R"({"fps":null,"frametime_ms":null,"cpu_uso":null,"cpu_mhz":null,"gpu_uso":null,"gpu_mhz":null,)"
              R"("gpu_mem_mhz":null,"gpu_temp":null,"gpu_ventilador":null,"gpu_consumo":null,"vram_gb":null,)"
              R"("vram_total_gb":null,"ram_gb":null,"ram_total_gb":null,"cpu_temp":null,"cpu_consumo_w":null,)"
              R"("ram_temp":null,"gpu_hotspot":null,"gpu_vram_temp":null,"gpu_consumo_w":null,"cpu_vcore":null,)"
              R"("cpu_ventilador":null,"placa_vrm":null,"placa_chipset":null,"placa_sistema":null,"placa_bomba":null,)"
              R"("cpu_ppt":null,"cpu_tdc":null,"cpu_edc":null,"cpu_soc_v":null,"cpu_fclk":null,"programas":[],)"
              R"("fuentes":{},"alerta_conector":null,"alerta_temp":null,"baterias":[],"bateria_equipo":null})");
}

TEST(LecturaHud, valores_bateria_y_equipo) {
    hud::Datos l;
    // As a float this is about 41.2999992. Widening it to double before writing would put those
    // digits in the JSON, hence the check further down for the exact text 41.3.
    l.valores.gpu_temp = 41.3f;
    l.valores.cpu_mhz = 4200;
    l.valores.programas = {"HWiNFO"};
    l.valores.fuentes = {{"gpu_temp", "amdgpu"}};
    // The level is left unset on purpose: the peripheral must still be listed, with a null level
    // and the notice that explains it.
    bateria::Bateria sin_nivel;
    sin_nivel.id = "mando:pad";
    sin_nivel.tipo = "mando";
    sin_nivel.nombre = "Pad";
    sin_nivel.aviso = "Este mando no dice su batería de verdad (Windows da siempre lo mismo): por eso no sale el nivel.";
    l.baterias = {sin_nivel};
    l.bateria_equipo = Energia{71, false, false, std::nullopt};
    l.valores.alerta_conector = conector::Alerta{"peligro", "11.52 V", "El conector cae a 11.52 V"};
    l.alerta_temp = hud::AlertaTemp{88.5f, std::nullopt};
    // This optional does hold a value, but JSON has no way to write NaN, so it must come out as
    // null like a missing reading.
    l.valores.cpu_uso = std::numeric_limits<float>::quiet_NaN();
    Json j = hud::a_json(l);
    EXPECT_EQ(j["cpu_uso"], nullptr) << "a value that is not a finite number";
    EXPECT_EQ(nucleo::json::escribir(j["alerta_conector"]), R"({"nivel":"peligro","corto":"11.52 V","texto":"El conector cae a 11.52 V"})");
    // Each side of the alert is independent: the processor's is written as null, and the key is
    // not left out.
    EXPECT_EQ(nucleo::json::escribir(j["alerta_temp"]), R"({"gpu":88.5,"cpu":null})");
    EXPECT_EQ(nucleo::json::escribir(j["gpu_temp"]), "41.3");  // not the single-precision value's double
    EXPECT_EQ(j["cpu_mhz"], 4200);
    EXPECT_EQ(j["programas"], Json::array({"HWiNFO"}));
    EXPECT_EQ(nucleo::json::escribir(j["fuentes"]), R"({"gpu_temp":"amdgpu"})");
    EXPECT_EQ(nucleo::json::escribir(j["baterias"][0]),
              R"({"id":"mando:pad","tipo":"mando","nombre":"Pad","nivel":null,"cargando":false,"micro":null,"aviso":"Este mando no dice su batería de verdad (Windows da siempre lo mismo): por eso no sale el nivel."})");
    EXPECT_EQ(nucleo::json::escribir(j["bateria_equipo"]), R"({"nivel":71,"enchufado":false,"cargando":false,"minutos":null})");
}

// Hands out a copy of h on each call, so a test changes what the next reading sees by editing h in
// between. Resetting a field imitates a sensor that stops answering.
class InstantaneaFija final : public hud::Instantanea {
public:
    gpu_extra::LecturaHud h;
    int llamadas = 0;
    gpu_extra::LecturaHud instantanea() override {
        ++llamadas;
        return h;
    }
};

// A fixture machine whose PC battery is one of the fixture trees, with the sensor snapshot and the
// HUD state of one application.
class LecturaDatos : public ::testing::Test {
protected:
    // Declared first, so it is built before the HUD state and destroyed after it. The tests below
    // move time through its clock and never sleep to let a value age.
    plataforma::prueba::Maquina maquina;
    hud::Estado estado;
    InstantaneaFija sensores;
    // GoogleTest builds a new fixture object for each test, so estado and sensores start empty
    // every time; only the power and Bluetooth sources are set outside the object. The laptop tree
    // is the default, which is why 71 % appears in tests that do not choose a tree.
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        arbol_alimentacion("portatil");
        plataforma::fijar_bluetooth(std::make_shared<plataforma::prueba::BluetoothFalso>());
    }
    // Both sources are set for the whole process, not for this object, so they are cleared here to
    // keep one test's fakes from reaching the next.
    void TearDown() override {
        plataforma::fijar_alimentacion(nullptr);
        plataforma::fijar_bluetooth(nullptr);
    }
    void arbol_alimentacion(const char* nombre) {
        plataforma::fijar_alimentacion(plataforma::alimentacion_linux(fs::path(apoyo::carpeta_fixtures()) / "power_supply" / nombre));
    }
    // Passes the same estado on each call, which is what lets a test check what one reading leaves
    // for the next. By default there is no peripheral state and none is asked for.
    hud::Datos leer(bateria::Estado* baterias = nullptr, bool con = false) {
        return hud::leer_datos(estado, hud::Fuentes{sensores, baterias}, con);
    }
};

// The same trees as in EstadoEnergia, now through the full reading. The clock stands still and the
// state is shared between cases, so "sobremesa" right after "cargando" also shows that the PC's
// battery is not held over a gap as sensor values are.
TEST_F(LecturaDatos, la_bateria_del_equipo_de_cada_arbol) {
    struct Caso {
        const char* arbol;
        std::optional<Energia> esperado;
    } casos[] = {
        {"portatil", Energia{71, false, false, 261}},             // discharging: 36.29 Wh at 8.316 W
        {"cargando", Energia{40, true, true, std::nullopt}},      // no time on mains
        {"sobremesa", std::nullopt},                              // only a mouse's battery
        {"solo_red", std::nullopt},                               // a desktop on mains alone
    };
    for (const auto& c : casos) {
        arbol_alimentacion(c.arbol);
        EXPECT_EQ(leer().bateria_equipo, c.esperado) << c.arbol;
    }
}

TEST_F(LecturaDatos, un_valor_que_falta_se_sostiene_hasta_15_segundos) {
    // This first reading is the only fresh one until the loop ends, so all the times in the cases
    // count from it.
    sensores.h.gpu_temp = 70.0f;
    sensores.h.cpu_mhz = 4200;
    EXPECT_EQ(leer().valores.gpu_temp, 70.0f);
    sensores.h.gpu_temp.reset();
    sensores.h.cpu_mhz.reset();
    struct Caso {
        std::chrono::milliseconds tras;  // since the last fresh reading
        bool sigue;
    } casos[] = {{1000ms, true}, {10000ms, true}, {14900ms, true}, {15100ms, false}};
    auto antes = 0ms;
    for (const auto& c : casos) {
        // The cases give total times and the clock takes steps, so the difference is added: 1000,
        // 9000, 4900 and 200 ms. The last case depends on the readings before it: if holding a
        // value renewed its time, at 15100 ms it would be only 200 ms old and would still be
        // there.
        maquina.reloj().avanzar(c.tras - antes);
        antes = c.tras;
        const auto d = leer();
        EXPECT_EQ(d.valores.gpu_temp.has_value(), c.sigue) << c.tras.count();
        EXPECT_EQ(d.valores.cpu_mhz.has_value(), c.sigue) << c.tras.count();
        if (c.sigue) EXPECT_EQ(d.valores.gpu_temp, 70.0f) << "held, not renewed by holding";
    }
    // Back: used at once and its time renewed.
    sensores.h.gpu_temp = 65.0f;
    // The new value replaces the old one with no delay, and the 15 seconds start again from here.
    // That is why 14.9 seconds later it is still held, some 30 seconds after the very first
    // reading.
    EXPECT_EQ(leer().valores.gpu_temp, 65.0f);
    sensores.h.gpu_temp.reset();
    maquina.reloj().avanzar(14900ms);
    EXPECT_EQ(leer().valores.gpu_temp, 65.0f);
}

TEST_F(LecturaDatos, la_primera_lectura_no_sostiene_nada_y_los_fps_nunca_se_sostienen) {
    // With no earlier value to hold, a missing sensor is simply absent.
    EXPECT_FALSE(leer().valores.gpu_temp);
    sensores.h.fps = 144.0f;
    sensores.h.frametime_ms = 6.9f;
    EXPECT_EQ(leer().valores.fps, 144.0f);
    sensores.h.fps.reset();
    sensores.h.frametime_ms.reset();
    // One second is far inside the 15 that other values are held, so the empty result comes from
    // frame rates being left out of the hold and not from age.
    maquina.reloj().avanzar(1s);
    const auto d = leer();
    EXPECT_FALSE(d.valores.fps);
    EXPECT_FALSE(d.valores.frametime_ms);
}

TEST_F(LecturaDatos, los_fps_propios_valen_dos_segundos_y_solo_sin_fps_medidos) {
    *hud::bloquear_fps_propios(estado) = hud::FpsPropios{90.5f, 11.0f, nucleo::reloj::monotono()};
    // The trainer's rate carries its own time stamp and ages on the same fake clock. The steps are
    // 0, 1900 and 200 ms, one check on each side of the two-second limit.
    struct Caso {
        std::chrono::milliseconds tras;
        bool valen;
    } casos[] = {{0ms, true}, {1900ms, true}, {2100ms, false}};
    auto antes = 0ms;
    for (const auto& c : casos) {
        maquina.reloj().avanzar(c.tras - antes);
        antes = c.tras;
        const auto d = leer();
        EXPECT_EQ(d.valores.fps, c.valen ? std::optional<float>(90.5f) : std::nullopt) << c.tras.count();
        EXPECT_EQ(d.valores.frametime_ms, c.valen ? std::optional<float>(11.0f) : std::nullopt) << c.tras.count();
    }
    *hud::bloquear_fps_propios(estado) = hud::FpsPropios{90.5f, 11.0f, nucleo::reloj::monotono()};
    // The trainer's figures were stamped again just above, so they are still valid here and lose
    // only because a measured rate exists.
    sensores.h.fps = 60.0f;
    EXPECT_EQ(leer().valores.fps, 60.0f) << "a measured game wins";
    // Rate and frame time come from the same source or not at all: 60 fps next to the trainer's 11
    // ms would describe two different programs.
    EXPECT_FALSE(leer().valores.frametime_ms) << "even without its frame time";
}

TEST_F(LecturaDatos, la_alerta_de_temperatura_viene_del_estado_del_hud) {
    EXPECT_FALSE(leer().alerta_temp);
    // Written into the HUD state and not into the sensor snapshot; the reading passes it on as it
    // is, with the graphics side still absent.
    hud::bloquear_estado(estado)->alerta_temp = hud::AlertaTemp{std::nullopt, 97.0f};
    EXPECT_EQ(leer().alerta_temp, (hud::AlertaTemp{std::nullopt, 97.0f}));
}

TEST_F(LecturaDatos, las_baterias_solo_cuando_se_piden) {
    sensores.h.fps = 60;
    const auto baterias = bateria::crear_estado();
    // The peripheral state is given but not asked for, so the flag alone must be enough to keep
    // the list empty. The measured values and the PC's own battery arrive all the same.
    auto sin = leer(baterias.get(), false);
    EXPECT_TRUE(sin.baterias.empty());
    EXPECT_EQ(sin.valores.fps, 60.0f);
    EXPECT_EQ(sin.bateria_equipo->nivel, 71);
    ASSERT_TRUE(nucleo::esperar_tareas(20s));  // no reading was started either
    // The result is ignored because the readings have only just started. The wait after it must
    // come before the next call, which picks up what those background tasks found.
    leer(baterias.get(), true);  // the first call starts the readings and returns at once
    ASSERT_TRUE(nucleo::esperar_tareas(20s));
    auto con = leer(baterias.get(), true);
    EXPECT_EQ(con.baterias.size(), 4u);
}

TEST(LecturaHud, debe_leer) {
    struct Caso {
        hud::EstadoPrincipal e;
        bool leer;
    };
    // The fields are exists, visible and minimised. A reading is skipped only when there is a main
    // window and an answer says it is hidden or minimised; a question that failed never stops the
    // reading by itself, it just leaves the decision to the other one.
    const Caso casos[] = {
        {{false, std::nullopt, std::nullopt}, true},  // no main window: the reading is taken
        {{true, true, false}, true},
        {{true, true, true}, false},                  // minimised
        {{true, false, false}, false},                // hidden
        {{true, std::nullopt, true}, false},          // a failed "visible?" is passed over
        {{true, true, std::nullopt}, true},           // a failed "minimised?" reads
    };
    for (const auto& c : casos)
        EXPECT_EQ(hud::debe_leer(c.e), c.leer) << c.e.existe << " " << c.e.visible.value_or(-1) << " " << c.e.minimizada.value_or(-1);
}

}  // namespace
