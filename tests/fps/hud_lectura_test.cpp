// The HUD's live reading: the PC's battery, the names shown for peripherals, the JSON the page
// reads and when a reading is worth taking.
#include "fps/hud_lectura.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "apoyo/rutas.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hud::EnergiaEquipo;
using plataforma::FuenteAlimentacion;

// Reads the power sources from a recorded folder tree through the Linux reader, so these cases
// cover the parsing of the files as well as the decision taken on them.
std::vector<FuenteAlimentacion> arbol(const char* nombre) {
    return plataforma::alimentacion_linux(fs::path(apoyo::carpeta_fixtures()) / "power_supply" / nombre)->fuentes();
}

// A battery with just a level and a state. Time, charge, scope and presence keep their defaults,
// and a test sets the one it is about on a copy.
FuenteAlimentacion pila(int capacidad, std::string estado) {
    FuenteAlimentacion f;
    f.nombre = "BAT0";
    f.tipo = "Battery";
    f.capacidad = capacidad;
    f.estado = std::move(estado);
    return f;
}

// An external supply. The type can be changed because a USB source has to count as mains too, and
// the online flag because an adapter that is present may deliver nothing.
FuenteAlimentacion red(bool en_linea, std::string tipo = "Mains") {
    FuenteAlimentacion f;
    f.nombre = "AC";
    f.tipo = std::move(tipo);
    f.en_linea = en_linea;
    return f;
}

// The expected values are level, plugged in, charging and minutes left, in that order. 36.29 /
// 8.316 is 4.364 hours or 261.8 minutes, cut to 261.
TEST(EstadoEnergia, la_bateria_del_equipo) {
    // 36.29 Wh at 8.316 W: 4 h 21 min.
    EXPECT_EQ(hud::estado_energia(arbol("portatil")), (EnergiaEquipo{71, false, false, 261}));
    EXPECT_EQ(hud::estado_energia(arbol("cargando")), (EnergiaEquipo{40, true, true, std::nullopt}));
    // A desktop whose only battery is a mouse's has none of its own.
    EXPECT_EQ(hud::estado_energia(arbol("sobremesa")), std::nullopt);

    struct Caso {
        const char* que;
        std::vector<FuenteAlimentacion> fuentes;
        std::optional<EnergiaEquipo> esperado;
    };
    auto sin_tiempo = pila(50, "Discharging");
    auto con_tiempo = sin_tiempo;
    // The estimate is in seconds and the result in minutes: 5400 / 60 is 90.
    con_tiempo.segundos_para_vaciar = 5400;
    auto por_carga = sin_tiempo;
    // Copied from the battery without an estimate, so the time has to be worked out: 2000000 /
    // 1000000 is 2 hours, giving 120 minutes.
    por_carga.carga_ahora = 2000000;
    por_carga.corriente_ahora = 1000000;
    auto de_dispositivo = pila(30, "Discharging");
    de_dispositivo.ambito = "Device";
    auto ausente = pila(30, "Discharging");
    ausente.presente = false;
    auto sin_nivel = pila(0, "Discharging");
    // The level is emptied, not left at 0, because an absent reading and a flat battery are
    // different inputs.
    sin_nivel.capacidad.reset();
    // An "Unknown" state is settled by the supply and the level: on mains, 80 counts as charging
    // and 100 does not. An explicit "Not charging" is taken at its word at 80. Minutes are dropped
    // once mains is online, even when the kernel gives an estimate.
    const Caso casos[] = {
        {"no time estimate", {sin_tiempo}, EnergiaEquipo{50, false, false, std::nullopt}},
        {"the kernel's own estimate", {con_tiempo}, EnergiaEquipo{50, false, false, 90}},
        {"charge over current", {por_carga}, EnergiaEquipo{50, false, false, 120}},
        {"minutes only on battery", {con_tiempo, red(true)}, EnergiaEquipo{50, true, false, std::nullopt}},
        {"unknown state on mains below full charges", {pila(80, "Unknown"), red(true)}, EnergiaEquipo{80, true, true, std::nullopt}},
        {"unknown state on mains when full", {pila(100, "Unknown"), red(true)}, EnergiaEquipo{100, true, false, std::nullopt}},
        {"not charging on mains", {pila(80, "Not charging"), red(true)}, EnergiaEquipo{80, true, false, std::nullopt}},
        {"a USB-C source counts as mains", {pila(80, "Unknown"), red(true, "USB")}, EnergiaEquipo{80, true, true, std::nullopt}},
        {"an adapter that is off", {pila(80, "Discharging"), red(false)}, EnergiaEquipo{80, false, false, std::nullopt}},
        {"a level above 100 is no battery", {pila(120, "Discharging")}, std::nullopt},
        {"no level is no battery", {sin_nivel}, std::nullopt},
        {"a device's battery is not the PC's", {de_dispositivo, red(true)}, std::nullopt},
        {"an empty bay", {ausente}, std::nullopt},
        {"nothing at all", {}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(hud::estado_energia(c.fuentes), c.esperado) << c.que;
}

// A name the user gave to that id comes first, unless it is blank. Next comes the label of a known
// type, which replaces the device's own name. For "otro" the device's name is used, cut to twelve
// characters: "Cámara ñandú" takes 15 bytes in UTF-8, so a cut at 12 bytes would leave "Cámara
// ñan".
TEST(NombrePeriferico, el_del_usuario_o_el_de_su_tipo) {
    const std::map<std::string, std::string> nombres{{"ps:mando", "El de Lucas"}, {"bt:cascos", "   "}};
    struct Caso {
        const char* id;
        const char* tipo;
        const char* nombre;
        const char* esperado;
    };
    const Caso casos[] = {
        {"ps:mando", "mando", "DualSense", "El de Lucas"},
        {"bt:cascos", "cascos", "WH-1000XM4", "Cascos"},  // a blank own name does not count
        {"x:1", "teclado", "K3", "Teclado"},
        {"x:2", "raton", "G305", "Ratón"},
        {"x:3", "mando", "Pad", "Mando"},
        {"x:4", "movil", "Pixel", "Móvil"},
        {"x:5", "otro", "Altavoz de la cocina", "Altavoz de l"},
        {"x:6", "otro", "Cámara ñandú azul", "Cámara ñandú"},  // twelve characters, not bytes
        {"x:7", "otro", "", ""},
    };
    for (const auto& c : casos) {
        bateria::Bateria b;
        b.id = c.id;
        b.tipo = c.tipo;
        b.nombre = c.nombre;
        EXPECT_EQ(hud::nombre_periferico(b, nombres), c.esperado) << c.id;
    }
}

TEST(NombrePeriferico, los_nombres_del_usuario_vienen_de_hud_json) {
    plataforma::prueba::Maquina maquina;
    fs::path datos = maquina.raiz() / "datos";
    fs::create_directories(datos);
    auto ctx = nucleo::Contexto::crear(datos);
    // nombres_baterias() takes no folder, so the context has to be made current here for it to
    // find this test's hud.json. The folder is created before the context that points at it.
    nucleo::Ambito ambito{ctx};
    EXPECT_TRUE(hud::nombres_baterias().empty());
    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before the next read. The numeric id and the bare string are entries of the wrong
    // shape: they are skipped without losing the good one beside them.
    std::ofstream(datos / "hud.json") << R"({"activo": true, "baterias": [{"id": "ps:mando", "nombre": "Lucas"}, {"id": 3}, "x"]})";
    // The earlier call found no file, so this result also shows that the empty answer was not
    // kept.
    EXPECT_EQ(hud::nombres_baterias(), (std::map<std::string, std::string>{{"ps:mando", "Lucas"}}));
    // A damaged file belongs to the HUD's settings: it is read as no names and left where it is.
    std::ofstream(datos / "hud.json") << "{no";
    EXPECT_TRUE(hud::nombres_baterias().empty());
    EXPECT_TRUE(fs::exists(datos / "hud.json"));
}

TEST(LecturaHud, la_lectura_vacia_lleva_cada_clave_en_orden) {
    // Comparing the written text, not the parsed object, makes key order part of the check. An
    // absent reading is null, while lists and the source map are empty containers, so the page
    // finds the same keys whatever was measured.
    EXPECT_EQ(nucleo::json::escribir(hud::a_json(hud::Lectura{})),
              R"({"fps":null,"frametime_ms":null,"cpu_uso":null,"cpu_mhz":null,"gpu_uso":null,"gpu_mhz":null,)"
              R"("gpu_mem_mhz":null,"gpu_temp":null,"gpu_ventilador":null,"gpu_consumo":null,"vram_gb":null,)"
              R"("vram_total_gb":null,"ram_gb":null,"ram_total_gb":null,"cpu_temp":null,"cpu_consumo_w":null,)"
              R"("ram_temp":null,"gpu_hotspot":null,"gpu_vram_temp":null,"gpu_consumo_w":null,"cpu_vcore":null,)"
              R"("cpu_ventilador":null,"placa_vrm":null,"placa_chipset":null,"placa_sistema":null,"placa_bomba":null,)"
              R"("cpu_ppt":null,"cpu_tdc":null,"cpu_edc":null,"cpu_soc_v":null,"cpu_fclk":null,"programas":[],)"
              R"("fuentes":{},"alerta_conector":null,"alerta_temp":null,"baterias":[],"bateria_equipo":null})");
}

// Stands in for the hardware reading: it hands back whatever the test put in h, so the expected
// figures do not depend on the machine running the tests.
class InstantaneaFija final : public fps::Instantanea {
public:
    gpu_extra::LecturaHud h;
    int llamadas = 0;
    gpu_extra::LecturaHud instantanea() override {
        ++llamadas;
        return h;
    }
};

TEST(LecturaHud, valores_bateria_y_equipo) {
    hud::Lectura l;
    // Widened to double this is about 41.2999992, and the JSON has to show 41.3.
    l.valores.gpu_temp = 41.3f;
    l.valores.cpu_mhz = 4200;
    l.valores.programas = {"HWiNFO"};
    l.valores.fuentes = {{"gpu_temp", "amdgpu"}};
    // No level is set, only the notice explaining why. The battery must still be listed, with a
    // null level and its notice, and not be dropped or shown as 0.
    bateria::Bateria sin_nivel;
    sin_nivel.id = "mando:pad";
    sin_nivel.tipo = "mando";
    sin_nivel.nombre = "Pad";
    sin_nivel.aviso = "Este mando no dice su batería de verdad (Windows da siempre lo mismo): por eso no sale el nivel.";
    l.baterias = {sin_nivel};
    // No time estimate, so "minutos" has to appear as null and not be left out.
    l.equipo = EnergiaEquipo{71, false, false, std::nullopt};
    Json j = hud::a_json(l);
    EXPECT_EQ(nucleo::json::escribir(j["gpu_temp"]), "41.3");  // not the single-precision value's double
    EXPECT_EQ(j["cpu_mhz"], 4200);
    EXPECT_EQ(j["programas"], Json::array({"HWiNFO"}));
    EXPECT_EQ(nucleo::json::escribir(j["fuentes"]), R"({"gpu_temp":"amdgpu"})");
    EXPECT_EQ(nucleo::json::escribir(j["baterias"][0]),
              R"({"id":"mando:pad","tipo":"mando","nombre":"Pad","nivel":null,"cargando":false,"micro":null,"aviso":"Este mando no dice su batería de verdad (Windows da siempre lo mismo): por eso no sale el nivel."})");
    EXPECT_EQ(nucleo::json::escribir(j["bateria_equipo"]), R"({"nivel":71,"enchufado":false,"cargando":false,"minutos":null})");
}

TEST(LecturaHud, las_baterias_solo_cuando_se_piden) {
    plataforma::prueba::Maquina maquina;
    fs::create_directories(maquina.raiz() / "datos");
    auto ctx = nucleo::Contexto::crear(maquina.raiz() / "datos");
    nucleo::Ambito ambito{ctx};
    // leer_datos() is not handed its power or Bluetooth source, so both are replaced through these
    // setters before the first reading. They outlast the test's own variables, hence the reset to
    // null at the end.
    plataforma::fijar_alimentacion(plataforma::alimentacion_linux(fs::path(apoyo::carpeta_fixtures()) / "power_supply/portatil"));
    plataforma::fijar_bluetooth(std::make_shared<plataforma::prueba::BluetoothFalso>());
    InstantaneaFija i;
    i.h.fps = 60;
    const auto baterias = bateria::crear_estado();
    // A null battery state means peripherals were not asked for. The figures and the PC's own
    // battery, 71 in the recorded tree, are read all the same.
    auto sin = hud::leer_datos(nullptr, i);
    EXPECT_TRUE(sin.baterias.empty());
    EXPECT_EQ(sin.valores.fps, 60.0f);
    EXPECT_EQ(sin.equipo->nivel, 71);
    // Waiting for pending tasks before the state is first passed in keeps the two halves apart:
    // work begun by the call above would end here and not be mistaken for the next call's.
    ASSERT_TRUE(nucleo::esperar_tareas(20s));  // no reading was started either
    hud::leer_datos(baterias.get(), i);  // the first call starts the readings and returns at once
    // The readings run in the background and leave their results in the state, so they must finish
    // before the second call, which is the one that returns them. Without this wait the count
    // below would depend on timing.
    ASSERT_TRUE(nucleo::esperar_tareas(20s));
    auto con = hud::leer_datos(baterias.get(), i);
    EXPECT_EQ(con.baterias.size(), 4u);
    plataforma::fijar_alimentacion(nullptr);
    plataforma::fijar_bluetooth(nullptr);
}

// With a main window, the reading is skipped when it is known to be hidden or known to be
// minimised. An empty optional is a query that failed, and it does not stop the reading by itself:
// with visibility unknown, the minimised answer still decides.
TEST(LecturaHud, debe_leer) {
    struct Caso {
        // The fields are whether the window exists, whether it is visible and whether it is
        // minimised; the last two can be empty.
        fps::EstadoPrincipal e;
        bool leer;
    };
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
