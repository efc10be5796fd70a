// The sensor table fed with random samples (any reading may be missing, NaN or infinite): no row
// is lost or doubled, each row's current value lies within its lowest and highest, only this
// sample's finite readings have a current value, and the ordered copy keeps every row.
// fuzz-enlaza: kestrun_bench
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "bench/estres_muestra.hpp"
#include "bench/estres_sensores.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace es = bench::estres_sensores;
    static const char* const grupos[] = {"cpu", "gpu", "ram", "placa", ""};
    static const char* const nombres[] = {"Temperatura", "Uso", "Temperatura núcleo {n}", "VRAM usada"};
    static const char* const unidades[] = {"°C", "%", "GB"};
    using Clave = std::tuple<std::string, std::string, std::optional<std::uint32_t>, std::string>;

    std::vector<bench::Fila> tabla;
    std::map<Clave, int> vistas;
    std::size_t i = 0;
    while (i < largo) {
        std::vector<bench::estres::FilaActual> muestra;
        std::map<Clave, float> ultimas;
        // A sample ends at a zero byte or at the end of the input.
        while (i + 3 <= largo && datos[i] != 0) {
            bench::estres::FilaActual f;
            const std::uint8_t a = datos[i], b = datos[i + 1], c = datos[i + 2];
            i += 3;
            f.grupo = grupos[a % 5];
            f.nombre = nombres[(a / 5) % 4];
            if (b & 0x80) f.n = b & 3u;
            f.unidad = unidades[(b >> 2) % 3];
            if (c & 1) {
                float v = static_cast<float>(c) - 100.0f;
                if (i + 4 <= largo && (c & 2)) {
                    std::memcpy(&v, datos + i, 4);
                    i += 4;
                }
                f.ahora = v;
            }
            const Clave k{f.grupo, f.nombre, f.n, f.unidad};
            if (f.ahora && std::isfinite(*f.ahora)) {
                vistas[k] = 1;
                ultimas[k] = *f.ahora;
            }
            muestra.push_back(std::move(f));
        }
        ++i;
        es::leer_muestra(tabla, std::move(muestra));
        FUZZ_EXIGIR(tabla.size() == vistas.size());
        std::map<Clave, int> en_tabla;
        for (const auto& f : tabla) {
            const Clave k{f.grupo, f.nombre, f.n, f.unidad};
            FUZZ_EXIGIR(++en_tabla[k] == 1);
            FUZZ_EXIGIR(f.min && f.max && *f.min <= *f.max);
            const auto u = ultimas.find(k);
            FUZZ_EXIGIR(static_cast<bool>(f.ahora) == (u != ultimas.end()));
            if (f.ahora) FUZZ_EXIGIR(*f.ahora == u->second && *f.min <= *f.ahora && *f.ahora <= *f.max);
        }
        const auto copia = es::copia_ordenada(tabla);
        FUZZ_EXIGIR(copia.size() == tabla.size());
        for (std::size_t j = 1; j < copia.size(); ++j)
            FUZZ_EXIGIR(bench::estres::rango_grupo(copia[j - 1].grupo) <= bench::estres::rango_grupo(copia[j].grupo));
    }
    return 0;
}
