#include "nucleo/descriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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
    // A regular file's size sizes the buffer once: growing it chunk by chunk (and the allocator
    // handing the pages back each time) costs more than the read itself for files of a few hundred
    // KB. The byte beyond lets the read that finds the end land without growing. A file that grows
    // meanwhile, and anything without a size, still reads to the end.
    struct stat st;
    const bool con_tamano = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    std::string datos(con_tamano ? static_cast<std::size_t>(st.st_size) + 1 : 64 * 1024, '\0');
    std::size_t usado = 0;
    for (;;) {
        if (usado == datos.size()) datos.resize(datos.size() * 2);
        auto n = ::read(fd, datos.data() + usado, datos.size() - usado);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        usado += static_cast<std::size_t>(n);
    }
    datos.resize(usado);
    if (!con_tamano) datos.shrink_to_fit();
    return datos;
}

void sincronizar_carpeta(const std::filesystem::path& carpeta) {
    Descriptor d(::open(carpeta.empty() ? "." : carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.valido()) ::fsync(d.get());
}

}  // namespace nucleo
