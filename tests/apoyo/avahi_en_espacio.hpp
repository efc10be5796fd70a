#pragma once
// A real mDNS responder for the Chromecast search: avahi-daemon in the TV's namespace of a
// CasaConTv, on a message bus of its own, publishing one _googlecast._tcp service. Nothing of it
// reaches the host's own bus or network. `fallo()` says why it is not ready, empty when it is.
#include <signal.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/espacios_red.hpp"
#include "apoyo/esperar.hpp"

namespace apoyo {

class AvahiEnEspacio {
public:
    // Publishes `nombre` (its friendly name and model in the TXT record) on port 8009, with its
    // files and logs in `carpeta`.
    AvahiEnEspacio(const CasaConTv& casa, const std::filesystem::path& carpeta, const std::string& nombre = "Sala",
                   const std::string& modelo = "Chromecast")
        : carpeta_(carpeta) {
        using namespace std::chrono_literals;
        if (std::system("command -v avahi-daemon avahi-publish dbus-daemon >/dev/null 2>&1") != 0) {
            fallo_ = "avahi-daemon is not installed (scripts/dependencias.sh installs it)";
            return;
        }
        const auto& c = carpeta_;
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
        auto lanzar = [&](const std::string& programa, const std::string& orden) {
            const auto pid = c / (programa + ".pid");
            const std::string linea = fmt::format(
                "ip netns exec {} sh -c 'export DBUS_SYSTEM_BUS_ADDRESS={}; ({}) >{} 2>&1 & echo $! >{}' </dev/null", casa.tv, bus, orden,
                (c / (programa + ".log")).string(), pid.string());
            if (std::system(linea.c_str()) != 0) return false;
            pids_.push_back(std::atoi(leer(pid).c_str()));
            return pids_.back() > 0;
        };
        if (!lanzar("bus", "exec dbus-daemon --nofork --config-file=" + (c / "bus.conf").string()) ||
            !esperar_hasta([&] { return std::filesystem::exists(c / "bus"); }, 30s)) {
            fallo_ = "the private message bus did not start: " + leer(c / "bus.log");
            return;
        }
        if (!lanzar("avahi", "mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon --no-chroot "
                             "--no-drop-root --no-rlimits -f " + (c / "avahi.conf").string())) {
            fallo_ = "avahi-daemon could not be started";
            return;
        }
        esperar_hasta([&] { return leer(c / "avahi.log").find("startup complete") != std::string::npos ||
                                   leer(c / "avahi.log").find("exiting") != std::string::npos; }, 60s);
        if (leer(c / "avahi.log").find("Server startup complete") == std::string::npos) {
            fallo_ = leer(c / "avahi.log");
            return;
        }
        if (!lanzar("publicar", fmt::format(R"(exec avahi-publish -s "{0}" _googlecast._tcp 8009 "fn={0}" "md={1}")", nombre, modelo))) {
            fallo_ = "avahi-publish could not be started";
            return;
        }
        esperar_hasta([&] { return leer(c / "publicar.log").find("Established") != std::string::npos || ::kill(pids_.back(), 0) != 0; },
                      60s);
        if (leer(c / "publicar.log").find("Established") == std::string::npos) fallo_ = leer(c / "publicar.log");
    }
    ~AvahiEnEspacio() {
        using namespace std::chrono_literals;
        for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) ::kill(*it, SIGTERM);
        for (int p : pids_) esperar_hasta([p] { return ::kill(p, 0) != 0; }, 10s);
    }
    AvahiEnEspacio(const AvahiEnEspacio&) = delete;
    AvahiEnEspacio& operator=(const AvahiEnEspacio&) = delete;

    const std::string& fallo() const { return fallo_; }

private:
    static std::string leer(const std::filesystem::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::filesystem::path carpeta_;
    std::vector<int> pids_;
    std::string fallo_ = {};
};

}  // namespace apoyo
