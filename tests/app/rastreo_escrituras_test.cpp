// The game write watch through the real start-up: a game added to the library by hand starts, and
// the application asks the sensor service to record what the game's processes write, then ends
// the recording when the game ends.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr plataforma::Pid kPid = 4242;

// The service's socket, served from this process (the manager double names it as the unit's):
// it keeps every request and answers each with one recording's reply.
class ServicioGrabado {
public:
    ServicioGrabado(const fs::path& ruta, std::string respuesta) : respuesta_(std::move(respuesta)) {
        fd_ = nucleo::Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        std::strncpy(d.sun_path, ruta.c_str(), sizeof d.sun_path - 1);
        EXPECT_EQ(::bind(fd_.get(), reinterpret_cast<sockaddr*>(&d), sizeof d), 0);
        EXPECT_EQ(::listen(fd_.get(), 8), 0);
        hilo_ = std::jthread([this](std::stop_token s) {
            while (!s.stop_requested()) {
                nucleo::Descriptor c(::accept(fd_.get(), nullptr, nullptr));
                if (!c.valido()) return;
                auto r = nucleo::leer_todo(c.get(), 4096);
                {
                    std::lock_guard g(m_);
                    recibido_.push_back(r.value_or(""));
                }
                nucleo::enviar_todo(c.get(), respuesta_);
            }
        });
    }
    ~ServicioGrabado() {
        hilo_.request_stop();
        ::shutdown(fd_.get(), SHUT_RDWR);
    }
    bool recibio(const std::string& peticion) {
        std::lock_guard g(m_);
        return std::find(recibido_.begin(), recibido_.end(), peticion) != recibido_.end();
    }

private:
    nucleo::Descriptor fd_;
    std::string respuesta_;
    std::mutex m_;
    std::vector<std::string> recibido_;
    std::jthread hilo_;
};

TEST(RastreoEscrituras, un_juego_anadido_a_mano_pide_al_servicio_sus_escrituras) {
    plataforma::prueba::Maquina m;
    apoyo::CarpetaTemporal tmp;
    const fs::path carpeta = apoyo::carpeta_juego_a_mano(m);
    const fs::path socket = tmp / "s.sock";
    m.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    m.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    ServicioGrabado servicio(socket, R"({"ok":true,"error":null,"carpetas":[],"archivos":[],"claves":[]})");

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({apoyo::juego_a_mano(carpeta)});
    m.proceso(kPid, "engranajes.exe", "C:\\Juegos\\Engranajes\\engranajes.exe");

    // Each step moves the clock past the watcher's and the tracing's waits.
    auto hasta = [&](auto condicion) {
        for (int i = 0; i < 60; ++i) {
            m.reloj().avanzar(10s);
            if (apoyo::esperar_hasta(condicion, 2s)) return true;
        }
        return false;
    };
    ASSERT_TRUE(hasta([&] { return servicio.recibio("escrituras empezar " + std::to_string(kPid)); }));
    m.procesos().finalizar(kPid);
    EXPECT_TRUE(hasta([&] { return servicio.recibio("escrituras terminar"); }));
}

}  // namespace
