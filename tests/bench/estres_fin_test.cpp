/*
 * Checks what follows the end of a stress run: the closing sentence chosen from the result, the
 * translated notice that carries it, and the 60 s countdown to power off or suspend. The countdown
 * runs on its own thread against a fake clock, and a mock logind records the requests that reach
 * it. Tests must let that thread settle on the clock before moving time, and they judge the
 * outcome by the recorded calls. Cancelling, or destroying the Apagado object, has to leave that
 * record empty.
 */
#include "bench/estres_fin.hpp"

#include <gtest/gtest.h>

#include "apoyo/dbusmock.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/notificaciones.hpp"

// A named namespace: the area's tests are compiled together.
namespace prueba_estres_fin {

using namespace bench::estres;
using bench::Estres;
using namespace std::chrono_literals;

// The first number of each part is its error count. Without a ram value the part is absent, which
// differs from a part with zero errors; the graphics part is always there.
Estres con(const char* fin, std::uint64_t cpu, std::optional<std::uint64_t> ram, std::uint64_t gpu = 0) {
    Estres e;
    e.fin = fin;
    e.cpu = bench::Parte{cpu, 0, 10, 0};
    if (ram) e.ram = bench::Parte{*ram, 0, 10, 0};
    e.gpu = bench::Parte{gpu, 0, 10, 0};
    return e;
}

TEST(EstresFin, el_aviso_dice_como_acabo) {
    // A known reason such as calor or cancelada wins over the counts, even with errors present.
    // Only completa looks at them, and one error in any part is enough to say unstable. Reasons it
    // does not know get the same sentence with all counts at zero.
    struct Caso {
        Estres r;
        const char* cuerpo;
    } casos[] = {
        {con("calor", 2, 0), "Se paró por calor"},
        {con("consumo", 0, std::nullopt), "Se paró por consumo"},
        {con("completa", 0, std::nullopt), "Estable: sin errores"},
        {con("completa", 0, 3), "Con errores: no es estable"},
        {con("completa", 0, 0, 1), "Con errores: no es estable"},
        {con("cancelada", 5, 5), "Prueba cancelada"},
        {con("gpu_fallo", 0, 0), "La gráfica dejó de responder"},
        {con("errores_cpu", 0, 0), "Con errores: no es estable"},
        {con("Completa", 0, 0), "Con errores: no es estable"},  // compared exactly
    };
    for (const auto& c : casos) EXPECT_STREQ(cuerpo_final(c.r), c.cuerpo) << c.r.fin;
    Estres sin_partes;
    sin_partes.fin = "completa";
    EXPECT_STREQ(cuerpo_final(sin_partes), "Estable: sin errores");
}

class NotificacionesGrabadas final : public plataforma::Notificaciones {
public:
    std::vector<std::pair<std::string, std::string>> vistas;
    bool fallar = false;
    // Records before failing, so a notice that could not be shown still appears in vistas.
    nucleo::Resultado<void> mostrar(const std::string& t, const std::string& c) override {
        vistas.emplace_back(t, c);
        if (fallar) return nucleo::fallo("sin servicio");
        return nucleo::hecho();
    }
};

TEST(EstresFin, el_aviso_en_el_idioma_de_la_interfaz) {
    auto n = std::make_shared<NotificacionesGrabadas>();
    plataforma::fijar_notificaciones(n);
    idioma::poner_idioma("en");
    texto_final(con("calor", 0, 0));
    n->fallar = true;
    texto_final(con("completa", 0, 0));  // a notice that cannot be shown is let go
    // fallar stays true, so this last notice fails as well and is recorded in Spanish. The
    // language is put back here because this test has no fixture to do it.
    idioma::poner_idioma("es");
    texto_final(con("gpu_fallo", 0, 0));
    plataforma::fijar_notificaciones(nullptr);
    EXPECT_EQ(n->vistas, (std::vector<std::pair<std::string, std::string>>{
                             {"Stress test finished", "Stopped because of heat"},
                             {"Stress test finished", "Stable: no errors"},
                             {"Prueba de estrés acabada", "La gráfica dejó de responder"}}));
}

// The application's power action as the settings run it, here straight on the power facility.
class EnergiaDirecta final : public AccionEnergia {
public:
    // Everything but suspender powers off. The facility is fetched when the action runs, so it
    // must still be installed at that moment, and its result is dropped on purpose.
    void ejecutar(std::string_view accion) override {
        auto e = plataforma::energia();
        (void)(accion == "suspender" ? e->suspender() : e->apagar());
    }
};

// logind's mock on a private bus records what it is asked; the fake clock moves only when the
// test moves it, a 250 ms check at a time.
class EstresCuentaAtras : public ::testing::Test {
protected:
    apoyo::MockDbus logind{"logind", "org.freedesktop.login1"};
    nucleo::reloj::RelojFalso reloj;
    std::vector<Json> eventos;
    std::mutex m;
    // Declared last, so it is destroyed before the mutex and the list its callback uses. The lock
    // is there because events may arrive from a countdown's thread.
    nucleo::Suscripcion sub{[this](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        if (n == "estres_apagar") eventos.push_back(c);
    }};

    void SetUp() override {
        ASSERT_TRUE(logind.listo());
        plataforma::fijar_energia(plataforma::energia_linux("/", logind.direccion()));
    }
    void TearDown() override { plataforma::fijar_energia(nullptr); }

    std::vector<std::string> acciones() {
        std::vector<std::string> r;
        for (auto& l : logind.llamadas("/org/freedesktop/login1"))
            if (l == "PowerOff" || l == "Suspend") r.push_back(l);
        return r;
    }
    // Moves the clock by `pasos` checks, each once `hilos` countdowns wait for it.
    void pasar(int pasos, int hilos = 1) {
        for (int i = 0; i < pasos; ++i) {
            // Time moves only once the countdown is waiting: a step taken earlier would not count
            // towards its wait, and the totals below would be off. The 20 s limit is real time.
            ASSERT_TRUE(reloj->aguardar_esperas_de(250ms, hilos, 20s)) << "step " << i;
            reloj->avanzar(250ms);
        }
    }
};

TEST_F(EstresCuentaAtras, sin_cancelar_apaga_a_los_60_s) {
    std::size_t hechas = 0;
    for (const char* accion : {"apagar", "suspender"}) {
        Apagado a(std::make_shared<EnergiaDirecta>());
        a.apagar_al_acabar(accion);
        // 239 checks of 250 ms make 59.75 s; the next one completes the minute.
        pasar(239);
        EXPECT_EQ(acciones().size(), hechas) << "59.75 s: still counting";
        pasar(1);
        // The action runs on the countdown's thread; real time, bounded.
        for (int k = 0; k < 500 && acciones().size() == hechas; ++k) std::this_thread::sleep_for(10ms);
        ++hechas;
    }
    EXPECT_EQ(acciones(), (std::vector<std::string>{"PowerOff", "Suspend"}));
    std::lock_guard g(m);
    EXPECT_EQ(eventos, (std::vector<Json>{Json::array({"apagar", 60}), Json::array({"suspender", 60})}));
}

TEST_F(EstresCuentaAtras, cancelar_a_los_59_s_no_hace_nada) {
    {
        Apagado a(std::make_shared<EnergiaDirecta>());
        a.no_apagar();  // a cancel before the countdown starts is forgotten by it
        a.apagar_al_acabar("apagar");
        // 236 checks make exactly 59 s, so the cancel comes with four checks to go.
        pasar(236);
        a.no_apagar();
        reloj->avanzar(250ms);  // the countdown sees the flag at its next check and ends
        // Waits up to a real second for the countdown to leave the clock; the 10 s that follow
        // would carry a surviving one past its end.
        for (int k = 0; k < 100 && reloj->esperando() > 0; ++k) std::this_thread::sleep_for(10ms);
        reloj->avanzar(10s);
    }
    EXPECT_TRUE(acciones().empty());
}

TEST_F(EstresCuentaAtras, una_cancelacion_para_las_dos_cuentas) {
    {
        Apagado a(std::make_shared<EnergiaDirecta>());
        a.apagar_al_acabar("apagar");
        pasar(40);
        a.apagar_al_acabar("suspender");
        // Both threads must be waiting before each step. The first countdown stands at 12.5 s
        // afterwards and the second at 2.5 s, so the 70 s below would finish either if the single
        // cancel had missed it.
        pasar(10, 2);
        a.no_apagar();
        reloj->avanzar(70s);
    }
    EXPECT_TRUE(acciones().empty());
}

TEST_F(EstresCuentaAtras, cerrar_la_aplicacion_acaba_la_cuenta_sin_apagar) {
    {
        Apagado a(std::make_shared<EnergiaDirecta>());
        a.apagar_al_acabar("apagar");
        // Leaving the block destroys the object 1.25 s into the countdown with no cancel call, so
        // the destructor alone has to end it before the clock jumps past the minute.
        pasar(5);
    }
    reloj->avanzar(70s);
    EXPECT_TRUE(acciones().empty());
}

}  // namespace prueba_estres_fin
