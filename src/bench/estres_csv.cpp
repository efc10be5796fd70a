#include "bench/estres_csv.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"

namespace bench::estres {

namespace {

// The labels the stress overlay gives its sensor rows; any other label is the sensor's own name.
constexpr std::string_view kEtiquetas[] = {
    "Temperatura",           "Temperatura CCD {n}",      "Temperatura núcleo {n}",    "Uso",
    "Consumo",               "Consumo (% del máximo)",   "MHz de media",              "MHz del núcleo más rápido",
    "Frenado (calor o energía)", "Corriente",            "Punto caliente",            "Temperatura de la VRAM",
    "MHz de la memoria",     "Voltaje",                  "Ventilador",                "VRAM usada",
    "Usada",                 "Temperatura módulo {n}",   "VRM del procesador",
};

constexpr std::string_view kCabeceraSensores = "pieza,sensor,unidad,minimo,maximo,ultimo\n";

// Whatever would end a field or a line becomes a space. A text a spreadsheet would take for a
// formula (a device's label is outside input) is written as text: a leading "'" inside a quoted
// field, which no separator or quote left here can end early.
std::string sin_separadores(std::string t) {
    const bool formula = !t.empty() && std::string_view("=+-@\t\r").find(t.front()) != std::string_view::npos;
    std::replace_if(t.begin(), t.end(), [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; }, ' ');
    if (formula) return "\"'" + t + "\"";
    return t;
}

std::string etiqueta_csv(const Fila& f) {
    std::string t = f.nombre;
    if (std::find(std::begin(kEtiquetas), std::end(kEtiquetas), t) != std::end(kEtiquetas)) t = idioma::traducir(t);
    if (f.n) {
        const std::string n = std::to_string(*f.n);
        for (auto p = t.find("{n}"); p != std::string::npos; p = t.find("{n}", p + n.size())) t.replace(p, 3, n);
    }
    return sin_separadores(std::move(t));
}

}  // namespace

std::optional<std::filesystem::path> ruta_csv(std::uint64_t fecha) {
    auto datos = nucleo::carpeta_datos();
    if (!datos) return std::nullopt;
    return *datos / "estres" / (std::to_string(fecha) + ".csv");
}

std::string decimal(std::optional<float> v, int decimales) {
    if (!v || !std::isfinite(*v)) return {};
    std::uint64_t escala = 1;
    for (int i = 0; i < decimales; ++i) escala *= 10;
    // A float times 10 or 1000 is exact in a double, so the halves found here are true halves.
    const double x = static_cast<double>(*v) * static_cast<double>(escala);
    if (std::fabs(x) >= 9e15) return fmt::format("{:.{}f}", static_cast<double>(*v), decimales);
    const auto n = static_cast<std::int64_t>(std::round(x));  // halves away from zero
    const std::uint64_t a = static_cast<std::uint64_t>(std::llabs(n));
    return fmt::format("{}{}.{:0{}}", n < 0 ? "-" : "", a / escala, a % escala, decimales);
}

std::string fila_csv(const Punto& p) {
    std::string r = std::to_string(p.s);
    for (const auto* v : {&p.ct, &p.cw, &p.cm, &p.cu, &p.gt, &p.gh, &p.gw, &p.gm, &p.gu, &p.rt, &p.ru, &p.vu}) {
        r += ',';
        r += decimal(*v, 1);
    }
    r += ',';
    r += std::to_string(p.e);
    r += '\n';
    return r;
}

std::string csv_sensores(const std::vector<Fila>& filas) {
    if (filas.empty()) return {};
    std::string r = "\n";
    r += kCabeceraSensores;
    for (const auto& f : filas) {
        const int decimales = f.unidad == "V" ? 3 : 1;
        r += sin_separadores(f.grupo);
        r += ',';
        r += etiqueta_csv(f);
        r += ',';
        r += sin_separadores(f.unidad);
        for (const auto* v : {&f.min, &f.max, &f.ahora}) {
            r += ',';
            r += decimal(*v, decimales);
        }
        r += '\n';
    }
    return r;
}

std::string csv_de_resultado(const Estres& r) {
    std::string t(kCabeceraCsv);
    for (const auto& p : r.curva) t += fila_csv(p);
    t += csv_sensores(r.sensores);
    return t;
}

}  // namespace bench::estres
