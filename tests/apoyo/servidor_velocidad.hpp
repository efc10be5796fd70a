#pragma once
// A small speed-test service over HTTPS on 127.0.0.1 for tests: GET /__down?bytes=N answers N
// zero bytes, POST /__up reads and drops its body. Its certificate is made at start and signed by
// itself; the file `ca()` is what a client trusts. It counts the bytes it moved.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace apoyo {

class ServidorVelocidad {
public:
    ServidorVelocidad();
    ~ServidorVelocidad();
    ServidorVelocidad(const ServidorVelocidad&) = delete;
    ServidorVelocidad& operator=(const ServidorVelocidad&) = delete;

    std::uint16_t puerto() const;
    const std::filesystem::path& ca() const;

    std::uint64_t bajados() const;  // body bytes written to clients
    std::uint64_t subidos() const;  // body bytes read from clients
    std::uint64_t peticiones() const;
    // From now on every request is answered 503 (an error status of the service).
    void fallar(bool si);
    // Downloads get their headers and then nothing: the connection stalls.
    void estancar_bajadas();

    struct Estado;

private:
    std::shared_ptr<Estado> e_;
};

}  // namespace apoyo
