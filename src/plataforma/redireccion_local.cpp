/*
 * Binds one port on both loopbacks, then collects the connections that arrive there until each has
 * sent its request line. The caller drives it by alternating `esperar`, which sleeps until a
 * socket has something, with `turno`, which accepts, reads and hands over without blocking. Visits
 * that are still incomplete stay in `visitas_` between turns, oldest first. The listeners belong
 * to the caller and are held by reference, so they must outlive the `Visitas` object.
 */
#include "plataforma/redireccion_local.hpp"

#include <asio/buffer.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/ip/address_v6.hpp>

#include "plataforma/red.hpp"

namespace plataforma::redireccion_local {

using tcp = asio::ip::tcp;

namespace {

void cerrar_aceptor(tcp::acceptor& a) {
    std::error_code ec;
    if (a.is_open()) a.close(ec);
}

}  // namespace

std::error_code escuchar(tcp::acceptor& v4, tcp::acceptor& v6, std::uint16_t puerto) {
    cerrar_aceptor(v4);
    cerrar_aceptor(v6);
    if (auto e = red::escuchar_en(v4, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), puerto))) {
        cerrar_aceptor(v4);
        return e;
    }
    std::error_code ec;
    // With `puerto` 0 the real port is known only after binding: if IPv4 was given 40123, IPv6
    // must ask for 40123 too, not for 0 again.
    const auto local = v4.local_endpoint(ec);
    if (ec) {
        cerrar_aceptor(v4);
        return ec;
    }
    const auto e6 = red::escuchar_en(v6, tcp::endpoint(asio::ip::address_v6::loopback(), local.port()));
    if (!e6) return {};
    cerrar_aceptor(v6);
    // Only a missing IPv6 counts as success with one listener; any other failure, such as the port
    // being taken there, gives up the IPv4 one as well.
    if (e6 == std::errc::address_not_available || e6 == std::errc::address_family_not_supported) return {};
    cerrar_aceptor(v4);
    return e6;
}

struct Visitas::Visita {
    tcp::socket conexion;
    std::string leido;
    nucleo::reloj::Mono::time_point limite;
};

Visitas::Visitas(tcp::acceptor& v4, tcp::acceptor& v6, Limites limites) : v4_(v4), v6_(v6), limites_(limites) {}

Visitas::~Visitas() { cerrar(); }

namespace {

// Reads what the visit has sent without waiting. True when its request line is complete (or it
// will send no more, or its head is as long as it may be): it is then ready to be answered.
bool leer(tcp::socket& c, std::string& leido, std::size_t maximo) {
    std::error_code ec;
    if (c.non_blocking(true, ec); ec) return true;
    char bufer[4096];
    while (leido.find('\n') == std::string::npos && leido.size() < maximo) {
        // Asks for no more than is left of the maximum: with 8192 allowed and 8000 read, at most
        // 192 bytes.
        const auto n = c.read_some(asio::buffer(bufer, std::min(sizeof bufer, maximo - leido.size())), ec);
        if (ec == asio::error::interrupted) continue;
        if (ec == asio::error::would_block || ec == asio::error::try_again) return false;
        if (ec) return true;  // the end, or a failure: nothing more will come
        leido.append(bufer, n);
    }
    return true;
}

}  // namespace

std::error_code Visitas::turno(const Atender& atender) {
    // One instant serves the whole turn, for new deadlines and for expiry alike.
    const auto ahora = nucleo::reloj::monotono();
    auto acabar = [](Visita& v) {
        std::error_code e;
        v.conexion.close(e);
    };
    // Most requests are whole when taken: answered at once, before any later visit.
    for (tcp::acceptor* a : {&v4_, &v6_}) {
        while (a->is_open()) {
            auto v = std::make_unique<Visita>(Visita{tcp::socket(a->get_executor()), {}, ahora + limites_.plazo});
            const auto e = red::aceptar(*a, v->conexion);
            if (e == asio::error::would_block) break;
            if (e) {
                // Returns before the visits already pending are looked at; an IPv6 failure just
                // ends that listener's loop.
                if (a == &v4_) return e;
                break;
            }
            if (leer(v->conexion, v->leido, limites_.cabecera)) {
                const bool fin = atender(v->conexion, v->leido);
                acabar(*v);
                // Visits still pending stay open until a later turn or `cerrar`.
                if (fin) return {};
                continue;
            }
            // Only incomplete visits take a place: with 16 held, a 17th pushes out the front one,
            // the oldest.
            if (visitas_.size() >= limites_.visitas) {
                acabar(*visitas_.front());
                visitas_.erase(visitas_.begin());
            }
            visitas_.push_back(std::move(v));
        }
    }
    for (auto it = visitas_.begin(); it != visitas_.end();) {
        Visita& v = **it;
        // Reading comes before the deadline check, so a request completed just in time is still
        // answered.
        if (leer(v.conexion, v.leido, limites_.cabecera)) {
            const bool fin = atender(v.conexion, v.leido);
            acabar(v);
            it = visitas_.erase(it);
            if (fin) return {};
        } else if (ahora >= v.limite) {
            acabar(v);  // closed without an answer
            it = visitas_.erase(it);
        } else {
            ++it;
        }
    }
    return {};
}

void Visitas::esperar(std::chrono::milliseconds limite) const {
    // A closed listener becomes -1, which the wait skips.
    std::vector<int> descriptores{v4_.is_open() ? v4_.native_handle() : -1, v6_.is_open() ? v6_.native_handle() : -1};
    for (const auto& v : visitas_) descriptores.push_back(v->conexion.native_handle());
    red::esperar_lectura(descriptores, limite);
}

std::size_t Visitas::pendientes() const { return visitas_.size(); }

void Visitas::cerrar() {
    for (auto& v : visitas_) {
        std::error_code e;
        v->conexion.close(e);
    }
    visitas_.clear();
}

}  // namespace plataforma::redireccion_local
