#include "plataforma/arranque.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/core.h>

#include "nucleo/datos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::fallo_traducible;
using nucleo::Resultado;

constexpr const char* kArchivoEntrada = "com.vornelle.kestrun.desktop";

class ArranqueXdg final : public Arranque {
public:
    ArranqueXdg(std::optional<fs::path> carpeta, std::optional<fs::path> ejecutable)
        : carpeta_(std::move(carpeta)), ejecutable_(std::move(ejecutable)) {}

    bool empaquetada() const override { return false; }

    Resultado<bool> entrada_activa() override {
        auto ruta = archivo();
        if (!ruta) return fallo_traducible("No sé dónde está la carpeta de inicio automático", {});
        std::error_code ec;
        auto estado = fs::status(*ruta, ec);
        if (estado.type() == fs::file_type::not_found) return false;
        if (ec) return fallo_traducible("No puedo leer la entrada de inicio: {error}", {{"error", ec.message()}});
        std::ifstream f(*ruta, std::ios::binary);
        if (!f) return fallo_traducible("No puedo leer la entrada de inicio: {error}",
                {{"error", std::string(std::strerror(errno))}});
        // The desktop environment's own switches: a hidden entry or one switched off is not started.
        std::string linea;
        bool activa = true;
        while (std::getline(f, linea)) {
            if (!linea.empty() && linea.back() == '\r') linea.pop_back();
            if (linea == "Hidden=true" || linea == "X-GNOME-Autostart-enabled=false") activa = false;
        }
        return activa;
    }

    Resultado<void> activar_entrada() override {
        auto ruta = archivo();
        if (!ruta) return fallo_traducible("No sé dónde está la carpeta de inicio automático", {});
        fs::path exe;
        if (ejecutable_) {
            exe = *ejecutable_;
        } else {
            std::error_code ec;
            exe = fs::read_symlink("/proc/self/exe", ec);
            if (ec) return fallo_traducible("No encuentro el programa: {error}", {{"error", ec.message()}});
        }
        auto exec = linea_exec(exe);
        if (!exec) return exec.error();
        std::string texto =
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vornelle Kestrun\n"
            "Exec=" + *exec + "\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
        return nucleo::escribir_atomico(*ruta, texto);
    }

    Resultado<void> desactivar_entrada() override {
        auto ruta = archivo();
        if (!ruta) return fallo_traducible("No sé dónde está la carpeta de inicio automático", {});
        std::error_code ec;
        fs::remove(*ruta, ec);
        if (ec) return fallo_traducible("No he podido quitar la entrada de inicio: {error}", {{"error", ec.message()}});
        return nucleo::hecho();
    }

    Resultado<EstadoTarea> estado_tarea() override { return sin_tarea(); }
    Resultado<EstadoTarea> pedir_activar_tarea() override { return sin_tarea(); }
    Resultado<void> desactivar_tarea() override { return sin_tarea(); }

private:
    // Only a packaged installation has a start-up task; this host never runs as one.
    static nucleo::Fallo sin_tarea() { return fallo_traducible("Esta instalación no tiene tarea de inicio", {}); }

    std::optional<fs::path> archivo() const {
        if (carpeta_) return *carpeta_ / kArchivoEntrada;
        auto config = entorno()->carpeta(Carpeta::appdata);
        if (!config || config->empty()) return std::nullopt;
        return *config / "autostart" / kArchivoEntrada;
    }

    std::optional<fs::path> carpeta_;
    std::optional<fs::path> ejecutable_;
};

constinit Instancia<Arranque> instancia_arranque([] { return arranque_xdg(); });

}  // namespace

Resultado<std::string> linea_exec(const fs::path& ejecutable) {
    const std::string ruta = ejecutable.string();
    std::string citado = "\"";
    for (char c : ruta) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return fallo_traducible("La ruta del programa no vale para una entrada de inicio: «{ruta}»",
                    {{"ruta", std::string(ruta)}});
        // Inside quotes these four need a backslash; '%' would start a field code.
        if (c == '"' || c == '`' || c == '$' || c == '\\') citado += '\\';
        if (c == '%') citado += '%';
        citado += c;
    }
    citado += '"';
    // The desktop entry's own string escaping is undone before the quoting: every backslash doubles.
    std::string valor;
    for (char c : citado) {
        if (c == '\\') valor += '\\';
        valor += c;
    }
    return valor + " --minimizado";
}

std::shared_ptr<Arranque> arranque_xdg(std::optional<fs::path> carpeta, std::optional<fs::path> ejecutable) {
    return std::make_shared<ArranqueXdg>(std::move(carpeta), std::move(ejecutable));
}

std::shared_ptr<Arranque> arranque() { return instancia_arranque.obtener(); }

void fijar_arranque(std::shared_ptr<Arranque> a) { instancia_arranque.fijar(std::move(a)); }

}  // namespace plataforma
