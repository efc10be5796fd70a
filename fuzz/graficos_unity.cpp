// A Unity game's settings as its registry key holds them: the input is a list of values (a type
// byte, a name up to a NUL, then four or eight bytes of number or a text up to a NUL) under the
// game's key. The record says where it came from, and every field it fills is one the rest of the
// program knows: a WxH resolution, a known display mode, a frame cap of 20 to 1000, a quality.
// fuzz-enlaza: kestrun_graficos
#include <cmath>
#include <cstring>
#include <string>

#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "plataforma/registro.hpp"

namespace {

bool resolucion_valida(const std::string& r) {
    const auto x = r.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == r.size()) return false;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (i != x && (r[i] < '0' || r[i] > '9')) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string_view resto = fuzz::texto(datos, largo);
    Json valores = Json::object();
    auto hasta_nul = [&] {
        const auto corte = resto.find('\0');
        const std::string t(resto.substr(0, corte));
        resto = corte == std::string_view::npos ? std::string_view() : resto.substr(corte + 1);
        return t;
    };
    while (!resto.empty() && valores.size() < 64) {
        const auto tipo = static_cast<unsigned char>(resto[0]) % 3;
        resto.remove_prefix(1);
        const std::string nombre = hasta_nul();
        if (tipo == 2) {
            const std::string texto = hasta_nul();
            valores[nombre] = texto;
            continue;
        }
        const std::size_t n = tipo == 0 ? 4 : 8;
        std::uint64_t v = 0;
        if (!resto.empty()) std::memcpy(&v, resto.data(), std::min(n, resto.size()));
        resto.remove_prefix(std::min(n, resto.size()));
        valores[nombre] = tipo == 0 ? Json{{"dword", static_cast<std::uint32_t>(v)}} : Json{{"qword", v}};
    }
    Json contenido = Json::object();
    contenido["HKEY_CURRENT_USER\\Software\\Empresa\\Juego"] = std::move(valores);
    auto registro = plataforma::registro_en_memoria(contenido);
    if (!registro) return 0;
    plataforma::fijar_registro(*registro);

    const auto a = graficos::leer_unity("Empresa", "Juego");
    if (!a) return 0;
    FUZZ_EXIGIR(a->motor == "Unity");
    FUZZ_EXIGIR(a->origen == "HKCU\\Software\\Empresa\\Juego");
    FUZZ_EXIGIR(a->calidad || a->resolucion);
    if (a->resolucion) FUZZ_EXIGIR(resolucion_valida(*a->resolucion));
    if (a->pantalla) FUZZ_EXIGIR(*a->pantalla == "completa" || *a->pantalla == "ventana" || *a->pantalla == "sin bordes");
    if (a->limite_fps) FUZZ_EXIGIR(*a->limite_fps >= 20 && *a->limite_fps <= 1000);
    if (a->calidad_media) FUZZ_EXIGIR(std::isfinite(*a->calidad_media) && *a->calidad_media >= 0 && *a->calidad_media <= 3);
    return 0;
}
