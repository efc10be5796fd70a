#pragma once
// A helper program the application runs and reads. It starts from the open file that was checked,
// never from its path again, so a file renamed over the path after the check is not what starts;
// its standard output comes back as a pipe, and it is ended on request.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/descriptor.hpp"
#include "nucleo/resultado.hpp"

namespace plataforma {

class ProgramaHijo {
public:
    // `nombre`: the name the program is given for itself. Fails with the system's reason when it
    // does not start.
    static nucleo::Resultado<std::unique_ptr<ProgramaHijo>> iniciar(const nucleo::Descriptor& programa,
                                                                    const std::filesystem::path& nombre,
                                                                    const std::vector<std::string>& argumentos);
    ~ProgramaHijo();
    ProgramaHijo(const ProgramaHijo&) = delete;
    ProgramaHijo& operator=(const ProgramaHijo&) = delete;

    // The read end of its standard output: at its end once the program has left.
    int salida() const { return salida_.get(); }
    // Asks it to leave, forces it when it has not within `gracia`, and reaps it. Idempotent.
    void terminar(std::chrono::milliseconds gracia = std::chrono::seconds(3));

private:
    ProgramaHijo(pid_t pid, int salida) : pid_(pid), salida_(salida) {}
    pid_t pid_;
    nucleo::Descriptor salida_;
};

// Names the calling thread as the system's tools show it (the first 15 bytes).
void nombrar_hilo(const char* nombre);

}  // namespace plataforma
