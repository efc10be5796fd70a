/*
 * Asks firewalld, over the system D-Bus, which zones cover some interfaces and whether a zone has
 * a rich rule, and adds such a rule. A public operation opens its own Conexion, makes its calls
 * one after another and closes it on return, so the object keeps nothing but the bus address.
 * Replies pass through texto() and logico(), which release them, or are released by hand where
 * they are used. Failures reach the caller as translatable messages that carry the bus's own text.
 */
#include "plataforma/cortafuegos.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <utility>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/dbus.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::fallo_traducible;
using nucleo::Resultado;

constexpr const char* kServicio = "org.fedoraproject.FirewallD1";
constexpr const char* kObjeto = "/org/fedoraproject/FirewallD1";
constexpr const char* kInterfaz = "org.fedoraproject.FirewallD1";
constexpr const char* kZona = "org.fedoraproject.FirewallD1.zone";
constexpr const char* kObjetoConfig = "/org/fedoraproject/FirewallD1/config";
constexpr const char* kConfig = "org.fedoraproject.FirewallD1.config";
constexpr const char* kZonaConfig = "org.fedoraproject.FirewallD1.config.zone";
constexpr int kEsperaMs = 10'000;
// A change waits for the user to answer the system's permission prompt.
constexpr int kEsperaCambioMs = 180'000;

using dbus::Error;

// One connection per question: firewall checks are rare.
class Conexion {
public:
    explicit Conexion(const std::string& bus) { c_ = dbus::conectar(G_BUS_TYPE_SYSTEM, bus, error_); }
    // The connection was opened for this object alone, not taken from GLib's shared one, so
    // closing it cuts off nobody else.
    ~Conexion() {
        if (!c_) return;
        g_dbus_connection_close_sync(c_, nullptr, nullptr);
        g_object_unref(c_);
    }
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    bool abierta() const { return c_ != nullptr; }

    // The answer (the caller unrefs it), or the bus's text.
    Resultado<GVariant*> llamar(const char* servicio, const char* objeto, const char* interfaz, const char* metodo,
                                GVariant* args, const char* tipo, bool cambio = false) {
        Error e;
        // GLib consumes the floating `args`, so callers don't release them. It also turns a reply
        // of another type than `tipo` into an error, which is why the g_variant_get calls can
        // trust their format.
        GVariant* r = g_dbus_connection_call_sync(
            c_, servicio, objeto, interfaz, metodo, args, G_VARIANT_TYPE(tipo),
            cambio ? G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION : G_DBUS_CALL_FLAGS_NONE,
            cambio ? kEsperaCambioMs : kEsperaMs, nullptr, &e.e);
        if (!r) return fallo(e.texto());
        return r;
    }
    Resultado<GVariant*> firewalld(const char* objeto, const char* interfaz, const char* metodo, GVariant* args,
                                   const char* tipo, bool cambio = false) {
        return llamar(kServicio, objeto, interfaz, metodo, args, tipo, cambio);
    }

private:
    GDBusConnection* c_ = nullptr;
    std::string error_;
};

// Takes over the reply and releases it. "&s" borrows the text from the variant, so it is copied
// before the unref.
Resultado<std::string> texto(Resultado<GVariant*> r) {
    if (!r) return r.error();
    const char* t = nullptr;
    g_variant_get(*r, "(&s)", &t);
    std::string s = t ? t : "";
    g_variant_unref(*r);
    return s;
}

// Like texto(), lets a failure through untouched, so a call can be nested directly in it.
Resultado<bool> logico(Resultado<GVariant*> r) {
    if (!r) return r.error();
    gboolean b = FALSE;
    g_variant_get(*r, "(b)", &b);
    g_variant_unref(*r);
    return b != FALSE;
}

nucleo::Fallo sin_cortafuegos(const std::string& error) {
    return fallo_traducible("No se puede hablar con el cortafuegos (firewalld): {error}", {{"error", error}});
}

class Firewalld final : public Cortafuegos {
public:
    explicit Firewalld(std::string bus) : bus_(std::move(bus)) {}

    // Three outcomes: an empty optional when no firewall runs, a list of zones, or a failure when
    // firewalld runs but doesn't answer a question.
    Resultado<std::optional<std::vector<std::string>>> zonas(const std::vector<std::string>& interfaces) override {
        Conexion c(bus_);
        // No bus, or nobody serving the firewall on it: nothing filters this machine.
        if (!c.abierta()) return std::optional<std::vector<std::string>>{};
        // Asks the bus itself, not firewalld, so the question doesn't start the service.
        auto corre = logico(c.llamar("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner", g_variant_new("(s)", kServicio), "(b)"));
        if (!corre || !*corre) return std::optional<std::vector<std::string>>{};
        std::vector<std::string> r;
        // Several interfaces may share a zone; it is listed once, in order of first appearance.
        auto poner = [&r](std::string z) {
            if (std::find(r.begin(), r.end(), z) == r.end()) r.push_back(std::move(z));
        };
        // The default zone covers interfaces bound to no zone, and stands in when none are given.
        // With eth0 in "home", wlan0 in none and "public" as default, the result is home, public.
        bool sin_zona = interfaces.empty();
        for (const auto& i : interfaces) {
            auto z = texto(c.firewalld(kObjeto, kZona, "getZoneOfInterface", g_variant_new("(s)", i.c_str()), "(s)"));
            if (!z) return sin_cortafuegos(z.mensaje());
            if (z->empty()) sin_zona = true;
            else poner(std::move(*z));
        }
        if (sin_zona) {
            auto z = texto(c.firewalld(kObjeto, kInterfaz, "getDefaultZone", nullptr, "(s)"));
            if (!z) return sin_cortafuegos(z.mensaje());
            poner(std::move(*z));
        }
        return std::optional(std::move(r));
    }

    // Looks at the running configuration, not the stored one. Unlike in zonas(), having no bus is
    // a failure here: there is no answer to give.
    Resultado<bool> tiene_regla(const std::string& zona, const std::string& regla) override {
        Conexion c(bus_);
        if (!c.abierta()) return sin_cortafuegos("D-Bus");
        auto r = logico(c.firewalld(kObjeto, kZona, "queryRichRule", g_variant_new("(ss)", zona.c_str(), regla.c_str()), "(b)"));
        if (!r) return sin_cortafuegos(r.mensaje());
        return *r;
    }

    // Writes the rule to the stored configuration and then to the running one. If the second step
    // fails, the stored rule stays.
    Resultado<void> anadir_regla(const std::string& zona, const std::string& regla) override {
        Conexion c(bus_);
        if (!c.abierta()) return sin_cortafuegos("D-Bus");
        auto no_anadida = [](const std::string& error) {
            return fallo_traducible("El cortafuegos no ha dejado pasar a Kestrun: {error}", {{"error", error}});
        };
        // For good first: a rule that only lived until the firewall's next reload would leave the
        // TV stranded later with no word of why.
        auto objeto = c.firewalld(kObjetoConfig, kConfig, "getZoneByName", g_variant_new("(s)", zona.c_str()), "(o)");
        if (!objeto) return no_anadida(objeto.mensaje());
        const char* ruta = nullptr;
        g_variant_get(*objeto, "(&o)", &ruta);
        // `ruta` points into the reply, so it is copied before the reply is released.
        const std::string zona_config = ruta ? ruta : "";
        g_variant_unref(*objeto);
        auto guardada = logico(c.firewalld(zona_config.c_str(), kZonaConfig, "queryRichRule",
                                           g_variant_new("(s)", regla.c_str()), "(b)"));
        if (!guardada) return no_anadida(guardada.mensaje());
        // A rule already stored is not added again, so a retry after a failed second step goes
        // straight on to the running configuration.
        if (!*guardada) {
            // The final `true` allows the permission prompt and the longer wait; the queries above
            // do without both.
            auto r = c.firewalld(zona_config.c_str(), kZonaConfig, "addRichRule", g_variant_new("(s)", regla.c_str()),
                                 "()", true);
            if (!r) return no_anadida(r.mensaje());
            g_variant_unref(*r);
        }
        // Storing a rule doesn't apply it until a reload, so it is added to the running zone too.
        // The 0 is the timeout: the rule doesn't expire.
        auto ahora = c.firewalld(kObjeto, kZona, "addRichRule",
                                 g_variant_new("(ssi)", zona.c_str(), regla.c_str(), 0), "(s)", true);
        if (!ahora) return no_anadida(ahora.mensaje());
        g_variant_unref(*ahora);
        return nucleo::hecho();
    }

    // firewalld has no category of public networks apart from its zones, which the rule follows.
    bool red_publica(const std::vector<std::string>&) override { return false; }

private:
    std::string bus_;
};

constinit Instancia<Cortafuegos> instancia_cortafuegos([] { return cortafuegos_firewalld(); });

}  // namespace

// An empty address means the system bus; another one points the object at a bus of the caller's
// choice.
std::shared_ptr<Cortafuegos> cortafuegos_firewalld(std::string bus) { return std::make_shared<Firewalld>(std::move(bus)); }

std::shared_ptr<Cortafuegos> cortafuegos() { return instancia_cortafuegos.obtener(); }

void fijar_cortafuegos(std::shared_ptr<Cortafuegos> c) { instancia_cortafuegos.fijar(std::move(c)); }

}  // namespace plataforma
