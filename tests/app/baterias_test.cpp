// The batteries and the HUD page's live reading through the real start-up: hud_lectura,
// bateria_registro and baterias_play_vyr, on fixture power supplies and Bluetooth devices.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "apoyo/aplicacion.hpp"
#include "app/ventana_principal.hpp"
#include "fps/hud_lectura.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fixture machine's power supplies, counting how often they are read.
class AlimentacionContada final : public plataforma::Alimentacion {
public:
    explicit AlimentacionContada(const char* arbol)
        : real_(plataforma::alimentacion_linux(fs::path(KESTRUN_FIXTURES) / "power_supply" / arbol)) {}
    std::vector<plataforma::FuenteAlimentacion> fuentes() override {
        ++lecturas;
        return real_->fuentes();
    }
    std::atomic<int> lecturas{0};

private:
    std::shared_ptr<plataforma::Alimentacion> real_;
};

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

Json hud_vacia() { return hud::a_json(hud::Lectura{}); }

class BateriasApp : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    std::shared_ptr<AlimentacionContada> alimentacion;
    std::shared_ptr<BluetoothContado> bluetooth = std::make_shared<BluetoothContado>();
    std::optional<apoyo::AplicacionPrueba> a;

    void arrancar(const char* arbol) {
        alimentacion = std::make_shared<AlimentacionContada>(arbol);
        plataforma::fijar_alimentacion(alimentacion);
        plataforma::fijar_bluetooth(bluetooth);
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        ASSERT_TRUE((*a)->crear_ventana(app::ventana::config_principal()));
        ASSERT_TRUE(a->shell->operar_ventana("main", "show", Json::object()));
    }
    void TearDown() override {
        a.reset();
        plataforma::fijar_alimentacion(nullptr);
        plataforma::fijar_bluetooth(nullptr);
    }
    Json respuesta(const std::string& comando) {
        auto r = a->llamar(comando);
        EXPECT_TRUE(r.exito) << r.error;
        return *nucleo::json::analizar(r.json);
    }
    void escribir_hud() {
        const fs::path ruta = *nucleo::ruta_datos("hud.json");
        fs::create_directories(ruta.parent_path());
        std::ofstream(ruta) << R"({"baterias": [{"id": "ps:mando de playstation", "nombre": "Lucas"}]})";
        ASSERT_TRUE(fs::exists(ruta)) << ruta;
    }
    // The first call starts the readings; once they are in, the next call shows them.
    void leer_baterias() {
        respuesta("hud_lectura");
        ASSERT_TRUE(nucleo::esperar_tareas(30s));
    }
};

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
    for (auto it = j.begin(); it != j.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, std::vector<std::string>(std::begin(kClaves), std::end(kClaves)));
    EXPECT_EQ(nucleo::json::escribir(j["bateria_equipo"]), R"({"nivel":71,"enchufado":false,"cargando":false,"minutos":261})");
    EXPECT_EQ(j["alerta_conector"], nullptr);
    ASSERT_TRUE(nucleo::esperar_tareas(30s));
    j = respuesta("hud_lectura");
    std::vector<std::string> ids;
    for (const auto& b : j["baterias"]) ids.push_back(b["id"].get<std::string>());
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
    ASSERT_TRUE(nucleo::esperar_tareas(30s));
    EXPECT_EQ(alimentacion->lecturas, 0);
    EXPECT_EQ(bluetooth->lecturas, 0);
    // Hidden is the same; shown again, the reading is taken.
    ASSERT_TRUE(a->shell->operar_ventana("main", "unminimize", Json::object()));
    ASSERT_TRUE(a->shell->operar_ventana("main", "hide", Json::object()));
    EXPECT_EQ(respuesta("hud_lectura"), hud_vacia());
    ASSERT_TRUE(a->shell->operar_ventana("main", "show", Json::object()));
    EXPECT_EQ(respuesta("hud_lectura")["bateria_equipo"]["nivel"], 71);
    EXPECT_GT(alimentacion->lecturas, 0);
}

TEST_F(BateriasApp, baterias_play_vyr_con_el_equipo_primero_y_solo_mandos_y_cascos) {
    arrancar("portatil");
    escribir_hud();
    EXPECT_EQ(nucleo::json::escribir(respuesta("baterias_play_vyr")),
              R"([{"tipo":"equipo","nombre":"Batería","nivel":71,"cargando":false}])");
    leer_baterias();
    EXPECT_EQ(nucleo::json::escribir(respuesta("baterias_play_vyr")),
              R"([{"tipo":"equipo","nombre":"Batería","nivel":71,"cargando":false},)"
              R"({"tipo":"cascos","nombre":"Cascos","nivel":80,"cargando":false},)"
              R"({"tipo":"mando","nombre":"Lucas","nivel":55,"cargando":true},)"
              R"({"tipo":"mando","nombre":"Mando","nivel":75,"cargando":false}])");
}

TEST_F(BateriasApp, baterias_play_vyr_en_un_sobremesa_empieza_por_los_mandos) {
    arrancar("sobremesa");
    leer_baterias();
    // The only battery is a mouse's, which the gamepad mode never shows.
    EXPECT_EQ(nucleo::json::escribir(respuesta("baterias_play_vyr")), R"([{"tipo":"cascos","nombre":"Cascos","nivel":80,"cargando":false}])");
}

TEST_F(BateriasApp, bateria_registro_junta_los_registros) {
    fs::path run = maquina.raiz() / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    maquina.variable("XDG_RUNTIME_DIR", run.string());
    arrancar("sobremesa");
    EXPECT_EQ(respuesta("bateria_registro"), "");
    std::ofstream(run / "VornelleKestrun-razer.txt") << "2026-01-01 10:00:00 1532:00b4 sin respuesta\n";
    EXPECT_EQ(respuesta("bateria_registro"), "== VornelleKestrun-razer.txt\n2026-01-01 10:00:00 1532:00b4 sin respuesta\n");
}

}  // namespace
