#pragma once
// A file descriptor that closes itself, and the loops and flushes its readers and writers share.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nucleo {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor() { cerrar(); }
    Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& o) noexcept {
        if (this != &o) {
            cerrar();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }

    int get() const { return fd_; }
    bool valido() const { return fd_ >= 0; }
    // Closes now. False when close reports an error: for a written file, its data may not have
    // reached the device, so a writer must check this before it trusts the file.
    bool cerrar();

private:
    int fd_;
};

// Writes all of `datos`, resuming after signals and short writes. False on failure, errno set.
bool escribir_todo(int fd, std::string_view datos);
// The same on a socket, where a peer that went away must not end this process with SIGPIPE.
bool enviar_todo(int fd, std::string_view datos);

// Reads from `fd` to the end. Nothing on failure, errno set (EISDIR for a folder).
std::optional<std::string> leer_todo(int fd);
// The same, bounded: more than `maximo` bytes is a failure with errno EFBIG, found without
// reading further.
std::optional<std::string> leer_todo(int fd, std::size_t maximo);

// A regular file read whole under a cap. Anything else (a folder, a pipe, a device) is refused
// without blocking on it; nothing on failure, errno set (EFBIG over the cap).
std::optional<std::string> leer_archivo(const std::filesystem::path& ruta, std::size_t maximo);

// Flushes a folder's entries: a file renamed into it is durable only once they reach the disk.
// Best effort; "" is the current folder.
void sincronizar_carpeta(const std::filesystem::path& carpeta);

}  // namespace nucleo
