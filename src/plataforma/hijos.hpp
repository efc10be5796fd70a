#pragma once
// Children of the running program: the application starts its own executable again with a child
// switch for work that may take the process down (a graphics card that hangs or resets), and
// reads what the child prints. Standard input and error lead nowhere; standard output is a pipe
// whose read end the caller takes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/descriptor.hpp"
#include "nucleo/resultado.hpp"

namespace plataforma {

class Hijo {
public:
    enum class Estado { vivo, acabado, error };

    virtual ~Hijo() = default;
    // The read end of its standard output, once: whoever reads it owns it. Invalid the second time.
    virtual nucleo::Descriptor tomar_salida() = 0;
    // Without waiting: whether it still runs; `error` when the system cannot tell.
    virtual Estado estado() = 0;
    // Ends it at once; errors are ignored.
    virtual void matar() = 0;
    // Blocks until it has ended; errors are ignored.
    virtual void esperar() = 0;
    // Waits at most `limite` for it to end, without reaping it: true once it has. Safe beside the
    // other calls made from another thread.
    virtual bool esperar_fin(std::chrono::milliseconds limite) {
        (void)limite;
        return false;
    }
    // Asks it to leave, kills it when it has not within `gracia`, and waits for it; errors are
    // ignored. A child without a way to be asked is killed at once.
    virtual void terminar(std::chrono::milliseconds gracia) {
        (void)gracia;
        matar();
        esperar();
    }
    // The system's process id; 0 for a child that is no process of the system.
    virtual std::uint32_t pid() const { return 0; }
    // Once it has been reaped: the status it exited with; none while it runs, when a signal ended
    // it, or for a child that cannot tell.
    virtual std::optional<int> codigo_salida() { return std::nullopt; }
};

class Hijos {
public:
    virtual ~Hijos() = default;
    // The running program with these arguments; fails with the system's text when the program
    // cannot be found or started.
    virtual nucleo::Resultado<std::unique_ptr<Hijo>> iniciar(const std::vector<std::string>& argumentos) = 0;
};

std::shared_ptr<Hijos> hijos();
void fijar_hijos(std::shared_ptr<Hijos> h);  // nullptr: back to the host's

// A child that talks with this process over its standard streams: this process writes to its
// standard input and reads its standard output; its standard error is this process's own.
struct Conversacion {
    std::unique_ptr<Hijo> hijo;
    nucleo::Descriptor entrada;  // the write end of its standard input
    nucleo::Descriptor salida;   // the read end of its standard output
};

class Interlocutores {
public:
    virtual ~Interlocutores() = default;
    // The program with these arguments; fails with the system's text when it cannot be found or
    // started.
    virtual nucleo::Resultado<Conversacion> iniciar(const std::vector<std::string>& argumentos) = 0;
};

// A write to a pipe whose reader has gone then fails with EPIPE instead of ending this process:
// the signal it raises is ignored process-wide. Called once when the application starts.
void ignorar_tuberias_rotas();

std::shared_ptr<Interlocutores> interlocutores();
void fijar_interlocutores(std::shared_ptr<Interlocutores> i);  // nullptr: back to the host's

// The host's: `programa` (this executable unless told), given `delante` before the arguments,
// with the process's environment plus `entorno` ("NAME=value", replacing one of the same name).
std::shared_ptr<Interlocutores> interlocutores_linux(std::filesystem::path programa = "/proc/self/exe",
                                                     std::vector<std::string> entorno = {},
                                                     std::vector<std::string> delante = {});

// The host's: `programa` is the executable started, with the process's environment plus
// `entorno` ("NAME=value", replacing a variable of the same name).
std::shared_ptr<Hijos> hijos_linux(std::filesystem::path programa = "/proc/self/exe",
                                   std::vector<std::string> entorno = {});

// What the host's children run: "kestrun-gpu" beside the executable when it is an executable file
// there (the child modes without the libraries of the window and the media, so a child is ready
// in a third of the time), else the executable itself.
std::filesystem::path programa_hijos(const std::filesystem::path& ejecutable = "/proc/self/exe");

}  // namespace plataforma
