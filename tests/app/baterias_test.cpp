// The batteries and the HUD page's live reading through the real start-up: hud_lectura,
// bateria_registro and baterias_play_vyr, on fixture power supplies, Bluetooth devices, HID
// devices and sound cards, and BlueZ's own mock on a private bus.
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/dbusmock.hpp"
#include "apoyo/bus_privado.hpp"
#include "apoyo/equipos_linux.hpp"
#include "apoyo/rutas.hpp"
#include "app/ventana_principal.hpp"
#include "hud/lectura.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/bluetooth.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/hid_falso.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fixture machine's power supplies, counting how often they are read.
class AlimentacionContada final : public plataforma::Alimentacion {
public:
    // The argument names a folder of the power_supply fixtures; the tests use "portatil" and
    // "sobremesa".
    explicit AlimentacionContada(const char* arbol)
        : real_(plataforma::alimentacion_linux(fs::path(apoyo::carpeta_fixtures()) / "power_supply" / arbol)) {}
    std::vector<plataforma::FuenteAlimentacion> fuentes() override {
        ++lecturas;
        return real_->fuentes();
    }
    // Atomic so that a reading made by a background task can raise it while the test looks at it.
    std::atomic<int> lecturas{0};

private:
    std::shared_ptr<plataforma::Alimentacion> real_;
};

// Reports one connected headset at 80 % on every read, which is where the "bt:wh-1000xm4" entries
// at level 80 come from. Like the power supply double, it counts its reads so a test can prove
// that none took place.
class BluetoothContado final : public plataforma::Bluetooth {
public:
    std::vector<plataforma::DispositivoBluetooth> dispositivos() override {
        ++lecturas;
        plataforma::DispositivoBluetooth d;
        d.nombre = "WH-1000XM4";
        d.conectado = true;
        d.bateria = 80;
        return {d};
    }
    std::atomic<int> lecturas{0};
};

// Built from a default Datos instead of a written-out text, so the comparison keeps up when a_json
// gains a key.
Json hud_vacia() { return hud::a_json(hud::Datos{}); }

// The doubles are installed through global setters, so they must be in place before the
// application starts and be removed only after it is gone. Tests that need HID devices, a sound
// card or environment variables prepare them before calling arrancar.
class BateriasApp : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    std::shared_ptr<AlimentacionContada> alimentacion;
    std::shared_ptr<BluetoothContado> bluetooth = std::make_shared<BluetoothContado>();
    std::shared_ptr<plataforma::prueba::HidFalso> hid = std::make_shared<plataforma::prueba::HidFalso>();
    // The machine's sound cards: none unless a test builds a device tree under `equipo`.
    fs::path equipo = maquina.raiz() / "equipo";
    std::optional<apoyo::AplicacionPrueba> a;

    // Installs the sources first and starts the application afterwards. Without a second argument
    // the counted Bluetooth double is used. The main window is created and shown because
    // hud_lectura gives an empty reading while it is hidden or minimized.
    void arrancar(const char* arbol, std::shared_ptr<plataforma::Bluetooth> bt = nullptr) {
        alimentacion = std::make_shared<AlimentacionContada>(arbol);
        plataforma::fijar_alimentacion(alimentacion);
        plataforma::fijar_bluetooth(bt ? bt : bluetooth);
        plataforma::hid::fijar_acceso(hid);
        plataforma::fijar_aparatos_sonido(plataforma::aparatos_sonido_linux(equipo));
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        ASSERT_TRUE((*a)->crear_ventana(app::ventana::config_principal()));
        ASSERT_TRUE(a->shell->operar_ventana("main", "show", Json::object()));
    }
    void TearDown() override {
        // The application goes first, while the sources it was started with are still installed.
        a.reset();
        plataforma::fijar_alimentacion(nullptr);
        plataforma::fijar_bluetooth(nullptr);
        plataforma::hid::fijar_acceso(nullptr);
        plataforma::fijar_aparatos_sonido(nullptr);
    }
    Json respuesta(const std::string& comando) {
        auto r = a->llamar(comando);
        EXPECT_TRUE(r.exito) << r.error;
        return *nucleo::json::analizar(r.json);
    }
    // Gives the battery with this id the name "Lucas", which baterias_play_vyr must then show in
    // place of the generic "Mando". The temporary stream closes at the end of its statement, so
    // the file is complete before it is checked.
    void escribir_hud() {
        const fs::path ruta = *nucleo::ruta_datos("hud.json");
        fs::create_directories(ruta.parent_path());
        std::ofstream(ruta) << R"({"hud": {"baterias": [{"id": "ps:mando de playstation", "nombre": "Lucas"}]}})";
        ASSERT_TRUE(fs::exists(ruta)) << ruta;
    }
    // The first call starts the readings; once they are in, the next call shows them.
    void leer_baterias() {
        respuesta("hud_lectura");
        ASSERT_TRUE(nucleo::esperar_tareas(30s));
    }
};

// The order counts: the test compares this list as a sequence with the keys of the answer, so a
// new key has to be added here at the position where the answer carries it.
const char* const kClaves[] = {"fps", "frametime_ms", "cpu_uso", "cpu_mhz", "gpu_uso", "gpu_mhz", "gpu_mem_mhz", "gpu_temp",
                               "gpu_ventilador", "gpu_consumo", "vram_gb", "vram_total_gb", "ram_gb", "ram_total_gb",
                               "cpu_temp", "cpu_consumo_w", "ram_temp", "gpu_hotspot", "gpu_vram_temp", "gpu_consumo_w",
                               "cpu_vcore", "cpu_ventilador", "placa_vrm", "placa_chipset", "placa_sistema", "placa_bomba",
                               "cpu_ppt", "cpu_tdc", "cpu_edc", "cpu_soc_v", "cpu_fclk", "programas", "fuentes",
                               "alerta_conector", "alerta_temp", "baterias", "bateria_equipo"};

TEST_F(BateriasApp, hud_lectura_da_cada_clave_en_orden_con_las_baterias) {
    arrancar("portatil");
    Json j = respuesta("hud_lectura");
    std::vector<std::string> claves;
    // This relies on Json keeping insertion order; with sorted keys the sequence could not match
    // kClaves, which is not alphabetical.
    for (auto it = j.begin(); it != j.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, std::vector<std::string>(std::begin(kClaves), std::end(kClaves)));
    // Checked before waiting for any task: the machine's own battery is already in the first
    // answer, while the peripherals are looked for only in the second. The 261 minutes are 4 h 21
    // min.
    EXPECT_EQ(nucleo::json::escribir(j["bateria_equipo"]), R"({"nivel":71,"enchufado":false,"cargando":false,"minutos":261})");
    EXPECT_EQ(j["alerta_conector"], nullptr);
    ASSERT_TRUE(nucleo::esperar_tareas(30s));
    j = respuesta("hud_lectura");
    std::vector<std::string> ids;
    for (const auto& b : j["baterias"]) ids.push_back(b["id"].get<std::string>());
    // The entries are expected in alphabetical order of id, whatever source each one came from.
    EXPECT_EQ(ids, (std::vector<std::string>{"bt:wh-1000xm4", "hid:keychron k3",
                                             "logitech:logitech g305 lightspeed wireless gaming mouse",
                                             "ps:mando de playstation", "switch:mando de switch"}));
    EXPECT_EQ(nucleo::json::escribir(j["baterias"][0]),
              R"({"id":"bt:wh-1000xm4","tipo":"cascos","nombre":"WH-1000XM4","nivel":80,"cargando":false,"micro":null,"aviso":null})");
}

TEST_F(BateriasApp, con_la_ventana_minimizada_da_la_lectura_vacia_sin_leer_nada) {
    arrancar("portatil");
    ASSERT_TRUE(a->shell->operar_ventana("main", "minimize", Json::object()));
    auto r = a->llamar("hud_lectura");
    ASSERT_TRUE(r.exito);
    EXPECT_EQ(*nucleo::json::analizar(r.json), hud_vacia());
    // Waiting first gives any background reading the time to finish; without it, one started by
    // mistake could still be pending when the counters are compared with zero.
    ASSERT_TRUE(nucleo::esperar_tareas(30s));
    EXPECT_EQ(alimentacion->lecturas, 0);
    EXPECT_EQ(bluetooth->lecturas, 0);
    // Hidden is the same; shown again, the reading is taken.
    ASSERT_TRUE(a->shell->operar_ventana("main", "unminimize", Json::object()));
    // The window is restored before it is hidden, so that being hidden is the only reason left for
    // the empty answer.
    ASSERT_TRUE(a->shell->operar_ventana("main", "hide", Json::object()));
    EXPECT_EQ(respuesta("hud_lectura"), hud_vacia());
    ASSERT_TRUE(a->shell->operar_ventana("main", "show", Json::object()));
    EXPECT_EQ(respuesta("hud_lectura")["bateria_equipo"]["nivel"], 71);
    // Only that a reading took place matters, so the number of reads is left open.
    EXPECT_GT(alimentacion->lecturas, 0);
}

TEST_F(BateriasApp, baterias_play_vyr_con_el_equipo_primero_y_solo_mandos_y_cascos) {
    arrancar("portatil");
    escribir_hud();
    // Asked before the peripherals have been read, so only the machine's battery can appear.
    EXPECT_EQ(nucleo::json::escribir(respuesta("baterias_play_vyr")),
              R"([{"tipo":"equipo","nombre":"Batería","nivel":71,"cargando":false}])");
    leer_baterias();
    // Of the five peripherals in this fixture, the "hid:keychron k3" and "logitech:" entries are
    // dropped. The headset and the second pad get generic names, while the first pad keeps the
    // name set in hud.json.
    EXPECT_EQ(nucleo::json::escribir(respuesta("baterias_play_vyr")),
              R"([{"tipo":"equipo","nombre":"Batería","nivel":71,"cargando":false},)"
              R"({"tipo":"cascos","nombre":"Cascos","nivel":80,"cargando":false},)"
              R"({"tipo":"mando","nombre":"Lucas","nivel":55,"cargando":true},)"
              R"({"tipo":"mando","nombre":"Mando","nivel":75,"cargando":false}])");
}

TEST_F(BateriasApp, baterias_play_vyr_en_un_sobremesa_empieza_por_los_mandos) {
    // This fixture gives the machine no battery of its own, so the "equipo" entry that leads the
    // list with "portatil" is absent.
    arrancar("sobremesa");
    leer_baterias();
    // The only battery is a mouse's, which the gamepad mode never shows.
    EXPECT_EQ(nucleo::json::escribir(respuesta("baterias_play_vyr")), R"([{"tipo":"cascos","nombre":"Cascos","nivel":80,"cargando":false}])");
}

TEST_F(BateriasApp, bateria_registro_junta_los_registros) {
    fs::path run = maquina.raiz() / "run";
    fs::create_directories(run);
    // The XDG convention wants the runtime folder to be accessible to its owner alone, so the
    // permissions are replaced, not added to.
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    // Set before arrancar, so the application has the private runtime folder from its start.
    maquina.variable("XDG_RUNTIME_DIR", run.string());
    arrancar("sobremesa");
    // With no log present the answer is an empty string, not an error.
    EXPECT_EQ(respuesta("bateria_registro"), "");
    std::ofstream(run / "VornelleKestrun-razer.txt") << "2026-01-01 10:00:00 1532:00b4 sin respuesta\n";
    EXPECT_EQ(respuesta("bateria_registro"), "== VornelleKestrun-razer.txt\n2026-01-01 10:00:00 1532:00b4 sin respuesta\n");
    // The five logs, each under its name, in their order; a blank one left out.
    std::ofstream(run / "VornelleKestrun-compx.txt") << "c\n";
    std::ofstream(run / "VornelleKestrun-mandos.txt") << "m\n";
    std::ofstream(run / "VornelleKestrun-8bitdo.txt") << "  \n";
    std::ofstream(run / "VornelleKestrun-arctis.txt") << "a\n";
    // The expected order, arctis, mandos, razer, compx, is neither alphabetical nor the order of
    // creation, so it has to come from the command itself. Each log keeps its final line break and
    // one more separates it from the next, which leaves an empty line between sections. The 8bitdo
    // log holds only spaces and a line break, and that counts as blank.
    EXPECT_EQ(respuesta("bateria_registro"), "== VornelleKestrun-arctis.txt\na\n\n== VornelleKestrun-mandos.txt\nm\n\n"
                                             "== VornelleKestrun-razer.txt\n2026-01-01 10:00:00 1532:00b4 sin respuesta\n\n"
                                             "== VornelleKestrun-compx.txt\nc\n");
}

TEST_F(BateriasApp, un_mando_leido_por_hid_sale_en_la_lectura) {
    plataforma::hid::Interfaz i;
    i.vendedor = 0x057E;
    i.producto = 0x2009;
    i.pagina = 0x0001;
    i.uso = 0x0005;
    i.serie = "98b6e9";
    // agregar hands back the device double, so its input can be queued before the application
    // starts. From the single report {0x30, 0x00, 0x90} the reading is expected to be level 100
    // and charging.
    hid->agregar(i)->entrada = {{0x30, 0x00, 0x90}};
    arrancar("sobremesa");
    leer_baterias();
    auto j = respuesta("hud_lectura");
    // Stays empty if no entry has that id, and the comparison below then fails.
    std::string encontrada;
    for (const auto& b : j["baterias"])
        if (b["id"] == "switch:mando pro de switch") encontrada = nucleo::json::escribir(b);
    EXPECT_EQ(encontrada,
              R"({"id":"switch:mando pro de switch","tipo":"mando","nombre":"Mando Pro de Switch","nivel":100,"cargando":true,"micro":null,"aviso":null})");
}

// A USB headset whose sound card the device tree shows: listed with its notice until its own
// protocol answers, then only the reading. The gamepad mode never shows an entry without a level.
TEST_F(BateriasApp, unos_cascos_usb_salen_con_su_aviso_hasta_que_dan_nivel) {
    apoyo::linux_equipo::Arbol arbol(equipo);
    // The same headset is described twice, with equal vendor and product numbers: here as a USB
    // device with a sound card on interface 0, and below as a HID device on interface 5. The first
    // is enough to list it; the second is what can give its level.
    const std::string cascos = arbol.usb({"pci0000:00/0000:00:14.0/usb1/1-5", 0x1038, 0x12AD, "SteelSeries Arctis 7", "", 5});
    arbol.sonido(arbol.interfaz(cascos, 0), "card3");
    plataforma::hid::Interfaz i;
    i.vendedor = 0x1038;
    i.producto = 0x12AD;
    i.interfaz = 5;
    i.pagina = 0xFF00;
    i.uso = 0x0001;
    auto arctis = hid->agregar(i);
    // While the HID interface refuses to open there is no level to read, so the headset is known
    // from its sound card alone.
    arctis->abre = false;
    // Answers the request {0x06, 0x18} with {0x06, 0x18, 35} and any other write with nothing. The
    // 35 is the level expected at the end of the test.
    arctis->al_escribir = [](const std::vector<std::uint8_t>& w) {
        return w == std::vector<std::uint8_t>{0x06, 0x18} ? std::vector<std::vector<std::uint8_t>>{{0x06, 0x18, 35}}
                                                          : std::vector<std::vector<std::uint8_t>>{};
    };
    arrancar("sobremesa");
    leer_baterias();
    auto de_cascos = [&] {
        std::vector<std::string> r;
        // Held in a local because looping directly over a member of the returned temporary would,
        // before C++23, leave the loop with a dangling reference.
        const Json j = respuesta("hud_lectura");
        for (const auto& b : j["baterias"])
            if (b["tipo"] == "cascos") r.push_back(nucleo::json::escribir(b));
        return r;
    };
    EXPECT_EQ(de_cascos(), (std::vector<std::string>{
                               R"({"id":"bt:wh-1000xm4","tipo":"cascos","nombre":"WH-1000XM4","nivel":80,"cargando":false,"micro":null,"aviso":null})",
                               R"({"id":"casco:steelseries arctis 7","tipo":"cascos","nombre":"SteelSeries Arctis 7","nivel":null,)"
                               R"("cargando":false,"micro":null,"aviso":"Batería aún no compatible (la añadiré más adelante)."})"}));
    EXPECT_EQ(nucleo::json::escribir(respuesta("baterias_play_vyr")), R"([{"tipo":"cascos","nombre":"Cascos","nivel":80,"cargando":false}])");

    // From here the same device answers. The clock is moved on 2 s before new readings are
    // requested, and they are awaited so that the next answer can show the level.
    arctis->abre = true;
    maquina.reloj().avanzar(2s);
    leer_baterias();
    // The "casco:" entry with its notice must be gone, replaced by the "steelseries:" one: the
    // headset appears once, not under both ids.
    EXPECT_EQ(de_cascos(), (std::vector<std::string>{
                               R"({"id":"bt:wh-1000xm4","tipo":"cascos","nombre":"WH-1000XM4","nivel":80,"cargando":false,"micro":null,"aviso":null})",
                               R"({"id":"steelseries:steelseries arctis 7","tipo":"cascos","nombre":"SteelSeries Arctis 7","nivel":35,)"
                               R"("cargando":false,"micro":null,"aviso":null})"}));
}

// BlueZ as its own D-Bus mock (python3-dbusmock's bluez5 template) on a private bus: an adapter,
// a connected headset with a Battery1 interface added, and a paired pad that is not connected.
class BluezMock : public apoyo::MockDbus {
public:
    BluezMock() : MockDbus("bluez5", "org.bluez") {}
    bool llamar(const char* ruta, const char* interfaz, const char* metodo, GVariant* argumentos) {
        return ordenar(ruta, interfaz, metodo, argumentos);
    }
};

TEST_F(BateriasApp, bluez_da_las_entradas_bt) {
    BluezMock bluez;
    ASSERT_TRUE(bluez.listo());
    // The adapter has to exist before the devices, which are added under its name, hci0. Each
    // device's object path is its address with underscores for colons: 14:3F:A6:01:02:03 becomes
    // dev_14_3F_A6_01_02_03.
    ASSERT_TRUE(bluez.llamar("/", "org.bluez.Mock", "AddAdapter", g_variant_new("(ss)", "hci0", "Equipo")));
    ASSERT_TRUE(bluez.llamar("/", "org.bluez.Mock", "AddDevice", g_variant_new("(sss)", "hci0", "14:3F:A6:01:02:03", "WH-1000XM4")));
    ASSERT_TRUE(bluez.llamar("/", "org.bluez.Mock", "ConnectDevice", g_variant_new("(ss)", "hci0", "14:3F:A6:01:02:03")));
    GVariantBuilder p;
    g_variant_builder_init(&p, G_VARIANT_TYPE("a{sv}"));
    // Percentage is a byte in BlueZ's Battery1 interface, hence g_variant_new_byte and not a plain
    // integer.
    g_variant_builder_add(&p, "{sv}", "Percentage", g_variant_new_byte(82));
    // g_variant_new ends the builder passed for a{sv}, so it needs no separate end, and the second
    // device uses a builder of its own.
    ASSERT_TRUE(bluez.llamar("/org/bluez/hci0/dev_14_3F_A6_01_02_03", "org.freedesktop.DBus.Mock", "AddProperties",
                             g_variant_new("(sa{sv})", "org.bluez.Battery1", &p)));
    // No ConnectDevice follows for this pad, so it carries a level of 40 while remaining
    // disconnected.
    ASSERT_TRUE(bluez.llamar("/", "org.bluez.Mock", "AddDevice", g_variant_new("(sss)", "hci0", "98:7A:14:0A:0B:0C", "Xbox Wireless Controller")));
    GVariantBuilder q;
    g_variant_builder_init(&q, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&q, "{sv}", "Percentage", g_variant_new_byte(40));
    ASSERT_TRUE(bluez.llamar("/org/bluez/hci0/dev_98_7A_14_0A_0B_0C", "org.freedesktop.DBus.Mock", "AddProperties",
                             g_variant_new("(sa{sv})", "org.bluez.Battery1", &q)));

    // The real BlueZ client, pointed at the private bus, takes the place of the counted double.
    // The level proves which one answered: the mock says 82, the double would say 80.
    arrancar("sobremesa", plataforma::bluetooth_bluez(bluez.direccion()));
    leer_baterias();
    std::vector<std::string> bt;
    const Json j = respuesta("hud_lectura");
    // rfind with position 0 matches only at the start of the id, so entries from the other sources
    // are passed over.
    for (const auto& b : j["baterias"])
        if (b["id"].get<std::string>().rfind("bt:", 0) == 0) bt.push_back(nucleo::json::escribir(b));
    // The pad BlueZ knows but is not connected holds a stale level: it is left out.
    EXPECT_EQ(bt, (std::vector<std::string>{
                      R"({"id":"bt:wh-1000xm4","tipo":"cascos","nombre":"WH-1000XM4","nivel":82,"cargando":false,"micro":null,"aviso":null})"}));
}

}  // namespace
