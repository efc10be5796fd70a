/*
 * Chooses one of two supplied callables by a command-line flag, runs it and turns a failed or
 * cancelled result into one JSON line, so the reader of that line, not the exit code, learns how
 * the run went.
 */
#include "bench/gpu/programa.hpp"

#include <algorithm>
#include <cstdio>

#include "bench/gpu/opciones.hpp"

namespace bench_gpu {

int correr_calculo(const Calculo& calculo, const std::vector<std::string>& args) {
    ignorar_sigpipe();
    auto r = calculo(args);
    if (!r) imprimir_linea("{\"error\":" + entrecomillar_json(r.mensaje()) + "}");
    return 0;
}

int correr_ventana(const Ventana& ventana, const std::vector<std::string>& args) {
    ignorar_sigpipe();
    auto r = ventana(args);
    // True prints nothing here: the mode has by then written its own closing line.
    if (!r) imprimir_linea("{\"error\":" + entrecomillar_json("ventana: " + r.mensaje()) + "}");
    else if (!*r) imprimir_linea("{\"cancelada\":true}");
    return 0;
}

int principal(const std::vector<std::string>& args, const Calculo& calculo, const Ventana& ventana) {
    const auto hay = [&](const char* s) { return std::find(args.begin(), args.end(), s) != args.end(); };
    // Tested first, so this mode wins when both flags are given.
    if (hay("--bench-gpu-calculo")) return correr_calculo(calculo, args);
    if (hay("--bench-gpu")) return correr_ventana(ventana, args);
    std::fputs("kestrun-gpu: se usa con --bench-gpu-calculo o --bench-gpu\n", stderr);
    return 2;
}

}  // namespace bench_gpu
