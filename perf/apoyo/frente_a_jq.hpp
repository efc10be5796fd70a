#pragma once
// A data file's read and rewrite timed beside `jq -c .` over the same file, printed as a ratio.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fmt/core.h>

namespace perf {

// `vuelta` reads and rewrites the file once; false stops the run (it printed why).
inline bool frente_a_jq(const std::filesystem::path& archivo, int vueltas, const std::function<bool()>& vuelta) {
    using Reloj = std::chrono::steady_clock;
    auto t0 = Reloj::now();
    for (int i = 0; i < vueltas; ++i)
        if (!vuelta()) return false;
    const double nuestro = std::chrono::duration<double>(Reloj::now() - t0).count() / vueltas;

    const std::string orden = fmt::format("jq -c . '{}' > /dev/null", archivo.string());
    t0 = Reloj::now();
    bool jq = true;
    for (int i = 0; i < vueltas && jq; ++i) jq = std::system(orden.c_str()) == 0;
    const double suyo = std::chrono::duration<double>(Reloj::now() - t0).count() / vueltas;

    fmt::print("{} {:.0f} KiB\n", archivo.filename().string(),
               static_cast<double>(std::filesystem::file_size(archivo)) / 1024.0);
    if (jq)
        fmt::print("read+rewrite {:8.2f} ms   jq -c . {:8.2f} ms   ratio {:.2f}x (goal <= 2x)\n", nuestro * 1e3,
                   suyo * 1e3, nuestro / suyo);
    else
        fmt::print("read+rewrite {:8.2f} ms   (jq did not run)\n", nuestro * 1e3);
    return true;
}

}  // namespace perf
