// The overlays' shortcuts kept registered with the platform (a double here; the X11 stand-in has
// its own test against a real X server) and the state report the settings area answers.
#include "hud/atajos_globales.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/teclas_falsas.hpp"

namespace {

using hud::atajos::Guardian;
using hud::atajos::kIdHud;
using hud::atajos::kIdMirilla;

// An overlay as its shortcut sees it.
class Superpuesta final : public hud::atajos::Superpuesta {
public:
    std::atomic<bool> uso{false};
    std::atomic<int> pulsaciones{0};
    bool en_uso() override { return uso.load(); }
    void pulsado() override { ++pulsaciones; }
};

using plataforma::prueba::TeclasFalsas;

class Atajos : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("APPDATA", tmp.ruta().c_str(), 1);
        teclas = std::make_shared<TeclasFalsas>();
    }
    void TearDown() override {
        plataforma::fijar_teclas_globales(nullptr);
        ::unsetenv("APPDATA");
    }
    // Neither overlay in use.
    hud::atajos::Vecinos sin_uso() { return {{std::make_shared<Superpuesta>(), std::make_shared<Superpuesta>()}, ajustes}; }
    Json funciona() {
        auto e = configuracion::estado_atajos(*ajustes);
        return Json::array({e["hud"]["funciona"], e["mirilla"]["funciona"]});
    }

    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<TeclasFalsas> teclas;
    // The settings state the keeper and the settings commands share, as the application's.
    std::shared_ptr<configuracion::Estado> ajustes = std::make_shared<configuracion::Estado>();
};

TEST_F(Atajos, un_intento_al_arrancar_dice_si_funcionan_y_los_suelta_sin_overlay) {
    struct Caso {
        bool sin_pantalla;
        bool hud_ocupado;
        Json esperado;
    } casos[] = {
        {false, false, Json::array({true, true})},
        {false, true, Json::array({false, true})},
        {true, false, Json::array({false, false})},
    };
    for (const auto& c : casos) {
        apoyo::contexto_nuevo();
        ajustes = std::make_shared<configuracion::Estado>();
        auto t = std::make_shared<TeclasFalsas>();
        t->sin_pantalla = c.sin_pantalla;
        if (c.hud_ocupado) t->ocupados.insert({3, 72});
        Guardian g(t, sin_uso());
        EXPECT_EQ(funciona(), Json::array({nullptr, nullptr})) << "before any attempt";
        g.pasada(0);
        g.pasada(1);
        EXPECT_EQ(funciona(), c.esperado) << c.esperado;
        EXPECT_TRUE(t->tomados().empty()) << "no overlay in use: released at once";
        g.pasada(0);
        g.pasada(1);
        EXPECT_EQ(t->intentos(), 2) << "no new attempt without a change";
    }
}

TEST_F(Atajos, un_cambio_se_registra_de_nuevo_y_la_respuesta_lo_dice) {
    // A clock that never moves: the overlays' threads must wake on the change itself.
    nucleo::reloj::RelojFalso reloj;
    teclas->ocupados.insert({2, 49});  // Ctrl+1 belongs to another program
    Guardian g(teclas, sin_uso());
    std::jthread hud(apoyo::en_este_contexto([&](std::stop_token parada) { g.vigilar(0, parada); }));
    std::jthread mirilla(apoyo::en_este_contexto([&](std::stop_token parada) { g.vigilar(1, parada); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return teclas->intentos() == 2; })) << "one attempt each at start";

    // Each change is waited for before the next: two changes close together may be taken in one
    // wake-up, which rightly tries each shortcut only once for both.
    auto ocupado = configuracion::cambiar_atajo(*ajustes, configuracion::CualAtajo::hud, configuracion::Atajo{2, 49});
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return teclas->intentos() == 4; }))
        << "the first change tries both shortcuts once more";
    auto libre = configuracion::cambiar_atajo(*ajustes, configuracion::CualAtajo::mirilla, configuracion::Atajo{1, 112});
    ASSERT_TRUE(ocupado && libre);
    EXPECT_EQ((*ocupado)["hud"]["funciona"], false);
    EXPECT_EQ((*ocupado)["hud"]["texto"], "Ctrl+1");
    EXPECT_EQ((*libre)["mirilla"]["funciona"], true);
    EXPECT_EQ((*libre)["mirilla"]["texto"], "Alt+F1");
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return teclas->intentos() == 6; }))
        << "each change tries both shortcuts once more";
}

TEST_F(Atajos, el_hilo_duerme_hasta_un_cambio_de_uso_y_una_parada_lo_termina_enseguida) {
    nucleo::reloj::RelojFalso reloj;
    auto hud = std::make_shared<Superpuesta>();
    auto v = sin_uso();
    v.superpuestas[0] = hud;
    Guardian g(teclas, v);
    auto fin = std::make_shared<std::promise<void>>();
    auto terminado = fin->get_future();
    std::jthread hilo(apoyo::en_este_contexto([&, fin](std::stop_token parada) {
        g.vigilar(0, parada);
        fin->set_value();
    }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return teclas->intentos() == 1 && teclas->tomados().empty(); }))
        << "tried once at start, released while the overlay is not in use";

    hud->uso = true;
    g.uso_cambiado();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return teclas->tomados().count(kIdHud) == 1; }))
        << "taken as soon as the overlay says it is in use";
    hud->uso = false;
    g.uso_cambiado();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return teclas->tomados().empty(); })) << "and released as soon";

    hilo.request_stop();
    // Bounded only so a thread that never wakes fails here instead of hanging the suite.
    EXPECT_EQ(terminado.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "a stop ends the wait without the clock moving";
}

TEST_F(Atajos, con_el_overlay_en_uso_se_queda_tomado_y_la_pulsacion_le_llega) {
    auto mirilla = std::make_shared<Superpuesta>();
    mirilla->uso = true;
    auto v = sin_uso();
    v.superpuestas[1] = mirilla;
    Guardian g(teclas, v);
    g.pasada(0);
    g.pasada(1);
    auto tomados = teclas->tomados();
    ASSERT_EQ(tomados.size(), 1u);
    EXPECT_EQ(tomados.begin()->first, kIdMirilla);
    EXPECT_EQ(tomados.begin()->second, (std::pair<std::uint32_t, std::uint32_t>{3, 88}));

    std::jthread oyente(apoyo::en_este_contexto([&](std::stop_token parada) { g.escuchar(parada); }));
    teclas->pulsar(kIdMirilla);
    teclas->pulsar(kIdHud);  // released: no press
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return mirilla->pulsaciones == 1; }));

    mirilla->uso = false;
    g.pasada(1);
    EXPECT_TRUE(teclas->tomados().empty());
    mirilla->uso = true;
    g.pasada(1);
    EXPECT_EQ(teclas->tomados().count(kIdMirilla), 1u) << "taken again when the overlay is back in use";

    // Another program took it while the overlay was out of use: the shortcut commands say so.
    mirilla->uso = false;
    g.pasada(1);
    teclas->ocupados.insert({3, 88});
    mirilla->uso = true;
    g.pasada(1);
    EXPECT_TRUE(teclas->tomados().empty());
    EXPECT_EQ(funciona()[1], false);
}

TEST_F(Atajos, registrar_atajo_suelta_el_anterior_y_anota_si_funciona) {
    teclas->registrar(kIdHud, 1, 'Q');
    auto r = hud::registrar_atajo(*teclas, *ajustes, 0, kIdHud);
    EXPECT_TRUE(r.registrado);
    EXPECT_EQ(teclas->tomados().at(kIdHud), (std::pair<std::uint32_t, std::uint32_t>{3, 72})) << "Ctrl+Alt+H in place of Alt+Q";
    EXPECT_EQ(funciona(), Json::array({true, nullptr}));
    teclas->ocupados.insert({3, 88});
    r = hud::registrar_atajo(*teclas, *ajustes, 1, kIdMirilla);
    EXPECT_FALSE(r.registrado);
    EXPECT_EQ(r.motivo, "ocupado");
    EXPECT_EQ(funciona(), Json::array({true, false}));
}

}  // namespace
