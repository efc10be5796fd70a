#include <fstream>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/juego/juego.hpp"

namespace savevyr {

namespace {

constexpr const char* kArchivoResumen = "savevyr_resumen.json";

// A whole-file write: the summary is a cache, a torn one only makes the next call compute it.
void guardar_resumen(VecinosJuego& v, const Json& resumen) {
    auto ruta = ruta_resumen(v);
    if (!ruta) return;
    std::ofstream f(*ruta, std::ios::binary | std::ios::trunc);
    f << nucleo::json::escribir(resumen);
}

bool es_resumen(const Json& j) {
    if (!j.is_object()) return false;
    for (const auto& [id, r] : j.items()) {
        if (!r.is_object() || !r.contains("tamano") || !r["tamano"].is_number_unsigned() || !r.contains("copias") ||
            !r["copias"].is_number_unsigned() || !r.contains("ultima") ||
            !(r["ultima"].is_null() || r["ultima"].is_number_unsigned()))
            return false;
    }
    return true;
}

std::optional<Json> leer_resumen(VecinosJuego& v) {
    auto ruta = ruta_resumen(v);
    if (!ruta) return std::nullopt;
    auto b = nucleo::leer_bytes(*ruta);
    if (b.estado != nucleo::Carga::leido) return std::nullopt;
    auto j = nucleo::json::analizar(b.datos);
    if (!j || !es_resumen(*j)) return std::nullopt;
    return std::move(*j);
}

Json calcular(VecinosJuego& v, const std::vector<biblioteca::Juego>& juegos) {
    return v.resumen ? v.resumen(juegos) : resumen_directo(v, juegos);
}

}  // namespace

std::optional<fs::path> ruta_resumen(VecinosJuego& v) {
    const auto& datos = v.estado->carpeta_datos();
    if (!datos) return std::nullopt;
    return *datos / kArchivoResumen;
}

Json resumen_directo(VecinosJuego& v, const std::vector<biblioteca::Juego>& juegos) {
    Estado& e = *v.estado;
    Json r = Json::object();
    for (const auto& j : juegos) {
        std::uint64_t tamano = 0;
        if (v.contexto)
            for (const auto& u : bd::ubicaciones_de_juego(*v.contexto, j)) tamano += copias::medir_ubicacion(e, u.ruta).first;
        std::uint64_t n = 0;
        std::optional<std::uint64_t> ultima;
        {
            std::lock_guard g(e.candado_copias());
            for (const auto& c : copias::listar_copias(carpeta_copias(e), nombre_carpeta_juego(e, j))) {
                if (c.motivo == MotivoCopia::antes_de_restaurar) continue;
                ++n;
                if (!ultima || c.fecha > *ultima) ultima = c.fecha;
            }
        }
        Json x = Json::object();
        x["tamano"] = tamano;
        x["copias"] = n;
        x["ultima"] = ultima ? Json(*ultima) : Json(nullptr);
        r[j.id] = std::move(x);
    }
    return r;
}

Resultado<Json> resumen_pagina(const std::shared_ptr<VecinosJuego>& v) {
    std::vector<biblioteca::Juego> juegos;
    {
        auto g = v->biblioteca->mapa().bloquear();
        if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
        for (const auto& [id, j] : *g) juegos.push_back(j);
    }
    if (auto leido = leer_resumen(*v)) {
        if (!juegos.empty() && !v->resumen_en_curso.exchange(true)) {
            // The flag clears when the work is done or dropped unrun, or no refresh would ever
            // start again.
            std::shared_ptr<void> bajar(nullptr, [v](void*) { v->resumen_en_curso.exchange(false); });
            auto trabajo = [v, juegos = std::move(juegos), bajar = std::move(bajar)]() mutable {
                Json r = calcular(*v, juegos);
                guardar_resumen(*v, r);
                nucleo::emitir("savevyr_resumen", r);
                bajar.reset();
            };
            if (v->lanzar) v->lanzar("savevyr_resumen", std::move(trabajo));
            else nucleo::lanzar_bloqueante("savevyr_resumen", std::move(trabajo));
        }
        return std::move(*leido);
    }
    Json r = calcular(*v, juegos);
    guardar_resumen(*v, r);
    return r;
}

}  // namespace savevyr
