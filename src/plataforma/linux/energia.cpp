#include "plataforma/energia.hpp"

#include <gio/gio.h>

#include <fstream>
#include <sstream>
#include <string>

#include <fmt/core.h>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/dbus.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::fallo_traducible;
using nucleo::Resultado;

constexpr const char* kServicio = "org.freedesktop.login1";
constexpr const char* kObjeto = "/org/freedesktop/login1";
constexpr const char* kInterfaz = "org.freedesktop.login1.Manager";
// A sleep request is answered once the system has accepted or refused it; bounded all the same.
constexpr int kEsperaMs = 60000;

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

using dbus::Error;

class EnergiaLinux final : public Energia {
public:
    EnergiaLinux(fs::path raiz, std::string bus) : raiz_(std::move(raiz)), bus_(std::move(bus)) {}

    Resultado<CapacidadesEnergia> capacidades() override {
        auto suspender = preguntar("CanSuspend");
        auto hibernar = preguntar("CanHibernate");
        if (suspender && hibernar) {
            CapacidadesEnergia c;
            // "challenge": allowed once the user authenticates, which logind asks for itself.
            c.suspender = *suspender == "yes" || *suspender == "challenge";
            c.hibernar = *hibernar == "yes" || *hibernar == "challenge";
            // logind answers "na" when there is nowhere to write the image.
            c.archivo_hibernacion = c.hibernar;
            return c;
        }
        return de_sys();
    }

    Resultado<void> suspender() override { return ordenar("Suspend"); }
    Resultado<void> hibernar() override { return ordenar("Hibernate"); }
    Resultado<void> apagar() override { return ordenar("PowerOff"); }
    Resultado<void> reiniciar() override { return ordenar("Reboot"); }

private:
    // A connection of our own, closed after each question: power actions are rare.
    GDBusConnection* conectar(std::string& error) { return dbus::conectar(G_BUS_TYPE_SYSTEM, bus_, error); }

    Resultado<GVariant*> llamar(const char* metodo, GVariant* args, const GVariantType* respuesta) {
        std::string error;
        GDBusConnection* c = conectar(error);
        if (!c) {
            if (args) g_variant_unref(g_variant_ref_sink(args));
            return fallo_traducible("No se puede hablar con logind: {error}", {{"error", std::string(error)}});
        }
        Error e;
        GVariant* r = g_dbus_connection_call_sync(c, kServicio, kObjeto, kInterfaz, metodo, args, respuesta,
                                                  G_DBUS_CALL_FLAGS_NONE, kEsperaMs, nullptr, &e.e);
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
        if (!r) return fallo(e.texto());
        return r;
    }

    std::optional<std::string> preguntar(const char* metodo) {
        auto r = llamar(metodo, nullptr, G_VARIANT_TYPE("(s)"));
        if (!r) return std::nullopt;
        const char* texto = nullptr;
        g_variant_get(*r, "(&s)", &texto);
        std::string t = texto ? texto : "";
        g_variant_unref(*r);
        return t;
    }

    // `false`: logind does not stop to ask the user for a password from this process.
    Resultado<void> ordenar(const char* metodo) {
        auto r = llamar(metodo, g_variant_new("(b)", FALSE), nullptr);
        if (!r) return r.error();
        g_variant_unref(*r);
        return nucleo::hecho();
    }

    Resultado<CapacidadesEnergia> de_sys() {
        auto estados = leer(raiz_ / "sys/power/state");
        if (!estados) return fallo_traducible("No puedo leer las capacidades de energía", {});
        CapacidadesEnergia c;
        c.suspender = tiene_palabra(*estados, "mem");
        c.hibernar = tiene_palabra(*estados, "disk");
        // Hibernation needs a configured resume device to write the image to.
        auto reanudar = leer(raiz_ / "sys/power/resume");
        c.archivo_hibernacion = reanudar && !reanudar->empty() && *reanudar != "0:0";
        return c;
    }

    fs::path raiz_;
    std::string bus_;
};

constinit Instancia<Energia> instancia_energia([] { return energia_linux(); });

}  // namespace

std::shared_ptr<Energia> energia_linux(fs::path raiz, std::string bus) {
    return std::make_shared<EnergiaLinux>(std::move(raiz), std::move(bus));
}

std::shared_ptr<Energia> energia() { return instancia_energia.obtener(); }

void fijar_energia(std::shared_ptr<Energia> e) { instancia_energia.fijar(std::move(e)); }

}  // namespace plataforma
