#include "plataforma/pila.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <fmt/core.h>

namespace plataforma {

namespace {

std::string desenredar(const char* nombre) {
    if (!nombre || !*nombre) return "<unknown>";
    int estado = 0;
    std::unique_ptr<char, decltype(&std::free)> limpio(abi::__cxa_demangle(nombre, nullptr, nullptr, &estado),
                                                        &std::free);
    return estado == 0 && limpio ? std::string(limpio.get()) : std::string(nombre);
}

}  // namespace

std::string traza_actual() {
    void* marcos[128];
    int n = ::backtrace(marcos, 128);
    std::string texto;
    // Frame 0 is this function: it tells nothing about the fault.
    for (int i = 1; i < n; ++i) {
        Dl_info info{};
        std::string simbolo = "<unknown>";
        if (::dladdr(marcos[i], &info) && info.dli_sname) simbolo = desenredar(info.dli_sname);
        if (!texto.empty()) texto += '\n';
        texto += fmt::format("{:>4}: {:#x} - {}", i - 1, reinterpret_cast<std::uintptr_t>(marcos[i]), simbolo);
    }
    return texto;
}

std::optional<Modulo> modulo_en(std::uintptr_t direccion) {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(direccion), &info) || !info.dli_fbase) return std::nullopt;
    return Modulo{info.dli_fname ? info.dli_fname : "", reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
}

bool es_hilo_principal() { return ::syscall(SYS_gettid) == ::getpid(); }

}  // namespace plataforma
