#include "nucleo/descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace nucleo {

bool Descriptor::cerrar() {
    if (fd_ < 0) return true;
    bool bien = ::close(fd_) == 0;
    fd_ = -1;
    return bien;
}

bool escribir_todo(int fd, std::string_view datos) {
    while (!datos.empty()) {
        auto n = ::write(fd, datos.data(), datos.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A device that takes nothing would keep this loop going forever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        datos.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> leer_todo(int fd) {
    std::string datos;
    char buf[64 * 1024];
    for (;;) {
        auto n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return datos;
        datos.append(buf, static_cast<std::size_t>(n));
    }
}

void sincronizar_carpeta(const std::filesystem::path& carpeta) {
    Descriptor d(::open(carpeta.empty() ? "." : carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.valido()) ::fsync(d.get());
}

}  // namespace nucleo
