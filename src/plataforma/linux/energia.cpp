#include "plataforma/energia.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "plataforma/instancia.hpp"
#include "plataforma/procesos.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::Resultado;

std::optional<std::string> leer(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    std::string t = s.str();
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    return t;
}

bool tiene_palabra(const std::string& linea, std::string_view palabra) {
    std::istringstream s(linea);
    std::string w;
    while (s >> w)
        if (w == palabra) return true;
    return false;
}

// systemctl started directly through the process seam (never through a shell).
Resultado<void> systemctl(const char* orden, bool esperar) {
    Orden o;
    o.programa = "systemctl";
    o.argumentos = {orden};
    o.separado = !esperar;
    auto pid = procesos()->iniciar(o);
    if (!pid) return pid.error();
    if (!esperar) return nucleo::hecho();
    // The system answers a sleep request once it has accepted or refused it.
    auto fin = procesos()->esperar(*pid, std::chrono::seconds(60));
    if (!fin.termino) return fallo(fmt::format("systemctl {} no ha contestado", orden));
    if (fin.codigo != 0) return fallo(fmt::format("systemctl {} terminó con {}", orden, fin.codigo.value_or(-1)));
    return nucleo::hecho();
}

class EnergiaLinux final : public Energia {
public:
    explicit EnergiaLinux(fs::path raiz) : raiz_(std::move(raiz)) {}

    Resultado<CapacidadesEnergia> capacidades() override {
        auto estados = leer(raiz_ / "sys/power/state");
        if (!estados) return fallo("No puedo leer las capacidades de energía");
        CapacidadesEnergia c;
        c.suspender = tiene_palabra(*estados, "mem");
        c.hibernar = tiene_palabra(*estados, "disk");
        // Hibernation needs a configured resume device to write the image to.
        auto reanudar = leer(raiz_ / "sys/power/resume");
        c.archivo_hibernacion = reanudar && !reanudar->empty() && *reanudar != "0:0";
        return c;
    }

    Resultado<void> suspender() override { return systemctl("suspend", true); }
    Resultado<void> hibernar() override { return systemctl("hibernate", true); }
    Resultado<void> apagar() override { return systemctl("poweroff", false); }
    Resultado<void> reiniciar() override { return systemctl("reboot", false); }

private:
    fs::path raiz_;
};

constinit Instancia<Energia> instancia_energia([] { return energia_linux(); });

}  // namespace

std::shared_ptr<Energia> energia_linux(fs::path raiz) { return std::make_shared<EnergiaLinux>(std::move(raiz)); }

std::shared_ptr<Energia> energia() { return instancia_energia.obtener(); }

void fijar_energia(std::shared_ptr<Energia> e) { instancia_energia.fijar(std::move(e)); }

}  // namespace plataforma
