// The graphics catalogues' machine through the real start-up: the adapter of the hardware profile
// the application loaded, and the displays connected now, decide which REDengine options show.
#include <gtest/gtest.h>

#include "apoyo/arranque.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "hw/adaptadores/adaptadores.hpp"
#include "hw/estado.hpp"
#include "graficos/catalogo.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/conexiones.hpp"

namespace {

namespace fs = std::filesystem;

// Displays the test controls. `n` is read on each lista() call, so it can change after the object
// is registered; the monitors are default values and just their number counts.
class Monitores final : public plataforma::Monitores {
public:
    std::size_t n = 0;
    std::vector<plataforma::Monitor> lista() override { return std::vector<plataforma::Monitor>(n); }
    std::optional<plataforma::Punto> puntero() override { return std::nullopt; }
};

// One option whose choices depend on the number of displays, and two switches that belong to
// different graphics makers.
const char* kAjustes = R"({"data": [
  {"group_name": "/video/display", "options": [{"name": "OutputMonitor", "type": "int_list", "value": 1}]},
  {"group_name": "/graphics/presets", "options": [
    {"name": "DLSS_Mode", "type": "bool", "value": true},
    {"name": "FSR_AntiLag2Mode", "type": "bool", "value": false}]}]})";

class EquipoGraficos : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    // Members are initialised in declaration order, so the data folder is asked for once the fake
    // machine exists.
    fs::path datos = *nucleo::carpeta_datos();
    std::shared_ptr<Monitores> monitores = std::make_shared<Monitores>();
    graficos::AjustesGraficos ajustes;

    void SetUp() override {
        idioma::poner_idioma("es");
        // The fixture and the platform share this object, so a test sets the display count through
        // `monitores`. TearDown unregisters it for the next test.
        plataforma::fijar_monitores(monitores);
        ajustes.motor = "REDengine";
        ajustes.origen = (datos / "UserSettings.json").string();
        apoyo::escribir(datos / "UserSettings.json", kAjustes);
    }
    void TearDown() override { plataforma::fijar_monitores(nullptr); }

    // Gives each offered option as key=number of choices, in order. Switches have no choices and
    // show 0.
    std::vector<std::string> claves(graficos::Equipo& e) {
        std::vector<std::string> r;
        for (const auto& a : graficos_editar::opciones_editables(ajustes, e)) r.push_back(a.clave + "=" + std::to_string(a.opciones.size()));
        return r;
    }
};

TEST_F(EquipoGraficos, el_perfil_cargado_al_arrancar_oculta_las_opciones_de_otro_fabricante) {
    // Written before the application is created, because the start-up loads this profile.
    apoyo::escribir(datos / "hw.json", R"({"cpu_modelo": "AMD Ryzen 5 7600", "gpu_modelo": "AMD Radeon RX 7800 XT"})");
    monitores->n = 3;
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a.aplicacion);
    EXPECT_EQ(apoyo::proveedor(*a, "graficos", "equipo"), "hw");
    // The adapter gets a new hw::Estado of its own and is still expected to give the model from
    // hw.json.
    hw::adaptadores::EquipoDelPerfil equipo{std::make_shared<hw::Estado>()};
    EXPECT_EQ(equipo.modelo_gpu(), "AMD Radeon RX 7800 XT");
    EXPECT_EQ(equipo.monitores(), 3u);
    // With an AMD adapter DLSS_Mode disappears, and three displays give OutputMonitor three
    // choices.
    EXPECT_EQ(claves(equipo), (std::vector<std::string>{"/video/display|OutputMonitor=3", "/graphics/presets|FSR_AntiLag2Mode=0"}));
}

// Without hw.json the model is unknown, so both makers' switches stay. `n` remains 0, yet
// OutputMonitor still offers one choice.
TEST_F(EquipoGraficos, sin_perfil_nada_se_oculta_y_sin_pantallas_hay_una) {
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a.aplicacion);
    hw::adaptadores::EquipoDelPerfil equipo{std::make_shared<hw::Estado>()};
    EXPECT_EQ(equipo.modelo_gpu(), std::nullopt);
    EXPECT_EQ(equipo.monitores(), 0u);
    EXPECT_EQ(claves(equipo), (std::vector<std::string>{"/video/display|OutputMonitor=1", "/graphics/presets|DLSS_Mode=0",
                                                        "/graphics/presets|FSR_AntiLag2Mode=0"}));
}

}  // namespace
