#pragma once
// What both local servers (the TV's and the phone's) do alike with their sockets: the listening
// socket on all IPv4 interfaces at the first free port of their range, non-blocking for their
// accept loops; a peer's address as text; a connection made blocking with a bounded send; a
// request's bytes read in short slices up to a deadline; whole writes; and the count of
// connections by address each server's own rules of admission read.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr_in;

namespace tvvyr::web {

struct Oyente {
    int fd = -1;
    std::uint16_t puerto = 0;
};

// Nothing when no port of [primero, primero + puertos) binds. A port left with connections that
// are closing binds again at once, so a restarted server keeps its address.
std::optional<Oyente> escuchar_en(std::uint16_t primero, int puertos, int cola);

// The peer's IPv4 address in dotted form.
std::string texto_direccion(const sockaddr_in& a);

// An accepted connection made blocking, without delay for small writes, its sends bounded by 10
// seconds (and its reads too with `plazo_lectura`): a peer that stops reading cannot hold its
// thread past one timeout.
void preparar_conexion(int fd, bool plazo_lectura);

// Writes all of `datos`, or sets `fallida`.
void enviar_todo(int fd, std::string_view datos, bool& fallida);

// One read of a request: waits for the peer within one slice of at most 100 ms (so a stop is
// noticed within one of them, not at the request's deadline) and appends at most `maximo` bytes,
// and never more than 1024, to `datos`. `fin` once the deadline has passed, the peer closed or
// the socket failed; `espera` when nothing came in the slice (or a signal cut it short).
enum class Leido { datos, espera, fin };
Leido leer_trozo(int fd, std::string& datos, std::chrono::steady_clock::time_point limite, std::size_t maximo);

// Open connections counted by the peer's address.
class PorDireccion {
public:
    std::size_t de(const std::string& ip) const;
    std::size_t total() const { return total_; }
    void sumar(const std::string& ip);
    // An address whose count comes to zero leaves the table.
    void restar(const std::string& ip);
    // The largest count of any address; 0 when none.
    std::size_t mayor() const;

private:
    std::map<std::string, std::size_t, std::less<>> cuentas_;
    std::size_t total_ = 0;
};

}  // namespace tvvyr::web
