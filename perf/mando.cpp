// A gamepad datagram from loopback to the report handed to the pad (read, checked, signed,
// submitted), beside a bare UDP echo on the same pair of sockets as the floor.
//
//   build/<preset>/perf_mando --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "movil/mando.hpp"
#include "nucleo/reloj.hpp"

namespace {

using namespace std::chrono_literals;

// Takes the place of the pad driver: DoNotOptimize makes the compiler build the finished report,
// and nothing is done with it, so no device time enters the measurement.
class Pad final : public plataforma::MandoVirtual {
public:
    bool enviar(const plataforma::InformeMando& r) override {
        benchmark::DoNotOptimize(r);
        return true;
    }
    plataforma::Vibracion vibracion() override { return {}; }
};

class Bus final : public plataforma::BusMandos {
public:
    bool disponible() override { return true; }
    nucleo::Resultado<std::unique_ptr<plataforma::MandoVirtual>> enchufar() override {
        // The pointer is turned into one to the base class here, which leaves the return a single
        // conversion, into Resultado.
        return std::unique_ptr<plataforma::MandoVirtual>(std::make_unique<Pad>());
    }
};

// Two loopback UDP sockets, the phone's and the PC's.
struct Par {
    int movil = ::socket(AF_INET, SOCK_DGRAM, 0);
    int pc = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in dir_pc{}, dir_movil{};
    Par() {
        // Both sockets bind to port 0, so the kernel picks free ports and parallel runs don't
        // collide. getsockname then writes the chosen port back into dir_pc and dir_movil; without
        // it sendto would aim at port 0.
        for (auto [fd, d] : {std::pair{pc, &dir_pc}, std::pair{movil, &dir_movil}}) {
            d->sin_family = AF_INET;
            ::inet_pton(AF_INET, "127.0.0.1", &d->sin_addr);
            ::bind(fd, reinterpret_cast<sockaddr*>(d), sizeof *d);
            socklen_t n = sizeof *d;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(d), &n);
        }
    }
    ~Par() {
        ::close(movil);
        ::close(pc);
    }
};

std::int64_t ahora_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
}

// One thread can do both halves, since loopback queues the datagram on the PC's socket before the
// blocking recvfrom asks for it. The datagram has the size of a real packet, so the difference
// from the other benchmark is the channel's work.
void BM_eco_udp(benchmark::State& s) {
    Par p;
    std::array<std::uint8_t, 128> b{};
    for (auto _ : s) {
        ::sendto(p.movil, b.data(), movil::mando::kLargoPaquete, 0, reinterpret_cast<sockaddr*>(&p.dir_pc), sizeof p.dir_pc);
        sockaddr_storage o{};
        socklen_t n = sizeof o;
        auto r = ::recvfrom(p.pc, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&o), &n);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_eco_udp);

void BM_datagrama_a_informe(benchmark::State& s) {
    nucleo::reloj::RelojFalso reloj;
    Par p;
    movil::mando::Canal canal(std::make_shared<Bus>(), ahora_ms());
    // The same pair goes to the channel and to the writer below, as the signature has to be
    // checked with the key that made it.
    const std::string id = "movilbenchmark01", llave = "llave-del-movil";
    canal.claves({{id, llave}});
    movil::mando::Paquete paquete;
    paquete.id = id;
    std::array<std::uint8_t, 128> b{};
    for (auto _ : s) {
        s.PauseTiming();
        // Each packet gets its own time, 1 ms after the last. Stamping and signing are the phone's
        // work, so they run with the timer paused.
        reloj->avanzar(1ms);
        paquete.hora = static_cast<std::uint64_t>(ahora_ms());
        auto d = movil::mando::escribir_paquete(llave, paquete);
        s.ResumeTiming();
        ::sendto(p.movil, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&p.dir_pc), sizeof p.dir_pc);
        sockaddr_storage o{};
        socklen_t n = sizeof o;
        auto r = ::recvfrom(p.pc, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&o), &n);
        benchmark::DoNotOptimize(canal.recibir(std::span(b.data(), static_cast<std::size_t>(r)),
                                               reinterpret_cast<const sockaddr*>(&o), true));
    }
    // A dropped datagram would have taken a shorter path than a delivered one, so a single drop
    // voids the whole result.
    if (canal.descartados() != 0) s.SkipWithError("datagrams were dropped");
}
BENCHMARK(BM_datagrama_a_informe);

}  // namespace

BENCHMARK_MAIN();
