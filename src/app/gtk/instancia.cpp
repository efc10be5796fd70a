/*
 * Tells the first process of a data folder from later ones by who holds an abstract Unix socket
 * name. A start first tries to connect as a client: an answer means another process runs, so it
 * leaves its message and gives up the claim. Otherwise it binds the name itself, and each later
 * connection then runs the callback kept in the globals below.
 */
#include "app/gtk/instancia.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include <string>

#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"

namespace app {

namespace {

// An abstract socket named after the data folder: tests with their own folder run beside a
// real instance, and nothing is left on disk after a crash.
std::string nombre_socket() {
    // Without a data folder, such processes share one fixed key and so count as one instance.
    auto carpeta = nucleo::carpeta_datos();
    std::string clave = carpeta ? carpeta->string() : std::string("sin-carpeta");
    return "vornelle-kestrun-" + nucleo::http::sha256(clave).substr(0, 24);
}

GSocketService* servicio = nullptr;
std::function<void()> al_repetir_actual;

// The connection itself is the signal: the text sent is not read.
gboolean al_entrar(GSocketService*, GSocketConnection* conexion, GObject*, gpointer) {
    // Only the same user may bring this instance to the front.
    GError* e = nullptr;
    // Null when the peer's credentials can't be read, which then counts as another user.
    GCredentials* otro = g_socket_get_credentials(g_socket_connection_get_socket(conexion), &e);
    GCredentials* yo = g_credentials_new();
    bool mismo = otro && g_credentials_is_same_user(otro, yo, nullptr);
    if (otro) g_object_unref(otro);
    g_object_unref(yo);
    g_clear_error(&e);
    if (!mismo) {
        nucleo::diag("shell", "aviso de otra instancia rechazado: otro usuario");
        return TRUE;
    }
    if (al_repetir_actual) al_repetir_actual();
    return TRUE;
}

bool avisar(GSocketAddress* direccion) {
    GSocketClient* cliente = g_socket_client_new();
    GSocketConnection* c = g_socket_client_connect(cliente, G_SOCKET_CONNECTABLE(direccion), nullptr, nullptr);
    g_object_unref(cliente);
    if (!c) return false;
    GOutputStream* salida = g_io_stream_get_output_stream(G_IO_STREAM(c));
    g_output_stream_write_all(salida, "mostrar\n", 8, nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(c), nullptr, nullptr);
    g_object_unref(c);
    return true;
}

}  // namespace

bool reclamar_instancia_gtk(std::function<void()> al_repetir) {
    std::string nombre = nombre_socket();
    GSocketAddress* direccion =
        g_unix_socket_address_new_with_type(nombre.c_str(), -1, G_UNIX_SOCKET_ADDRESS_ABSTRACT);
    // A second round settles a race: if connecting fails and the bind then finds the name taken,
    // connecting again reaches the new owner.
    for (int intento = 0; intento < 2; ++intento) {
        if (avisar(direccion)) {
            g_object_unref(direccion);
            return false;
        }
        GSocketService* s = g_socket_service_new();
        GError* e = nullptr;
        if (g_socket_listener_add_address(G_SOCKET_LISTENER(s), direccion, G_SOCKET_TYPE_STREAM,
                                          G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &e)) {
            servicio = s;
            // Moved only once the bind has succeeded, so a failed first round leaves it whole for
            // the second.
            al_repetir_actual = std::move(al_repetir);
            g_signal_connect(s, "incoming", G_CALLBACK(al_entrar), nullptr);
            g_socket_service_start(s);
            g_object_unref(direccion);
            return true;
        }
        // Taken between our try and our bind: another instance just started; tell it.
        g_clear_error(&e);
        g_object_unref(s);
    }
    g_object_unref(direccion);
    nucleo::diag("shell", "no se pudo comprobar si hay otra instancia; se sigue");
    return true;
}

}  // namespace app
