// The hardware profile through the real start-up: hw_estado, hw_refrescar and hw_panel.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/equipos_linux.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/inventario_fijo.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"

namespace {

namespace fs = std::filesystem;

using apoyo::InventarioFijo;

// Runs the hardware commands against a started application with a fixed inventory and compares the
// same profile in up to three places: the "hw" event, the answer of hw_estado and hw.json in the
// data folder. hw_refrescar answers null and the profile arrives later as an event, so a test that
// refreshes first waits on the number of events and only then reads a result. The subscription's
// callback and the tests share the list of events under one mutex.
Json leer_json(const fs::path& ruta) { return *nucleo::json::analizar(apoyo::leer(ruta)); }

class HwApp : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;
    // Guards eventos, which the subscription's callback fills while the test polls its size
    // through vistos().
    std::mutex m;
    std::vector<Json> eventos;
    std::optional<nucleo::Suscripcion> sub;

    void SetUp() override {
        plataforma::fijar_inventario(std::make_shared<InventarioFijo>(
            leer_json(fs::path(apoyo::carpeta_fixtures()) / "hw" / "escritorio_dos_graficas.consulta.json")));
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        sub.emplace([this](const std::string& n, const Json& c) {
            // Other events are dropped, so vistos() counts hardware profiles and nothing else.
            if (n != "hw") return;
            std::lock_guard g(m);
            eventos.push_back(c);
        });
    }
    void TearDown() override {
        // The subscription ends first: its callback holds this and writes to eventos, so it must
        // not outlive the fixture.
        sub.reset();
        a.reset();
        plataforma::fijar_inventario(nullptr);
    }
    std::size_t vistos() {
        std::lock_guard g(m);
        return eventos.size();
    }
    // For commands that must succeed; an expected refusal goes through despachar directly, as at
    // the end of the hw_panel test.
    Json respuesta(const std::string& comando, Json args = Json::object()) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << r.error;
        return *nucleo::json::analizar(r.json);
    }
};

TEST_F(HwApp, sin_perfil_responde_null_y_tras_refrescar_el_perfil) {
    EXPECT_TRUE(respuesta("hw_estado").is_null());
    EXPECT_TRUE(respuesta("hw_refrescar").is_null());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return vistos() == 1; }));
    Json evento;
    {
        std::lock_guard g(m);
        evento = eventos.front();
    }
    EXPECT_EQ(evento["cpu_modelo"], "AMD Ryzen 7 7800X3D");
    EXPECT_EQ(evento["gpus"], "NVIDIA GeForce RTX 4070 + AMD Radeon Graphics (2 CU)");
    Json estado = respuesta("hw_estado");
    EXPECT_EQ(estado, evento);
    EXPECT_EQ(leer_json(datos / "hw.json"), estado);
}

TEST_F(HwApp, hw_panel_pone_y_quita_el_tipo_de_panel) {
    ASSERT_TRUE(respuesta("hw_refrescar").is_null());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return vistos() == 1; }));

    Json r = respuesta("hw_panel", {{"codigo", "GSM5BBF"}, {"panel", "OLED"}});
    EXPECT_EQ(r["pantalla_panel"], "OLED");
    EXPECT_EQ(r["monitores"][0]["panel"], "OLED");
    // The choice has its own file, keyed by the monitor's code, apart from the profile that a
    // rescan writes anew.
    EXPECT_EQ(apoyo::leer(datos / "paneles.json"), R"({"GSM5BBF":"OLED"})");
    EXPECT_EQ(leer_json(datos / "hw.json")["pantalla_panel"], "OLED");
    EXPECT_EQ(respuesta("hw_estado")["monitores"][0]["panel"], "OLED");

    // A later rescan keeps the user's choice.
    ASSERT_TRUE(respuesta("hw_refrescar").is_null());
    // Nothing clears eventos, so the count is cumulative: 1 from the first refresh, 2 once the
    // rescan has finished.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return vistos() == 2; }));
    EXPECT_EQ(respuesta("hw_estado")["pantalla_panel"], "OLED");

    r = respuesta("hw_panel", {{"codigo", "GSM5BBF"}, {"panel", ""}});
    EXPECT_EQ(r["pantalla_panel"], "");
    // An empty panel removes the entry instead of storing an empty text under the code.
    EXPECT_EQ(apoyo::leer(datos / "paneles.json"), "{}");
    EXPECT_EQ(leer_json(datos / "hw.json")["monitores"][0]["panel"], "");

    // Leaving panel out is refused; it does not count as the empty text that clears the choice.
    EXPECT_FALSE(a->despachar("hw_panel", {{"codigo", "GSM5BBF"}}).exito);
}

TEST_F(HwApp, un_perfil_guardado_se_lee_al_arrancar) {
    // The application from SetUp has to go first, so that the next one finds the file when it
    // starts.
    a.reset();
    apoyo::escribir(datos / "hw.json", R"({"cpu_modelo": "Intel Core i5-12400F", "gpu_sin_controlador": "NVIDIA"})");
    a.emplace();
    Json estado = respuesta("hw_estado");
    EXPECT_EQ(estado["cpu_modelo"], "Intel Core i5-12400F");
    EXPECT_EQ(estado["gpu_sin_controlador"], "NVIDIA");
    // The file holds two keys and the answer 61: a partial file still gives a profile with its
    // full set of keys.
    EXPECT_EQ(estado.size(), 61u);
}

// This host's inventory, read from a Steam Deck's fixture tree, through the command and the event.
TEST_F(HwApp, el_inventario_de_este_sistema_llega_por_hw_refrescar) {
    apoyo::CarpetaTemporal raiz;
    auto equipo = apoyo::linux_equipo::steam_deck(raiz.ruta());
    for (const auto& [k, v] : equipo.variables) maquina.entorno().fijar_variable(k, v);
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    monitores->fijar(equipo.monitores);
    plataforma::fijar_monitores(monitores);
    // A headset paired over Bluetooth reaches the profile through the Bluetooth service.
    auto bluetooth = std::make_shared<plataforma::prueba::BluetoothFalso>();
    bluetooth->fijar({apoyo::linux_equipo::bt("14:3F:A6:01:02:03", "WH-1000XM4", "audio-headset", "bluetooth:v054Cp0D58d0510",
                                              {"0000110b", "0000111e"}, true, false)});
    plataforma::fijar_bluetooth(bluetooth);
    // Replaces SetUp's fixture while the application is already running; the refresh below must
    // use this inventory, not the one present at start.
    plataforma::fijar_inventario(plataforma::inventario_linux(raiz.ruta()));

    EXPECT_TRUE(respuesta("hw_refrescar").is_null());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return vistos() == 1; }));
    // The profile is complete once its event has arrived, so the fakes can go: hw_estado below
    // answers from what was kept.
    plataforma::fijar_monitores(nullptr);
    plataforma::fijar_bluetooth(nullptr);
    Json evento;
    {
        std::lock_guard g(m);
        evento = eventos.front();
    }
    EXPECT_EQ(evento["cpu_modelo"], "AMD Custom APU 0405");
    EXPECT_EQ(evento["steam_deck"], true);
    EXPECT_EQ(evento["ram_gb"], 16);
    EXPECT_EQ(evento["ram_tipo"], "LPDDR5");
    EXPECT_EQ(evento["red_tipo"], "Wi-Fi");
    EXPECT_EQ(evento["pais"], "US");
    EXPECT_EQ(evento["pantalla"], "1280x800");
    // The paired device's name carries no maker; the profile puts it in front.
    EXPECT_EQ(evento["cascos"], "Sony WH-1000XM4");
    EXPECT_EQ(respuesta("hw_estado"), evento);
    EXPECT_EQ(leer_json(datos / "hw.json"), evento);
}

}  // namespace
