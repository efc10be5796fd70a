#pragma once
// What the application needs of the system to talk to its own sensor service: a local stream
// socket that tells who serves it, the service manager (start a unit, learn its main process) and
// a start with administrator rights behind the system's consent prompt.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/descriptor.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/procesos.hpp"

namespace plataforma {

namespace fs = std::filesystem;

// One connection to a local socket's server. Every read is bounded by a time-out, so a server
// that stops answering ends the read rather than the caller.
class ConexionLocal {
public:
    ConexionLocal(nucleo::Descriptor fd, Pid pid, std::uint32_t uid) : fd_(std::move(fd)), pid_(pid), uid_(uid) {}
    // The server's process and user, as the kernel saw them when it accepted the connection.
    Pid pid_servidor() const { return pid_; }
    std::uint32_t uid_servidor() const { return uid_; }
    // Writes everything, then says no more will come. False on failure.
    bool escribir(std::string_view datos);
    // Bytes read, 0 at the end, nothing on a failure or time-out.
    std::optional<std::size_t> leer(char* destino, std::size_t largo);

private:
    nucleo::Descriptor fd_;
    Pid pid_ = 0;
    std::uint32_t uid_ = 0;
};

struct IntentoConexion {
    std::optional<ConexionLocal> conexion;
    bool ocupado = false;  // the server is there but takes no more connections now
};
IntentoConexion conectar_local(const fs::path& socket);

class GestorServicios {
public:
    virtual ~GestorServicios() = default;
    // Asks the manager to start the unit; fails when it cannot or the unit is unknown.
    virtual nucleo::Resultado<void> arrancar(const std::string& unidad) = 0;
    // The unit's main process while it runs.
    virtual std::optional<Pid> pid_principal(const std::string& unidad) = 0;
};

std::shared_ptr<GestorServicios> gestor_servicios();
void fijar_gestor_servicios(std::shared_ptr<GestorServicios> g);  // nullptr: back to the host's
// systemd's manager on the system bus (`bus`: another address, for tests).
std::shared_ptr<GestorServicios> gestor_systemd(std::string bus = {});

// A program run as the administrator after the system's consent prompt.
class Elevacion {
public:
    virtual ~Elevacion() = default;
    // Runs `programa` with `argumentos` and waits for it; answers its exit code. The prompt's
    // own outcomes come back as codes too: 126 the user dismissed it, 127 not authorised.
    virtual nucleo::Resultado<int> ejecutar(const fs::path& programa, const std::vector<std::string>& argumentos) = 0;
};

inline constexpr int kElevacionCancelada = 126;
inline constexpr int kElevacionDenegada = 127;

std::shared_ptr<Elevacion> elevacion();
void fijar_elevacion(std::shared_ptr<Elevacion> e);  // nullptr: back to the host's (pkexec)

}  // namespace plataforma
