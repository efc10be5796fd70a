// Notifications over D-Bus against a real message bus: a private dbus-daemon started by the test,
// a small notification server on it, and the host's notifications sent there.
#include "plataforma/notificaciones.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apoyo/notificaciones_dbus.hpp"
#include "plataforma/x11_apoyo.hpp"

namespace {

using apoyo::BusPrivado;
using apoyo::ServidorNotificaciones;
using apoyo::VariableBus;

// Each test gets its own bus, so no notification reaches the desktop of whoever runs the tests and
// none is left over from another test.
class NotificacionesDbus : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a fatal failure in `SetUp` keeps the test body from running, so the bodies use
        // `bus_` without checking it.
        if (!apoyo_x11::hay_programa("dbus-daemon")) GTEST_SKIP() << "dbus-daemon no está instalado";
        bus_ = std::make_unique<BusPrivado>();
        ASSERT_FALSE(bus_->direccion().empty()) << "dbus-daemon did not start";
    }
    std::unique_ptr<BusPrivado> bus_;
};

TEST_F(NotificacionesDbus, el_servicio_del_bus_de_sesion_recibe_titulo_cuerpo_y_aplicacion) {
    ServidorNotificaciones servidor(bus_->direccion());
    // The name must be owned before anything is sent, or the message would have no receiver.
    ASSERT_TRUE(servidor.propietario()) << "the fake owns org.freedesktop.Notifications";
    VariableBus variable(bus_->direccion());

    // No address is passed here, while the later calls pass one, so both ways of choosing the bus
    // are covered.
    auto r = plataforma::notificaciones_dbus()->mostrar("¿Era un juego?", "Hollow · abre Kestrun para añadirlo");
    ASSERT_TRUE(r) << r.mensaje();
    auto v = servidor.recibidas();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].aplicacion, "Vornelle Kestrun");
    EXPECT_EQ(v[0].titulo, "¿Era un juego?");
    EXPECT_EQ(v[0].cuerpo, "Hollow · abre Kestrun para añadirlo");
    EXPECT_EQ(v[0].reemplaza, 0u) << "a new notification, never replacing another";
    EXPECT_EQ(v[0].caducidad, -1) << "the server's own timeout";

    // Texts the server must not take for markup or arguments travel as they are.
    r = plataforma::notificaciones_dbus(bus_->direccion())->mostrar("<b>a</b> & \"b\"", "");
    ASSERT_TRUE(r) << r.mensaje();
    v = servidor.recibidas();
    // The server keeps all it has received, so the second notification is at index 1.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].titulo, "<b>a</b> & \"b\"");
    EXPECT_EQ(v[1].cuerpo, "");
}

TEST_F(NotificacionesDbus, un_rechazo_del_servidor_llega_como_error_con_su_motivo) {
    ServidorNotificaciones servidor(bus_->direccion());
    ASSERT_TRUE(servidor.propietario());
    servidor.rechazar("demasiadas notificaciones");
    auto r = plataforma::notificaciones_dbus(bus_->direccion())->mostrar("t", "c");
    ASSERT_FALSE(r);
    // Two separate searches: the message must hold the fixed Spanish text and also the reason
    // given by the server, whatever joins them.
    EXPECT_NE(r.mensaje().find("No se pudo mostrar la notificación"), std::string::npos) << r.mensaje();
    EXPECT_NE(r.mensaje().find("demasiadas notificaciones"), std::string::npos) << r.mensaje();
}

TEST(NotificacionesDbusSinBus, un_bus_que_no_existe_da_error_sin_esperar) {
    // No socket exists at that path, so connecting fails at once and the error names the bus, not
    // the notification.
    auto r = plataforma::notificaciones_dbus("unix:path=/nonexistent/kestrun-sin-bus")->mostrar("t", "c");
    ASSERT_FALSE(r);
    EXPECT_NE(r.mensaje().find("Sin bus de sesión"), std::string::npos) << r.mensaje();
}

}  // namespace
