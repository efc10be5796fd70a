// The GPU children's own program. It holds only the benchmark's graphics modes, so it loads about
// a quarter of the libraries the application does and a child answers sooner; the application
// keeps the same modes for when this program is missing.
#include <string>
#include <vector>

#include "bench/gpu/calculo.hpp"
#include "bench/gpu/programa.hpp"
#include "bench/gpu/ventana.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return bench_gpu::principal(args, bench_gpu::calculo::ejecutar, bench_gpu::ejecutar);
}
