#include "plataforma/servicios.hpp"

#include <gio/gio.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

#include "nucleo/descriptor.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/linux/dbus.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::Resultado;

// A service that has accepted a request answers well within this; one that hangs is given up.
constexpr int kEsperaLecturaS = 10;

}  // namespace

bool ConexionLocal::escribir(std::string_view datos) {
    if (!nucleo::enviar_todo(fd_.get(), datos)) return false;
    ::shutdown(fd_.get(), SHUT_WR);
    return true;
}

std::optional<std::size_t> ConexionLocal::leer(char* destino, std::size_t largo) {
    for (;;) {
        ssize_t n = ::read(fd_.get(), destino, largo);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        return std::nullopt;
    }
}

IntentoConexion conectar_local(const fs::path& socket) {
    IntentoConexion r;
    const std::string ruta = socket.string();
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    if (ruta.empty() || ruta.size() >= sizeof(dir.sun_path)) return r;
    std::memcpy(dir.sun_path, ruta.data(), ruta.size());
    nucleo::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valido()) return r;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&dir), sizeof(dir)) != 0) {
        // A full listen queue: the server is there, busy with as many callers as it takes.
        r.ocupado = errno == EAGAIN;
        return r;
    }
    // Reads block from here on, each one bounded.
    int banderas = ::fcntl(fd.get(), F_GETFL);
    if (banderas < 0 || ::fcntl(fd.get(), F_SETFL, banderas & ~O_NONBLOCK) != 0) return r;
    timeval t{kEsperaLecturaS, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof(t));
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &t, sizeof(t));
    ucred quien{};
    socklen_t largo = sizeof(quien);
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &quien, &largo) != 0 || quien.pid <= 0) return r;
    r.conexion.emplace(std::move(fd), static_cast<Pid>(quien.pid), static_cast<std::uint32_t>(quien.uid));
    return r;
}

namespace {

constexpr const char* kSystemd = "org.freedesktop.systemd1";
constexpr const char* kObjeto = "/org/freedesktop/systemd1";
constexpr const char* kGestor = "org.freedesktop.systemd1.Manager";
constexpr int kEsperaBusMs = 10000;

class GestorSystemd final : public GestorServicios {
public:
    explicit GestorSystemd(std::string bus) : bus_(std::move(bus)) {}

    Resultado<void> arrancar(const std::string& unidad) override {
        auto r = llamar(kObjeto, kGestor, "StartUnit", g_variant_new("(ss)", unidad.c_str(), "replace"),
                        G_VARIANT_TYPE("(o)"));
        if (!r) return r.error();
        g_variant_unref(*r);
        return nucleo::hecho();
    }

    std::optional<Pid> pid_principal(const std::string& unidad) override {
        auto u = llamar(kObjeto, kGestor, "GetUnit", g_variant_new("(s)", unidad.c_str()), G_VARIANT_TYPE("(o)"));
        if (!u) return std::nullopt;
        const char* objeto = nullptr;
        g_variant_get(*u, "(&o)", &objeto);
        std::string ruta = objeto ? objeto : "";
        g_variant_unref(*u);
        auto p = llamar(ruta.c_str(), "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", "org.freedesktop.systemd1.Service", "MainPID"), G_VARIANT_TYPE("(v)"));
        if (!p) return std::nullopt;
        GVariant* v = nullptr;
        g_variant_get(*p, "(v)", &v);
        std::optional<Pid> pid;
        if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) {
            auto n = g_variant_get_uint32(v);
            if (n != 0) pid = n;
        }
        if (v) g_variant_unref(v);
        g_variant_unref(*p);
        return pid;
    }

private:
    Resultado<GVariant*> llamar(const char* objeto, const char* interfaz, const char* metodo, GVariant* args,
                                const GVariantType* respuesta) {
        std::string error;
        GDBusConnection* c = dbus::conectar(G_BUS_TYPE_SYSTEM, bus_, error);
        if (!c) {
            g_variant_unref(g_variant_ref_sink(args));
            return fallo(error);
        }
        dbus::Error e;
        GVariant* r = g_dbus_connection_call_sync(c, kSystemd, objeto, interfaz, metodo, args, respuesta,
                                                  G_DBUS_CALL_FLAGS_NONE, kEsperaBusMs, nullptr, &e.e);
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
        if (!r) return fallo(e.texto());
        return r;
    }

    std::string bus_;
};

// pkexec asks for the administrator's consent through the desktop's polkit agent and answers 126
// when the user dismisses it and 127 when the user may not.
class ElevacionPkexec final : public Elevacion {
public:
    Resultado<int> ejecutar(const fs::path& programa, const std::vector<std::string>& argumentos) override {
        Orden o;
        o.programa = "/usr/bin/pkexec";
        // Said in the user's words rather than as the start's "No such file or directory".
        if (::access(o.programa.c_str(), X_OK) != 0)
            return nucleo::fallo_traducible(
                "Para esto hace falta pkexec, que pide la contraseña de administrador, y no está instalado. Instala "
                "el paquete «pkexec» y vuelve a probar.",
                {});
        o.argumentos.push_back(programa.string());
        o.argumentos.insert(o.argumentos.end(), argumentos.begin(), argumentos.end());
        auto procesos = plataforma::procesos();
        auto pid = procesos->iniciar(o);
        if (!pid) return pid.error();
        // The consent prompt waits for the user for as long as the user takes.
        for (;;) {
            auto e = procesos->esperar(*pid, std::chrono::hours(1));
            if (!e.termino) continue;
            if (e.codigo) return *e.codigo;
            return 1;
        }
    }
};

constinit Instancia<GestorServicios> instancia_gestor([] { return gestor_systemd(); });
constinit Instancia<Elevacion> instancia_elevacion(
    []() -> std::shared_ptr<Elevacion> { return std::make_shared<ElevacionPkexec>(); });

}  // namespace

std::shared_ptr<GestorServicios> gestor_systemd(std::string bus) { return std::make_shared<GestorSystemd>(std::move(bus)); }
std::shared_ptr<GestorServicios> gestor_servicios() { return instancia_gestor.obtener(); }
void fijar_gestor_servicios(std::shared_ptr<GestorServicios> g) { instancia_gestor.fijar(std::move(g)); }
std::shared_ptr<Elevacion> elevacion() { return instancia_elevacion.obtener(); }
void fijar_elevacion(std::shared_ptr<Elevacion> e) { instancia_elevacion.fijar(std::move(e)); }

}  // namespace plataforma
