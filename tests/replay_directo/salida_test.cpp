// A live output's thread: straight to the publisher without a delay; behind one, the relay's
// phases on the fake clock, a stop that sends what is held first, and one that drops it.
#include "replay/directo/salida.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apoyo/esperar.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "replay/estado.hpp"
#include "rtmp_falso.hpp"

namespace {

using namespace replay::directo;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Moves the bytes into an immutable shared buffer, the form in which a `Video` carries its
// payload.
std::shared_ptr<const std::vector<std::uint8_t>> datos_relevo(std::vector<std::uint8_t> d) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(d));
}

// One registered output with its channel, scripted server and thread. Members are destroyed in
// reverse order, so the fake machine, declared first, outlives everything that uses it.
struct Relevo {
    explicit Relevo(seconds retraso) {
        plataforma::fijar_notificaciones(avisos);
        salida->plataforma = "twitch";
        salida->id = 7;
        salida->canal = canal;
        // Tells the rest of the program that a stop must let the held part go out; it has to agree
        // with `entrada.retraso`.
        salida->retrasada = retraso.count() > 0;
        anadir_salida(g_, salida);
        auto& p = entrada.publicador;
        p.plataforma = "twitch";
        p.id = 7;
        p.nombre = "Twitch";
        p.bitrate = 6'000'000;
        p.destino = DestinoRtmp{"rtmp://rtmp.test/app", "rtmp.test", "app", servidor.puerto(), false};
        p.clave = "live_123_secreta";
        p.canal = canal;
        {
            // The inner scope releases the state's lock before the state is shared through the
            // recorder's list.
            auto e = p.estado->bloquear();
            e->plataforma = "twitch";
            e->salida = 7;
        }
        g_.destinos_directo.bloquear()->push_back(p.estado);
        entrada.retraso = retraso;
    }
    // Removing the output is what makes the thread finish, so it goes before the join; the other
    // way round a test that fails early would hang here.
    ~Relevo() {
        quitar_salida(g_, "twitch", 7);
        if (hilo.joinable()) hilo.join();
        plataforma::fijar_notificaciones(nullptr);
    }
    void empezar() {
        hilo = std::thread([this] {
            hilo_salida(g_, entrada);
            terminado = true;
        });
    }
    EstadoDestino estado() { return *entrada.publicador.estado->bloquear(); }
    // A start at 0 sends the header first. Times are in units of 100 ns, so 333,333 is one frame
    // at 30 per second, and every thirtieth frame is a key frame.
    void alimentar(int n, int desde = 0) {
        if (desde == 0) canal->intentar_enviar(Cabecera{{1, 2, 3}, "avc1", 1280, 720, 30});
        for (int i = desde; i < desde + n; ++i)
            canal->intentar_enviar(Video{datos_relevo({0x10, static_cast<std::uint8_t>(i)}), i * 333'333LL, i % 30 == 0});
    }
    // Moves the fake clock in steps, giving the relay a round between them, until `f` holds.
    template <class F>
    bool avanzar_hasta(F&& f, milliseconds paso = milliseconds(500)) {
        // The clock moves half a second by default for each 30 ms of real time, which lets the
        // relay act on one step before the next.
        return apoyo::esperar_hasta([&] {
            if (f()) return true;
            maquina.reloj().avanzar(paso);
            std::this_thread::sleep_for(milliseconds(30));
            return false;
        });
    }

    prueba::Maquina maquina;
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    plataforma::prueba::NombresLocales nombres;
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    prueba_rtmp::ServidorRtmpFalso servidor;
    replay::Grabador g_;
    std::shared_ptr<CanalDirecto> canal = std::make_shared<CanalDirecto>(capacidad_canal_salida);
    std::shared_ptr<SalidaDirecto> salida = std::make_shared<SalidaDirecto>();
    EntradaSalida entrada;
    std::atomic<bool> terminado{false};
    std::thread hilo;
};

TEST(SalidaDirecto, sin_retraso_publica_en_el_mismo_hilo_y_nunca_muestra_retraso) {
    Relevo r(seconds(0));
    r.empezar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return r.estado().fase == "directo"; }));
    const auto e = r.estado();
    // Zero means that no start time is announced.
    EXPECT_EQ(e.empieza, 0);
    EXPECT_EQ(r.servidor.conexiones(), 1u);
}

TEST(SalidaDirecto, con_retraso_espera_antes_de_conectar) {
    Relevo r(seconds(30));
    const auto inicio = replay::ahora_ms();
    r.empezar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return r.estado().fase == "retraso"; }));
    // The comparison can be exact because the fake clock has not been moved since `inicio` was
    // read.
    EXPECT_EQ(r.estado().empieza, inicio + 30'000);
    r.alimentar(10);
    // One second short of the delay. The real pause after it gives a connection made too early the
    // time to show up.
    r.maquina.reloj().avanzar(milliseconds(29'000));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(r.servidor.conexiones(), 0u);
    EXPECT_EQ(r.estado().fase, "retraso");
    ASSERT_TRUE(r.avanzar_hasta([&] { return r.estado().fase == "directo"; }));
    EXPECT_EQ(r.servidor.conexiones(), 1u);
}

// The gentle stop: the flag ends the input, the output stays registered while the held frames come
// due, and the thread removes it at the end.
TEST(SalidaDirecto, parar_con_retraso_manda_lo_retenido_y_luego_se_quita) {
    Relevo r(seconds(30));
    r.empezar();
    ASSERT_TRUE(r.avanzar_hasta([&] { return r.estado().fase == "directo"; }));
    r.alimentar(20);
    // An empty channel means that the relay has taken the frames into its own hold.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return r.canal->pendientes() == 0; }));
    const auto parada = replay::ahora_ms();
    r.salida->terminada->store(true);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return r.estado().acaba != 0; }));
    EXPECT_EQ(r.estado().acaba, parada + 30'000);
    // The connection is already live, yet nothing has been sent: the frames came in at the current
    // time and are due 30 seconds later.
    EXPECT_EQ(r.servidor.medios(), 0u);
    EXPECT_TRUE(salida_presente(r.g_, "twitch", 7));
    ASSERT_TRUE(r.avanzar_hasta([&] { return r.terminado.load(); }));
    // At least the 20 frames; the count also takes in other media messages.
    EXPECT_GE(r.servidor.medios(), 20u);
    EXPECT_FALSE(salida_presente(r.g_, "twitch", 7));
    EXPECT_TRUE(r.avisos->mostradas().empty());
}

TEST(SalidaDirecto, parar_ya_tira_lo_retenido) {
    Relevo r(seconds(30));
    r.empezar();
    ASSERT_TRUE(r.avanzar_hasta([&] { return r.estado().fase == "directo"; }));
    r.alimentar(20);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return r.canal->pendientes() == 0; }));
    // Removing the output, instead of setting its flag, drops what is held, so the thread ends
    // without the clock moving.
    quitar_salida(r.g_, "twitch", 7);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return r.terminado.load(); }));
    // Goes well past the 30 seconds: had any frame survived, it would be due by now.
    r.maquina.reloj().avanzar(seconds(60));
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(r.servidor.medios(), 0u);
}

TEST(SalidaDirecto, parar_ya_durante_el_retraso_no_llega_a_conectar) {
    Relevo r(seconds(30));
    r.empezar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return r.estado().fase == "retraso"; }));
    r.alimentar(5);
    quitar_salida(r.g_, "twitch", 7);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return r.terminado.load(); }));
    // Past the moment at which the connection would have been made, to show that none is pending.
    r.maquina.reloj().avanzar(seconds(40));
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(r.servidor.conexiones(), 0u);
}

}  // namespace
