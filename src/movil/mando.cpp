/*
 * Receives signed gamepad datagrams from paired phones over UDP, plays them on virtual pads and
 * answers with vibration. One thread owns the socket and the channel: each pass reloads the keys
 * if the paired phones changed, handles at most one datagram, tends idle pads and publishes the
 * counters. The channel is local to that thread, so it is used without a lock. Starting and
 * stopping go through a handle in the shared state, which has its own lock.
 */
#include "movil/mando.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "idioma/idioma.hpp"
#include "movil/ajustes.hpp"
#include "movil/servidor.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/programa_hijo.hpp"
#include "supabase/supabase.hpp"
#include "tvvyr/web/red_local.hpp"

namespace movil::mando {
namespace {

using Reloj = nucleo::reloj::Sistema;

std::int64_t ms_de(Reloj::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

Canal::Canal(std::shared_ptr<plataforma::BusMandos> bus, std::int64_t inicio_ms)
    : bus_(std::move(bus)), inicio_ms_(inicio_ms) {}

Canal::~Canal() {
    for (auto& [id, m] : moviles_) soltar(m);
}

// An empty report goes out before the unplugging, so that no button stays held.
void Canal::soltar(Movil& m) {
    if (!m.mando) return;
    m.mando->enviar({});
    m.mando.reset();
}

void Canal::claves(std::map<std::string, std::string> claves) {
    claves_ = std::move(claves);
    for (auto& [id, m] : moviles_) {
        // A phone that lost its key loses its pad, but its entry stays: without `ultima_hora`,
        // datagrams already used could be accepted again after a new pairing.
        if (claves_.contains(id)) continue;
        soltar(m);
        m.quieto = true;
    }
}

// The first failed test counts the datagram as discarded: local origin, form, time window, newer
// than the last, known phone, signature. Apart from that count, state changes only after the
// signature holds, so a wrongly signed datagram cannot create an entry or move `ultima_hora`.
std::optional<std::array<std::uint8_t, kLargoVibracion>> Canal::recibir(std::span<const std::uint8_t> datos,
                                                                        const sockaddr* origen, bool vibrar) {
    auto descartar = [&] {
        ++descartados_;
        return std::nullopt;
    };
    if (!origen || !tvvyr::web::es_red_local(origen)) return descartar();
    auto p = leer_paquete(datos);
    if (!p) return descartar();
    const auto ahora = nucleo::reloj::ahora();
    const std::int64_t ahora_ms = ms_de(ahora);
    const auto hora = static_cast<std::int64_t>(std::min<std::uint64_t>(p->hora, INT64_MAX));
    if (hora < ahora_ms - kVentanaMs || hora > ahora_ms + kVentanaMs) return descartar();
    auto visto = moviles_.find(p->id);
    const std::uint64_t minimo = visto != moviles_.end() ? visto->second.ultima_hora
                                                          : static_cast<std::uint64_t>(std::max<std::int64_t>(inicio_ms_, 0));
    // Strictly newer, so a repeated datagram is dropped.
    if (p->hora <= minimo) return descartar();
    auto clave = claves_.find(p->id);
    if (clave == claves_.end()) return descartar();
    if (!firma_valida(clave->second, datos)) return descartar();

    auto& m = moviles_[p->id];
    m.ultima_hora = p->hora;
    m.ultimo_paquete = ahora;
    if (p->tipo == kSuelto) {
        soltar(m);
        m.quieto = true;
    } else {
        if (!m.mando) {
            // The signature held, so giving up here or on the failures below does not count as
            // discarded.
            if (en_uso() >= kMaximoMandos || (m.reintentar_en && *m.reintentar_en > ahora)) return std::nullopt;
            auto nuevo = bus_ ? bus_->enchufar() : nucleo::fallo("no bus");
            if (!nuevo) {
                m.reintentar_en = ahora + kReintento;
                return std::nullopt;
            }
            m.reintentar_en.reset();
            m.mando = std::move(*nuevo);
        }
        if (!m.mando->enviar(p->informe)) {
            m.mando.reset();
            return std::nullopt;
        }
        m.quieto = false;
    }

    const plataforma::Vibracion cero{};
    // After a release `m.mando` is empty, so the strength reads as zero and a running vibration
    // gets its stop message.
    const plataforma::Vibracion v = vibrar && m.mando ? m.mando->vibracion() : cero;
    bool enviar = false;
    if (v != m.ultima_vibracion) {
        m.ultima_vibracion = v;
        // A stop goes out up to three times, now and with the next two datagrams, because UDP may
        // lose one; a new strength cancels the remaining repeats.
        m.repetir_parada = v == cero ? 2 : 0;
        enviar = true;
        m.ultimo_envio = ahora;
    } else if (v != cero) {
        if (ahora - m.ultimo_envio >= kRepetir) {
            enviar = true;
            m.ultimo_envio = ahora;
        }
    } else if (m.repetir_parada > 0) {
        --m.repetir_parada;
        enviar = true;
    }
    if (!enviar) return std::nullopt;
    // Keeps the number rising even when two replies fall in one millisecond or the clock steps
    // back: after 1000, a clock at 1000 gives 1001 and one at 5000 gives 5000.
    m.secuencia = std::max(m.secuencia + 1, static_cast<std::uint64_t>(std::max<std::int64_t>(ahora_ms, 0)));
    return escribir_vibracion(clave->second, m.secuencia, v);
}

// Silent phones are handled in two steps: after `kReposo` one empty report, with `quieto`
// preventing repeats, and after `kSoltar` the pad is removed. The entry remains, with its last
// time.
void Canal::mantener() {
    const auto ahora = nucleo::reloj::ahora();
    for (auto& [id, m] : moviles_) {
        const auto inactivo = ahora - m.ultimo_paquete;
        if (!m.quieto && inactivo >= kReposo) {
            m.quieto = true;
            if (m.mando) m.mando->enviar({});
        }
        if (inactivo >= kSoltar && m.mando) m.mando.reset();
    }
}

std::size_t Canal::en_uso() const {
    return static_cast<std::size_t>(std::count_if(moviles_.begin(), moviles_.end(), [](const auto& p) { return p.second.mando != nullptr; }));
}

namespace {

std::map<std::string, std::string> leer_claves(Estado& e) {
    std::lock_guard g(e.vinculo.ajustes.cerrojo_moviles);
    std::map<std::string, std::string> claves;
    for (const auto& m : leer_ajustes(e.vinculo.ajustes).moviles)
        if (auto llave = supabase::desproteger(m.llave)) claves.emplace(m.id, std::move(*llave));
    return claves;
}

void bucle(Estado& e, int fd, std::shared_ptr<std::atomic<bool>> parar, std::int64_t inicio) {
    plataforma::nombrar_hilo("remotevyr-mando");
    Canal canal(plataforma::bus_mandos(), inicio);
    std::uint64_t version = 0;
    std::array<std::uint8_t, 128> buffer{};
    while (!parar->load()) {
        if (const auto v = e.vinculo.ajustes.version_moviles.load(); v != version) {
            // Noted before the keys are read, so a change made during the reading is picked up on
            // the next pass.
            version = v;
            canal.claves(leer_claves(e));
        }
        sockaddr_storage origen{};
        socklen_t largo = sizeof origen;
        const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&origen), &largo);
        // A receive timeout gives a negative `n`; the rest of the pass still runs, which is how
        // idle pads get tended when no datagrams arrive.
        if (n >= 0) {
            auto r = canal.recibir(std::span(buffer.data(), static_cast<std::size_t>(n)),
                                   reinterpret_cast<const sockaddr*>(&origen), e.pagina.vibracion_activa.load());
            if (r) ::sendto(fd, r->data(), r->size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&origen), largo);
        }
        canal.mantener();
        e.mandos_en_uso.store(canal.en_uso());
        e.mando_descartados.store(canal.descartados());
        e.mando_pasadas.fetch_add(1);
    }
    e.mandos_en_uso.store(0);
    ::close(fd);
}

}  // namespace

// Succeeds at once when already running, keeping the port in use. Once started, the thread owns
// `fd` and closes it on leaving; until then the failure paths here close it. The thread holds `e`
// by reference, so `e` must outlive it.
nucleo::Resultado<void> arrancar(Estado& e, std::uint16_t puerto) {
    std::lock_guard g(e.cerrojo_mando);
    if (e.mando) return nucleo::hecho();
    e.pagina.vibracion_activa = !leer_ajustes(e.vinculo.ajustes).sin_vibracion;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(puerto);
    dir.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) {
        if (fd >= 0) ::close(fd);
        return nucleo::fallo(fmt::format(fmt::runtime(idioma::traducir("No se ha podido abrir el puerto del mando ({n}).")),
                                         fmt::arg("n", puerto)));
    }
    // 50 ms at most per receive, so the loop notices the stop flag without a datagram.
    timeval espera{0, 50'000};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera) != 0) {
        // Copied before `close`, which may change `errno`.
        std::string texto = std::strerror(errno);
        ::close(fd);
        return nucleo::fallo(texto);
    }
    auto parar = std::make_shared<std::atomic<bool>>(false);
    try {
        // Datagrams stamped before this instant are stale, even from a phone never seen.
        std::thread hilo([&e, fd, parar, inicio = ms_de(nucleo::reloj::ahora())] { bucle(e, fd, parar, inicio); });
        e.mando = Servidor{parar, std::move(hilo), puerto};
    } catch (const std::system_error& error) {
        ::close(fd);
        return nucleo::fallo(error.what());
    }
    return nucleo::hecho();
}

void parar(Estado& e) {
    std::optional<Servidor> s;
    {
        std::lock_guard g(e.cerrojo_mando);
        // The handle is taken out under the lock and joined outside it, so `activo` does not wait
        // for the thread to end. A second call finds nothing and returns.
        s.swap(e.mando);
    }
    if (!s) return;
    s->parar->store(true);
    if (s->hilo.joinable()) s->hilo.join();
}

bool activo(Estado& e) {
    std::lock_guard g(e.cerrojo_mando);
    return e.mando.has_value();
}

bool hay_bus() {
    auto b = plataforma::bus_mandos();
    return b && b->disponible();
}

}  // namespace movil::mando
