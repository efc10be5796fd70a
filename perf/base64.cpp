// A result image as the page sends it: 20 MiB of bytes in Base64, decoded by the application's
// decoder beside coreutils' `base64 -d` of the same text (written to a file, read back with
// /dev/null as its output). Goal: at most 1.5 times the tool's wall time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "apoyo/temporal.hpp"
#include "nucleo/base64.hpp"

namespace {

// Size of the decoded data, not of the Base64 text, which comes out a third longer.
constexpr std::size_t kBytes = 20u << 20;

// Builds the input both benchmarks share, once in memory and once as a file. Encoding by hand here
// keeps the application's Base64 code out of the preparation.
struct Texto {
    apoyo::CarpetaTemporal tmp;
    std::string base64;
    std::string ruta;
    Texto() {
        // The fixed seed yields the same bytes, and so the same text, on every run.
        std::mt19937_64 azar(42);
        std::string bytes(kBytes, '\0');
        for (auto& b : bytes) b = static_cast<char>(azar());
        static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // Four characters per group of three bytes, rounded up: 20,971,520 bytes make 6,990,507
        // groups, so 27,962,028 characters.
        base64.reserve((kBytes + 2) / 3 * 4);
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
            if (i + 1 < bytes.size()) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
            if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
            base64 += kAlfabeto[(v >> 18) & 63];
            base64 += kAlfabeto[(v >> 12) & 63];
            // 20,971,520 leaves a remainder of 2 when divided by 3, so the last group has two
            // bytes and ends in a single '='.
            base64 += i + 1 < bytes.size() ? kAlfabeto[(v >> 6) & 63] : '=';
            base64 += i + 2 < bytes.size() ? kAlfabeto[v & 63] : '=';
        }
        ruta = (tmp / "imagen.b64").string();
        apoyo::escribir(ruta, base64);
    }
};

Texto& texto() {
    // Built on the first call, which both benchmarks make before their timed loop, so the
    // preparation is never measured.
    static Texto t;
    return t;
}

void BM_decodificar_base64(benchmark::State& state) {
    const auto& t = texto();
    for (auto _ : state) {
        auto r = nucleo::decodificar_base64(t.base64);
        if (!r) state.SkipWithError(r.mensaje().c_str());
        benchmark::DoNotOptimize(r->data());
    }
    // Counts decoded bytes, as the other benchmark does, so the two throughputs compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_decodificar_base64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_base64_d(benchmark::State& state) {
    const auto& t = texto();
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int nulo = ::open("/dev/null", O_WRONLY);
            dup2(nulo, STDOUT_FILENO);
            execlp("base64", "base64", "-d", t.ruta.c_str(), static_cast<char*>(nullptr));
            // Reached only if execlp fails. _exit ends the child without running the static
            // destructors it inherited from the parent, and the non-zero code makes the parent
            // report the error.
            _exit(127);
        }
        int estado = 0;
        waitpid(pid, &estado, 0);
        if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) state.SkipWithError("base64 -d failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
// Wall time is needed here: the decoding happens in a child, whose processor time the parent's own
// clock does not include.
BENCHMARK(BM_base64_d)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
