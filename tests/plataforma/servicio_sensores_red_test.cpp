// The sensor service's network count against this machine's kernel: a download over loopback
// that opens and closes between two requests is counted for the process that made it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include "apoyo/escucha.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/servicio_sensores.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kDescarga = 5 * 1024 * 1024;

std::string pedir(const fs::path& socket, const std::string& peticion) {
    nucleo::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un d{};
    d.sun_family = AF_UNIX;
    std::strncpy(d.sun_path, socket.c_str(), sizeof d.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) return {};
    if (!nucleo::escribir_todo(fd.get(), peticion)) return {};
    ::shutdown(fd.get(), SHUT_WR);
    return nucleo::leer_todo(fd.get()).value_or("");
}

// What the service says this process has received.
std::optional<std::uint64_t> recibido(const fs::path& socket) {
    auto j = nucleo::json::analizar(pedir(socket, "red " + std::to_string(::getpid())));
    if (!j || !j->is_object() || !(*j)["recibido"].is_array() || !(*j)["recibido"][0].is_number_unsigned()) return std::nullopt;
    return (*j)["recibido"][0].get<std::uint64_t>();
}

// One connection: a loopback server sends `kDescarga` bytes and closes; this process reads them
// all and closes its end. Returns the bytes read.
std::size_t descargar() {
    std::uint16_t puerto = 0;
    nucleo::Descriptor escucha(apoyo::escuchar_en_loopback(puerto, "descarga"));
    auto servidor = std::async(std::launch::async, [&] {
        nucleo::Descriptor c(::accept4(escucha.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!c.valido()) return;
        const std::string datos(kDescarga, 'x');
        (void)nucleo::escribir_todo(c.get(), datos);
    });
    std::size_t leidos = 0;
    {
        nucleo::Descriptor c = apoyo::conectar_a_loopback(puerto);
        if (c.valido()) {
            char buf[65536];
            for (;;) {
                auto n = ::read(c.get(), buf, sizeof buf);
                if (n <= 0) break;
                leidos += static_cast<std::size_t>(n);
            }
        }
    }
    servidor.wait();
    return leidos;
}

TEST(ServicioSensoresRed, una_descarga_que_abre_y_cierra_entre_dos_peticiones_cuenta) {
    apoyo::CarpetaTemporal tmp;
    plataforma::servicio_sensores::Opciones o;
    o.socket = tmp / "s.sock";
    std::stop_source parada;
    auto fin = std::async(std::launch::async, [o, t = parada.get_token()] { return plataforma::servicio_sensores::servir(o, t); });
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(o.socket); }, 20s));

    const auto antes = recibido(o.socket);
    ASSERT_TRUE(antes);
    ASSERT_EQ(descargar(), kDescarga);
    // The kernel tells a socket's end a moment after it closes: asked again until it is in, within
    // a bound.
    std::optional<std::uint64_t> despues;
    apoyo::esperar_hasta(
        [&] {
            despues = recibido(o.socket);
            return despues && *despues - *antes >= kDescarga * 95 / 100;
        },
        10s);
    ASSERT_TRUE(despues);
    const double contado = static_cast<double>(*despues - *antes);
    EXPECT_NEAR(contado, static_cast<double>(kDescarga), kDescarga * 0.05);
    parada.request_stop();
    fin.wait();
}

}  // namespace
