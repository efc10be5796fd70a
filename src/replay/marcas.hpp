#pragma once
// A recording's markers: the times (seconds from the recording's start, pauses left out) kept in a
// JSON array beside the recording, in a file of the recording's name with the extension "marcas",
// which the clip editor reads too.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace replay {

// "1:15" under an hour, "1:02:05" from an hour on; to the nearest second, negatives as 0.
std::string formato_tiempo(double segundos);

std::filesystem::path ruta_marcas(const std::filesystem::path& grabacion);

// The times of a markers file's text, ascending. Text that is no JSON array yields none; entries
// that are no finite number are left out.
std::vector<double> marcas_de_texto(std::string_view texto);
// The markers of a recording; none when its file is missing, unreadable or damaged.
std::vector<double> leer_marcas(const std::filesystem::path& grabacion);

// Adds a marker at `t` and rewrites the file whole; how many markers it now holds, or why not (the
// markers already there are kept on failure). A file that cannot be read as markers is set aside as
// "<file>.dañado-<date>" and a new one begun.
nucleo::Resultado<std::size_t> poner_marca(const std::filesystem::path& grabacion, double t);

// Creates a recording's file exclusively: in `grabaciones` / the display name made safe /
// "Grabaciones", named after the safe name and `fecha` ("%Y-%m-%d %H-%M-%S"), with " (2)", "
// (3)"... when that name is taken (with either container's extension, which would share the markers
// file).
nucleo::Resultado<std::filesystem::path> reservar_grabacion(const std::filesystem::path& grabaciones,
                                                            std::string_view nombre, std::string_view fecha, bool mkv);

}  // namespace replay
