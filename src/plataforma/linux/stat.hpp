#pragma once
// The fields of a /proc/<pid>/stat line that the process table uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma::linux_stat {

struct Stat {
    char estado = '?';
    std::uint32_t padre = 0;
    std::uint32_t banderas = 0;  // the kernel's PF_* flags
    // Clock ticks after boot at which the process started: with the pid, what tells a process
    // from a later one that was given the same pid.
    std::uint64_t inicio = 0;
    // Clock ticks the process has run, in user and kernel mode, since it started.
    std::uint64_t ticks = 0;
    std::string_view nombre;  // the kernel's short name, a view into the line read
};

// The name in parentheses may hold anything, parentheses and blanks included, so the fields are
// counted from the last ")". Nothing when the line is cut short or a field is not a number.
std::optional<Stat> leer_stat(std::string_view linea);

// A thread of the kernel itself: it never runs a program of its own.
inline constexpr std::uint32_t kHiloDelNucleo = 0x00200000;

}  // namespace plataforma::linux_stat
