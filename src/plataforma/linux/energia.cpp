#include "plataforma/energia.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "nucleo/tareas.hpp"

extern char** environ;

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

// Starts systemctl with its arguments directly (no shell between). The pid, or the system's text.
Resultado<pid_t> lanzar_systemctl(const char* orden) {
    std::vector<char*> argv{const_cast<char*>("systemctl"), const_cast<char*>(orden), nullptr};
    pid_t pid = 0;
    int r = ::posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ);
    if (r != 0) return fallo(std::strerror(r));
    return pid;
}

int esperar_hijo(pid_t pid) {
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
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

    Resultado<void> suspender() override { return esperar("suspend"); }
    Resultado<void> hibernar() override { return esperar("hibernate"); }
    Resultado<void> apagar() override { return sin_esperar("poweroff"); }
    Resultado<void> reiniciar() override { return sin_esperar("reboot"); }

private:
    static Resultado<void> esperar(const char* orden) {
        auto pid = lanzar_systemctl(orden);
        if (!pid) return pid.error();
        int codigo = esperar_hijo(*pid);
        if (codigo != 0) return fallo(fmt::format("systemctl {} terminó con {}", orden, codigo));
        return nucleo::hecho();
    }

    static Resultado<void> sin_esperar(const char* orden) {
        auto pid = lanzar_systemctl(orden);
        if (!pid) return pid.error();
        // Not waited for by the caller; reaped in the background so no zombie is left.
        pid_t p = *pid;
        nucleo::lanzar_bloqueante("energia_recoger", [p] { esperar_hijo(p); });
        return nucleo::hecho();
    }

    fs::path raiz_;
};

std::mutex cerrojo;
std::shared_ptr<Energia> instalado;

}  // namespace

std::shared_ptr<Energia> energia_linux(fs::path raiz) { return std::make_shared<EnergiaLinux>(std::move(raiz)); }

Energia& energia() {
    static const auto sistema = energia_linux();
    std::lock_guard g(cerrojo);
    return instalado ? *instalado : *sistema;
}

void fijar_energia(std::shared_ptr<Energia> e) {
    std::lock_guard g(cerrojo);
    instalado = std::move(e);
}

}  // namespace plataforma
