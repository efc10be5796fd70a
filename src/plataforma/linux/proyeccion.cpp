/*
 * Implements projection for Linux, where no wireless display is offered: searches come back empty
 * and pairing is refused. What does work is reading the Wi-Fi switch state from rfkill's files and
 * opening a settings panel. For a panel, programas_de puts the candidate programs in order and
 * abrir_panel starts the first one that is found and launches.
 */
#include "plataforma/proyeccion.hpp"

#include <fstream>
#include <string_view>
#include <utility>

#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/procesos.hpp"

namespace plataforma {

namespace {

using nucleo::fallo_traducible;
using nucleo::Resultado;

// A switch's attribute is a word or a digit: at most 32 bytes are read, up to the line's end.
std::string leer_linea(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    char b[32];
    f.read(b, sizeof b);
    // gcount is what was really read, and 0 when the file did not open, so an unreadable attribute
    // becomes an empty string.
    std::string t(b, static_cast<std::size_t>(f.gcount()));
    // Without a line end, find gives npos and the whole text stays; "wlan" plus a line end becomes
    // "wlan".
    t = t.substr(0, t.find('\n'));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.pop_back();
    return t;
}

struct Programa {
    const char* nombre;
    std::vector<std::string> argumentos;
};

// Each desktop's own settings first (the one the user runs, then the others), then the network
// manager's editor, which any desktop may have.
std::vector<Programa> programas_de(PanelSistema p, std::string_view escritorio) {
    // For wifi under KDE the result is systemsettings, gnome-control-center, cinnamon-settings,
    // nm-connection-editor; under another desktop the first two swap places.
    std::vector<Programa> gnome, kde, otros;
    switch (p) {
        case PanelSistema::estado_red:
            gnome = {{"gnome-control-center", {"network"}}};
            kde = {{"systemsettings", {"kcm_networkmanagement"}}};
            otros = {{"cinnamon-settings", {"network"}}, {"nm-connection-editor", {}}};
            break;
        case PanelSistema::wifi:
            gnome = {{"gnome-control-center", {"wifi"}}};
            kde = {{"systemsettings", {"kcm_networkmanagement"}}};
            otros = {{"cinnamon-settings", {"network"}}, {"nm-connection-editor", {}}};
            break;
        case PanelSistema::cortafuegos:
            otros = {{"firewall-config", {}}, {"gufw", {}}};
            break;
        // Gives an empty list; abrir_panel answers this case before asking.
        case PanelSistema::conectar: break;
    }
    std::vector<Programa> r;
    // The variable may hold several names separated by colons, so it is searched, not compared. An
    // unset one counts as not KDE.
    const bool es_kde = escritorio.find("KDE") != std::string_view::npos;
    // Pointers let the groups be ordered without copying them; their entries are then moved out,
    // as the groups end with this call.
    for (auto* grupo : es_kde ? std::vector{&kde, &gnome, &otros} : std::vector{&gnome, &kde, &otros})
        for (auto& x : *grupo) r.push_back(std::move(x));
    return r;
}

class ProyeccionLinux final : public Proyeccion {
public:
    explicit ProyeccionLinux(fs::path raiz) : raiz_(std::move(raiz)) {}

    // No wireless display is ever active here: the configuration has nothing for the feature.
    Resultado<ConfigPantallas> config_activa() override { return ConfigPantallas{}; }
    bool monitor_inalambrico(const RutaPantalla&) override { return false; }
    std::int32_t solo_interna() override { return 0; }
    bool aplicar(const ConfigPantallas&) override { return true; }
    Resultado<std::vector<Receptor>> buscar(std::chrono::seconds) override { return std::vector<Receptor>{}; }
    bool emparejar(const std::string&) override { return false; }
    // The right side has no leading slash because joining an absolute path would discard raiz_.
    RadioWifi radio_wifi() override { return radio_de_rfkill(raiz_ / "sys/class/rfkill"); }

    Resultado<void> abrir_panel(PanelSistema panel) override {
        if (panel == PanelSistema::conectar)
            return fallo_traducible("La proyección inalámbrica no está disponible en Linux", {});
        auto e = entorno();
        const std::string escritorio = e->variable("XDG_CURRENT_DESKTOP").value_or("");
        for (auto& p : programas_de(panel, escritorio)) {
            auto ruta = programa_en_path(p.nombre);
            // A program that is not installed is skipped, and so is one that fails to start below;
            // the error comes only when the list is exhausted.
            if (!ruta) continue;
            Orden o;
            o.programa = *ruta;
            o.argumentos = p.argumentos;
            o.separado = true;
            if (procesos()->iniciar(o)) return nucleo::hecho();
        }
        return fallo_traducible("El escritorio no ha podido abrir el panel", {});
    }

private:
    fs::path raiz_;
};

constinit Instancia<Proyeccion> instancia_proyeccion([] { return proyeccion_linux(); });

}  // namespace

RadioWifi radio_de_rfkill(const fs::path& carpeta) {
    std::error_code ec;
    bool hay = false;
    // A folder that cannot be opened sets ec, so the loop does not run and the answer is ninguna.
    // The ec overloads report such errors without throwing.
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        const fs::path& d = it->path();
        // rfkill also lists other radios, such as Bluetooth, which say nothing about Wi-Fi.
        if (leer_linea(d / "type") != "wlan") continue;
        hay = true;
        // "1" is blocked; a file that cannot be read counts as blocked.
        if (leer_linea(d / "soft") == "0" && leer_linea(d / "hard") == "0") return RadioWifi::encendida;
    }
    // One unblocked Wi-Fi switch is enough for encendida. With a single one whose soft is "1" and
    // hard "0", the answer is apagada; with none, ninguna.
    return hay ? RadioWifi::apagada : RadioWifi::ninguna;
}

std::shared_ptr<Proyeccion> proyeccion_linux(fs::path raiz) { return std::make_shared<ProyeccionLinux>(std::move(raiz)); }

std::shared_ptr<Proyeccion> proyeccion() { return instancia_proyeccion.obtener(); }

void fijar_proyeccion(std::shared_ptr<Proyeccion> p) { instancia_proyeccion.fijar(std::move(p)); }

}  // namespace plataforma
