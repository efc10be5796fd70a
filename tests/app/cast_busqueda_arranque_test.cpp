// The Chromecast search through the real start-up, against a real mDNS responder: avahi-daemon
// publishing "Sala" as _googlecast._tcp in a TV namespace, heard from the PC's namespace over a
// veth link the test makes. The responder runs on its own message bus, so nothing of it reaches
// the host's.
#include <gtest/gtest.h>

#include <signal.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/espacios_red.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string leer(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class CastAvahi : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::CasaConTv casa{"ca"};
    apoyo::CarpetaTemporal carpeta;
    std::vector<int> pids;

    void SetUp() override {
        if (!casa.posible()) GTEST_SKIP() << "no network namespaces here";
        ASSERT_TRUE(casa.lista());
        if (std::system("command -v avahi-daemon avahi-publish dbus-daemon >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "avahi-daemon is not installed (scripts/dependencias.sh installs it)";
        const auto c = carpeta.ruta();
        const std::string bus = "unix:path=" + (c / "bus").string();
        std::ofstream(c / "bus.conf") << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                         "<busconfig><type>system</type><listen>"
                                      << bus
                                      << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                                         "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                         "</policy></busconfig>";
        std::ofstream(c / "avahi.conf") << "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=" << casa.interfaz_tv
                                        << "\nenable-dbus=yes\n[wide-area]\nenable-wide-area=no\n[publish]\n"
                                           "publish-hinfo=no\npublish-workstation=no\n";
        // Each program in the TV's namespace, in the background, its pid written down to end it.
        // avahi-daemon keeps its pid file under /run: a private one in its own mount namespace
        // (ip netns exec makes one) lets two runs side by side.
        auto lanzar = [&](const std::string& nombre, const std::string& orden) {
            const auto pid = c / (nombre + ".pid");
            const std::string linea = fmt::format(
                "ip netns exec {} sh -c 'export DBUS_SYSTEM_BUS_ADDRESS={}; ({}) >{} 2>&1 & echo $! >{}' </dev/null", casa.tv, bus, orden,
                (c / (nombre + ".log")).string(), pid.string());
            ASSERT_EQ(std::system(linea.c_str()), 0) << linea;
            pids.push_back(std::stoi(leer(pid)));
        };
        lanzar("bus", "exec dbus-daemon --nofork --config-file=" + (c / "bus.conf").string());
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(c / "bus"); }, 30s));
        lanzar("avahi", "mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon --no-chroot "
                        "--no-drop-root --no-rlimits -f " + (c / "avahi.conf").string());
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return leer(c / "avahi.log").find("startup complete") != std::string::npos ||
                                                       leer(c / "avahi.log").find("exiting") != std::string::npos; }, 60s));
        ASSERT_NE(leer(c / "avahi.log").find("Server startup complete"), std::string::npos) << leer(c / "avahi.log");
        lanzar("publicar", R"(exec avahi-publish -s "Sala" _googlecast._tcp 8009 "fn=Sala" "md=Chromecast")");
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return leer(c / "publicar.log").find("Established") != std::string::npos ||
                                                       ::kill(pids.back(), 0) != 0; }, 60s));
        ASSERT_NE(leer(c / "publicar.log").find("Established"), std::string::npos) << leer(c / "publicar.log");
    }
    void TearDown() override {
        for (auto it = pids.rbegin(); it != pids.rend(); ++it) ::kill(*it, SIGTERM);
        for (int p : pids) apoyo::esperar_hasta([p] { return ::kill(p, 0) != 0; }, 10s);
    }
};

TEST_F(CastAvahi, buscar_encuentra_la_sala_que_publica_avahi) {
    // The application is made on a thread inside the PC's namespace, so its workers are born
    // there and see only the veth link as the home network.
    auto r = apoyo::en_espacio(casa.pc, [] {
        apoyo::AplicacionPrueba a;
        if (auto p = apoyo::preparar_aplicacion(*a, {"kestrun"}); !p) return puente::Respuesta{false, "", p.mensaje()};
        // A real responder answers on its own time, and no event tells when its answer has been
        // read: this one search runs its two seconds on the real clock.
        nucleo::reloj::instalar(nullptr);
        return a.llamar("tvvyr_cast_buscar", {{"segundos", 0}});
    }).get();
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(nucleo::json::escribir(Json::parse(r.json)),
              R"([{"id":"Sala","nombre":"Sala","modelo":"Chromecast","ip":"192.168.77.2","puerto":8009}])");
}

}  // namespace
