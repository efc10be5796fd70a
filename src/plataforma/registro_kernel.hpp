#pragma once
// The kernel's messages read as the "System" event log: machine-check, corrected-memory and
// corrected PCI Express lines stand for the hardware-error provider's events, GPU resets for the
// display driver's. Read from the system journal when the user may read it, else from /dev/kmsg.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/registro_eventos.hpp"

namespace plataforma::registro_kernel {

inline constexpr std::string_view kProveedorWhea = "Microsoft-Windows-WHEA-Logger";
inline constexpr std::string_view kProveedorPantalla = "Display";

// What a kernel line stands for.
enum class Clase { ninguna, procesador, memoria, pcie, reinicio_gpu };
Clase clasificar(std::string_view mensaje);
// The event id the line stands for (19, 47, 17, 4101); 0 for none.
std::uint32_t evento_de(Clase c);

// The query shape the hardware-error counts send; none for any other text.
struct Consulta {
    std::string proveedor;
    std::optional<std::uint32_t> evento;
    std::uint64_t ventana_ms = 0;
};
std::optional<Consulta> interpretar(std::string_view xpath);
bool coincide(const Consulta& q, Clase c);

// One record of /dev/kmsg ("prioridad,secuencia,microsegundos,marcas;mensaje"); none for a
// continuation line or anything else. Only kernel records (facility 0) are kept.
struct LineaKmsg {
    std::uint64_t usec = 0;  // since boot
    std::string mensaje;
};
std::optional<LineaKmsg> leer_kmsg(std::string_view linea);

// The host's: the system journal, else /dev/kmsg; queries fail when neither can be read.
std::shared_ptr<RegistroEventos> del_sistema();
// A file of kmsg records, one a line, written by a kernel that booted at `arranque` (tests).
std::shared_ptr<RegistroEventos> de_archivo_kmsg(std::filesystem::path archivo,
                                                 std::chrono::system_clock::time_point arranque);
// The journal files in `carpeta`, read as the system journal is (tests).
std::shared_ptr<RegistroEventos> de_journal(std::filesystem::path carpeta);

}  // namespace plataforma::registro_kernel
