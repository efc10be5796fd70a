// The host's power seam: logind over D-Bus (a fake on a private bus), /sys/power when logind is away.
#include <gio/gio.h>

#include "apoyo/bus_privado.hpp"
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "apoyo/temporal.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"

namespace {

namespace fs = std::filesystem;

// Where no logind answers: the capabilities come from the fixture /sys tree.
const std::string kSinBus = "unix:path=/nonexistent/kestrun-sin-bus";

// Each row writes a small sys/power tree and asks a fresh object about it. "mem" in the state file
// is what counts as suspend, so "freeze" alone gives false; "disk" counts as hibernate. The last
// flag also needs a resume device other than 0:0: "freeze disk" with 259:3 gives false, true,
// true, while "freeze mem disk" with 0:0 gives true, true, false.
TEST(EnergiaLinux, capacidades_de_sys_power) {
    apoyo::CarpetaTemporal tmp;
    struct Caso {
        const char* estados;  // nullptr: no file
        const char* reanudar;
        bool suspender, hibernar, archivo;
    } casos[] = {
        {"freeze mem disk\n", "8:2\n", true, true, true},
        {"freeze mem disk\n", "0:0\n", true, true, false},
        {"freeze\n", nullptr, false, false, false},
        {"freeze disk\n", "259:3\n", false, true, true},
    };
    for (const auto& c : casos) {
        // Without this the third row, which has no resume file, would run with the 0:0 left by the
        // second and the absent-file case would go untested.
        fs::remove_all(tmp / "sys");
        apoyo::escribir(tmp / "sys/power/state", c.estados);
        if (c.reanudar) apoyo::escribir(tmp / "sys/power/resume", c.reanudar);
        auto r = plataforma::energia_linux(tmp.ruta(), kSinBus)->capacidades();
        ASSERT_TRUE(r) << c.estados;
        EXPECT_EQ(r->suspender, c.suspender) << c.estados;
        EXPECT_EQ(r->hibernar, c.hibernar) << c.estados;
        EXPECT_EQ(r->archivo_hibernacion, c.archivo) << c.estados;
    }
    // With neither a bus nor a state file the result is an error, not a set of false capabilities.
    EXPECT_FALSE(plataforma::energia_linux(tmp / "nada", kSinBus)->capacidades());
}

// logind on a private bus: answers the capability questions as told and records the orders.
class LogindFalso {
public:
    std::string puede_suspender = "yes";
    std::string puede_hibernar = "na";
    // The order is still recorded before the refusal goes out.
    std::optional<std::string> rechazo;  // an order answered with this D-Bus error

    // The object is registered with this as its user data, which is how the static handler gets
    // back to the fields. GLib copies the table, so a local one is enough.
    LogindFalso() {
        direccion_ = bus_.direccion();
        bucle_.emplace(direccion_, "org.freedesktop.login1", kXml, [this](GDBusConnection* c, GDBusNodeInfo* info) {
            GDBusInterfaceVTable tabla{&LogindFalso::al_llamar, nullptr, nullptr, {}};
            g_dbus_connection_register_object(c, "/org/freedesktop/login1", info->interfaces[0], &tabla, this, nullptr,
                                              nullptr);
        });
    }
    // The handler uses the mutex and the list through a raw pointer, so the loop has to go while
    // they still exist.
    ~LogindFalso() {
        bucle_.reset();
    }
    const std::string& direccion() const { return direccion_; }
    std::vector<std::string> ordenes() {
        std::lock_guard g(m_);
        return ordenes_;
    }

private:
    // GDBus checks calls against this description before the handler runs: an undeclared method or
    // a wrong argument type never reaches it. A new order must therefore be declared here too.
    static constexpr const char* kXml = R"(<node><interface name="org.freedesktop.login1.Manager">
      <method name="CanSuspend"><arg type="s" direction="out"/></method>
      <method name="CanHibernate"><arg type="s" direction="out"/></method>
      <method name="Suspend"><arg type="b" direction="in"/></method>
      <method name="Hibernate"><arg type="b" direction="in"/></method>
      <method name="PowerOff"><arg type="b" direction="in"/></method>
      <method name="Reboot"><arg type="b" direction="in"/></method>
    </interface></node>)";

    // Every path answers the invocation exactly once, and the answering call takes ownership of
    // it. Past the two questions only the four orders remain, all with one boolean, so it can be
    // unpacked without looking at the name.
    static void al_llamar(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo,
                          GVariant* args, GDBusMethodInvocation* inv, gpointer datos) {
        auto* yo = static_cast<LogindFalso*>(datos);
        std::string m = metodo;
        if (m == "CanSuspend") return g_dbus_method_invocation_return_value(inv, g_variant_new("(s)", yo->puede_suspender.c_str()));
        if (m == "CanHibernate") return g_dbus_method_invocation_return_value(inv, g_variant_new("(s)", yo->puede_hibernar.c_str()));
        gboolean interactivo = TRUE;
        g_variant_get(args, "(b)", &interactivo);
        {
            std::lock_guard g(yo->m_);
            // An order sent with true is stored as "Suspend interactivo", so a test that expects
            // plain names also checks that false was sent.
            yo->ordenes_.push_back(m + (interactivo ? " interactivo" : ""));
        }
        if (yo->rechazo)
            return g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.AccessDenied", yo->rechazo->c_str());
        // Null stands for an empty reply, which fits the orders because they declare no output.
        g_dbus_method_invocation_return_value(inv, nullptr);
    }

    apoyo::BusPrivado bus_;
    std::string direccion_;
    std::mutex m_;
    std::vector<std::string> ordenes_;
    std::optional<apoyo::BucleBus> bucle_;  // made once the bus is up, gone before it goes down
};

// One object serves all the rows while the fake's answers change, so capabilities kept from the
// first question would fail the second row. "challenge" counts as able; "no" and "na" do not.
TEST(EnergiaLinux, logind_responde_capacidades_y_recibe_las_ordenes_sin_programas) {
    LogindFalso logind;
    auto procesos = std::make_shared<plataforma::prueba::ProcesosFalsos>();
    plataforma::fijar_procesos(procesos);
    auto e = plataforma::energia_linux("/no-existe", logind.direccion());

    struct Caso {
        const char* suspender;
        const char* hibernar;
        bool s, h;
    } casos[] = {{"yes", "na", true, false}, {"no", "yes", false, true}, {"challenge", "no", true, false}};
    for (const auto& c : casos) {
        logind.puede_suspender = c.suspender;
        logind.puede_hibernar = c.hibernar;
        auto r = e->capacidades();
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(r->suspender, c.s) << c.suspender;
        EXPECT_EQ(r->hibernar, c.h) << c.hibernar;
        // There is no sys tree under this root, so the flag can't come from a resume file; here it
        // follows logind's hibernate answer.
        EXPECT_EQ(r->archivo_hibernacion, c.h);
    }

    EXPECT_TRUE(e->suspender());
    EXPECT_TRUE(e->apagar());
    EXPECT_TRUE(e->reiniciar());
    logind.rechazo = "sin permiso";
    auto r = e->hibernar();
    ASSERT_FALSE(r);
    EXPECT_NE(r.mensaje().find("sin permiso"), std::string::npos) << r.mensaje();
    // The refused Hibernate appears last because the fake notes it before answering with the
    // error.
    EXPECT_EQ(logind.ordenes(), (std::vector<std::string>{"Suspend", "PowerOff", "Reboot", "Hibernate"}));
    EXPECT_TRUE(procesos->iniciados().empty()) << "no program is started for power";
    plataforma::fijar_procesos(nullptr);
}

// Nothing listens on that socket path. Only the questions fall back to the files; an order fails,
// and its message has to name logind.
TEST(EnergiaLinux, sin_logind_las_capacidades_salen_de_sys_y_las_ordenes_fallan) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "sys/power/state", "freeze mem\n");
    auto e = plataforma::energia_linux(tmp.ruta(), "unix:path=" + (tmp / "nadie.sock").string());
    auto r = e->capacidades();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->suspender);
    EXPECT_FALSE(r->hibernar);
    auto orden = e->apagar();
    ASSERT_FALSE(orden);
    EXPECT_NE(orden.mensaje().find("logind"), std::string::npos) << orden.mensaje();
}

}  // namespace
