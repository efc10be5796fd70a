#include "nucleo/descriptor.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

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

bool enviar_todo(int fd, std::string_view datos) {
    while (!datos.empty()) {
        auto n = ::send(fd, datos.data(), datos.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        datos.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> leer_todo(int fd) { return leer_todo(fd, SIZE_MAX); }

std::optional<std::string> leer_todo(int fd, std::size_t maximo) {
    // A regular file's size sizes the buffer once: growing it chunk by chunk (and the allocator
    // handing the pages back each time) costs more than the read itself for files of a few hundred
    // KB. The byte beyond lets the read that finds the end land without growing. A file that grows
    // meanwhile, and anything without a size, still reads to the end, or to one byte past the cap.
    struct stat st;
    const bool con_tamano = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (con_tamano && static_cast<std::uintmax_t>(st.st_size) > maximo) {
        errno = EFBIG;
        return std::nullopt;
    }
    const std::size_t tope = maximo == SIZE_MAX ? SIZE_MAX : maximo + 1;
    std::string datos(con_tamano ? static_cast<std::size_t>(st.st_size) + 1 : std::min<std::size_t>(64 * 1024, tope), '\0');
    std::size_t usado = 0;
    for (;;) {
        if (usado == datos.size()) {
            if (usado >= tope) break;
            datos.resize(datos.size() > tope / 2 ? tope : datos.size() * 2);
        }
        auto n = ::read(fd, datos.data() + usado, datos.size() - usado);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        usado += static_cast<std::size_t>(n);
    }
    if (usado > maximo) {
        errno = EFBIG;
        return std::nullopt;
    }
    datos.resize(usado);
    if (!con_tamano) datos.shrink_to_fit();
    return datos;
}

std::optional<std::string> leer_archivo(const std::filesystem::path& ruta, std::size_t maximo) {
    Descriptor d(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!d.valido()) return std::nullopt;
    struct stat st;
    if (::fstat(d.get(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    return leer_todo(d.get(), maximo);
}

void sincronizar_carpeta(const std::filesystem::path& carpeta) {
    Descriptor d(::open(carpeta.empty() ? "." : carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.valido()) ::fsync(d.get());
}

}  // namespace nucleo
