// The hardware-error check after a game, through the real start-up: a library game the session
// watcher sees start and end, a kernel log holding machine-check and GPU-reset lines inside and
// outside that game's time, and the player's notices as a session bus's notification server gets
// them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/notificaciones_dbus.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/registro_eventos.hpp"
#include "plataforma/registro_kernel.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr plataforma::Pid kPid = 4242;

// The kernel-log reader, with the number of counts it has answered.
class RegistroContado : public plataforma::RegistroEventos {
public:
    explicit RegistroContado(std::shared_ptr<plataforma::RegistroEventos> r) : r_(std::move(r)) {}
    std::vector<std::string> consultar(std::string_view canal, std::string_view q, std::size_t maximo) override {
        return r_->consultar(canal, q, maximo);
    }
    std::optional<std::uint64_t> contar(std::string_view canal, std::string_view q) override {
        auto n = r_->contar(canal, q);
        ++contados;
        return n;
    }
    std::atomic<int> contados{0};

private:
    std::shared_ptr<plataforma::RegistroEventos> r_;
};

class WheaPartida : public ::testing::Test {
protected:
    void SetUp() override {
        carpeta = apoyo::carpeta_juego_a_mano(m);
        bus.emplace();
        if (bus->direccion().empty()) GTEST_SKIP() << "dbus-daemon did not start";
        servidor.emplace(bus->direccion());
        ASSERT_TRUE(servidor->propietario());
        variable.emplace(bus->direccion());
        // The host's notifications, which find the session bus through the variable.
        plataforma::fijar_notificaciones(nullptr);
        // Booted 1000 s before the fake clock's start.
        registro = std::make_shared<RegistroContado>(
            plataforma::registro_kernel::de_archivo_kmsg(kmsg, m.reloj().ahora() - 1000s));
        plataforma::fijar_registro_eventos(registro);
    }
    void TearDown() override { plataforma::fijar_registro_eventos(nullptr); }

    bool ronda(apoyo::AplicacionPrueba& a, std::chrono::seconds paso = 10s) {
        return apoyo::pasada_del_vigilante(m.reloj(), a->sesiones(), paso);
    }
    template <class F>
    bool rondas_hasta(apoyo::AplicacionPrueba& a, F condicion) {
        return apoyo::pasadas_hasta(m.reloj(), a->sesiones(), condicion);
    }

    // The game runs long enough to count as played (a step over a minute would be taken for time
    // away), then ends on the next pass.
    bool jugar_y_cerrar(apoyo::AplicacionPrueba& a) {
        if (!ronda(a, 30s) || !ronda(a, 30s)) return false;
        m.procesos().finalizar(kPid);
        return rondas_hasta(a, [&] { return a->sesiones().juegos_en_marcha.bloquear()->empty(); });
    }

    void juego_en_biblioteca(apoyo::AplicacionPrueba& a) {
        a->biblioteca().reemplazar({apoyo::juego_a_mano(carpeta)});
        m.proceso(kPid, "engranajes.exe", "C:\\Juegos\\Engranajes\\engranajes.exe");
    }

    // A kmsg record `s` seconds after the game's start (negative: before it).
    std::string linea(std::uint64_t inicio, std::int64_t s, const char* mensaje) {
        const auto arranque = static_cast<std::int64_t>(inicio) - (segundos_al_empezar - 1000);
        return "3,1," + std::to_string((arranque + s) * 1'000'000) + ",-;" + mensaje + "\n";
    }

    std::vector<apoyo::Recibida> de(const std::string& titulo) {
        std::vector<apoyo::Recibida> r;
        for (auto& n : servidor->recibidas())
            if (n.titulo == titulo) r.push_back(n);
        return r;
    }

    plataforma::prueba::Maquina m;
    std::int64_t segundos_al_empezar = nucleo::reloj::segundos_utc();
    apoyo::CarpetaTemporal tmp;
    fs::path kmsg = tmp / "kmsg";
    fs::path carpeta;
    std::shared_ptr<RegistroContado> registro;
    std::optional<apoyo::BusPrivado> bus;
    std::optional<apoyo::ServidorNotificaciones> servidor;
    std::optional<apoyo::VariableBus> variable;
};

TEST_F(WheaPartida, al_acabar_la_partida_cuenta_solo_lo_suyo_y_avisa_por_el_bus) {
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    juego_en_biblioteca(a);

    std::mutex mx;
    std::vector<std::string> eventos;
    nucleo::Suscripcion oir([&](const std::string& n, const Json& c) {
        std::lock_guard g(mx);
        if (n == "whea") eventos.push_back(nucleo::json::escribir(c));
    });

    ASSERT_TRUE(rondas_hasta(a, [&] { return a->sesiones().inicio_partida.bloquear()->has_value(); }));
    const auto inicio = **a->sesiones().inicio_partida.bloquear();
    // The game's window reaches 5 s before its start; the rest of the log is someone else's.
    apoyo::escribir(kmsg, linea(inicio, -300, "mce: [Hardware Error]: Machine check events logged") +
                              linea(inicio, -6, "NVRM: Xid (PCI:0000:01:00): 13, Graphics Exception") +
                              linea(inicio, -4, "mce: [Hardware Error]: Machine check events logged") +
                              linea(inicio, 2, "EDAC MC0: 1 CE memory read error on DIMM_A1") +
                              linea(inicio, 3, "amdgpu 0000:03:00.0: amdgpu: GPU reset begin!") +
                              linea(inicio, 3, "amdgpu 0000:03:00.0: amdgpu: GPU reset(1) succeeded!") +
                              linea(inicio, 4, "usb 1-1: new high-speed USB device number 2"));

    ASSERT_TRUE(jugar_y_cerrar(a));
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        std::lock_guard g(mx);
        return !eventos.empty();
    }));
    {
        std::lock_guard g(mx);
        EXPECT_EQ(eventos, std::vector<std::string>{
                               R"({"juego":"Engranajes","whea":{"total":2,"procesador":1,"memoria":1,"pcie":0,"driver":1}})"});
    }
    // In the application's language, whichever the test machine gives it.
    const std::string driver = idioma::traducir("El driver de la gráfica se colgó mientras jugabas");
    const std::string hardware = idioma::traducir("Errores de hardware mientras jugabas");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !de(driver).empty() && !de(hardware).empty(); }));
    ASSERT_EQ(de(driver).size(), 1u);
    EXPECT_EQ(de(driver)[0].aplicacion, "Vornelle Kestrun");
    EXPECT_EQ(de(driver)[0].cuerpo,
              idioma::traducir("{juego}: el driver de la gráfica se colgó {n} veces y el sistema lo reinició. Suele "
                               "ser un overclock o undervolt inestable de la gráfica, o el driver: prueba a quitar "
                               "el OC o a actualizarlo.",
                               {{"juego", "Engranajes"}, {"n", "1"}}));
    ASSERT_EQ(de(hardware).size(), 1u);
    EXPECT_EQ(de(hardware)[0].cuerpo,
              idioma::traducir("{juego}: el sistema ha corregido {n} errores de hardware ({detalle}). Puede que tu "
                               "overclock no sea del todo estable.",
                               {{"juego", "Engranajes"}, {"n", "2"}, {"detalle", "CPU 1, RAM 1"}}));
    EXPECT_FALSE(a->sesiones().inicio_partida.bloquear()->has_value()) << "the check took the start";
}

// A game with nothing in the log during its time: no event and no notice.
TEST_F(WheaPartida, una_partida_limpia_no_avisa) {
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    juego_en_biblioteca(a);
    std::mutex mx;
    int eventos = 0;
    nucleo::Suscripcion oir([&](const std::string& n, const Json&) {
        std::lock_guard g(mx);
        if (n == "whea") ++eventos;
    });
    ASSERT_TRUE(rondas_hasta(a, [&] { return a->sesiones().inicio_partida.bloquear()->has_value(); }));
    const auto inicio = **a->sesiones().inicio_partida.bloquear();
    apoyo::escribir(kmsg, linea(inicio, -60, "mce: [Hardware Error]: Machine check events logged") +
                              linea(inicio, 2, "usb 1-1: new high-speed USB device number 2"));
    ASSERT_TRUE(jugar_y_cerrar(a));
    // The check asks for its five counts: four of hardware errors, one of driver resets.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return registro->contados.load() == 5; }, 20s))
        << registro->contados.load() << " inicio=" << a->sesiones().inicio_partida.bloquear()->has_value();
    EXPECT_FALSE(a->sesiones().inicio_partida.bloquear()->has_value()) << "the check took the start";
    std::lock_guard g(mx);
    EXPECT_EQ(eventos, 0);
    EXPECT_TRUE(servidor->recibidas().empty());
}

}  // namespace
