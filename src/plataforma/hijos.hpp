#pragma once
// Children of the running program: the application starts its own executable again with a child
// switch for work that may take the process down (a graphics card that hangs or resets), and
// reads what the child prints. Standard input and error lead nowhere; standard output is a pipe
// whose read end the caller takes.
#include <cstdint>
#include <filesystem>
#include <memory>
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
    // The system's process id; 0 for a child that is no process of the system.
    virtual std::uint32_t pid() const { return 0; }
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

// The host's: `programa` is the executable started, with the process's environment plus
// `entorno` ("NAME=value", replacing a variable of the same name).
std::shared_ptr<Hijos> hijos_linux(std::filesystem::path programa = "/proc/self/exe",
                                   std::vector<std::string> entorno = {});

// What the host's children run: "kestrun-gpu" beside the executable when it is an executable file
// there (the child modes without the libraries of the window and the media, so a child is ready
// in a third of the time), else the executable itself.
std::filesystem::path programa_hijos(const std::filesystem::path& ejecutable = "/proc/self/exe");

}  // namespace plataforma
