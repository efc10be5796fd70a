#include "bench/estres_sensores.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "bench/estado.hpp"
#include "bench/estres_muestra.hpp"
#include "bench/estres_resultado.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace bench::estres_sensores {

namespace {

std::int64_t unix_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
}

Json carga_evento(const Punto& p, std::optional<float> vcore, const Memorias& m, const std::vector<Fila>& filas) {
    Json j = Json::object();
    estres::escribir_punto(j, p);
    nucleo::json::anadir_nueva(j, "vcore", vcore && std::isfinite(*vcore) ? real32(*vcore) : Json(nullptr));
    estres::escribir_memorias(j, m);
    nucleo::json::anadir_nueva(j, "sensores", Json(filas));
    return j;
}

// Clears the running flag however the body leaves, so the next request can start a thread.
struct BajarBandera {
    std::atomic<bool>& bandera;
    ~BajarBandera() { bandera.store(false); }
};

}  // namespace

void leer_muestra(std::vector<Fila>& tabla, std::vector<estres::FilaActual> lecturas) {
    for (auto& f : tabla) f.ahora.reset();
    for (auto& l : lecturas) {
        if (!l.ahora || !std::isfinite(*l.ahora)) continue;
        const float v = *l.ahora;
        auto it = std::find_if(tabla.begin(), tabla.end(), [&](const Fila& f) {
            return f.grupo == l.grupo && f.nombre == l.nombre && f.n == l.n && f.unidad == l.unidad;
        });
        if (it == tabla.end()) {
            tabla.push_back({std::move(l.grupo), std::move(l.nombre), l.n, std::move(l.unidad), {}, {}, {}});
            it = std::prev(tabla.end());
        }
        it->ahora = v;
        if (!it->min || v < *it->min) it->min = v;
        if (!it->max || v > *it->max) it->max = v;
    }
}

std::vector<Fila> copia_ordenada(const std::vector<Fila>& tabla) {
    std::vector<Fila> r = tabla;
    std::stable_sort(r.begin(), r.end(), [](const Fila& a, const Fila& b) {
        return estres::rango_grupo(a.grupo) < estres::rango_grupo(b.grupo);
    });
    return r;
}

Json muestrear(Estado& estado, const std::optional<lab::ContadoresCpu>& contadores, gpu_extra::Lector& lector,
               std::uint64_t s) {
    Punto p;
    p.s = s;
    std::optional<lab::LecturaCpu> cpu;
    std::optional<float> vcore;
    if (contadores) {
        cpu = estado.leer_contadores(*contadores);
        p.ct = cpu->temp;
        p.cw = cpu->vatios;
        p.cm = cpu->mhz_media;
        p.rt = cpu->ram_temp;
        vcore = cpu->vcore;
    } else {
        p.ct = temp_cpu_externa(*estado.lecturas);
    }
    const auto gpu = estres::limite_consumo_gpu(&lector);
    p.gt = gpu.gpu_temp;
    p.gh = gpu.gpu_hotspot;
    p.gw = gpu.gpu_consumo_w;
    p.gm = gpu.gpu_mhz;
    const auto resumen = estres::resumir_muestra(gpu);
    p.cu = resumen.cu;
    p.gu = resumen.gu;
    p.ru = resumen.ru;
    p.vu = resumen.vu;
    auto filas = estres::filas_hud(cpu, gpu, contadores ? std::nullopt : p.ct, *estado.lecturas);

    std::vector<Fila> copia;
    {
        auto t = estado.tabla.bloquear();
        if (!t.envenenado()) {
            leer_muestra(*t, std::move(filas));
            copia = copia_ordenada(*t);
        }
    }
    return carga_evento(p, vcore, resumen.memorias, copia);
}

void hilo_sensores(const std::shared_ptr<Estado>& estado, std::stop_token parada) {
    BajarBandera bajar{estado->hilo_activo};
    const auto contadores = lab::contador_frecuencia();
    auto lector = gpu_extra::abrir_lector(estado->lecturas);
    const auto inicio = nucleo::reloj::monotono();
    for (;;) {
        // A clock that went backwards counts as a request just made.
        const std::int64_t desde = std::max<std::int64_t>(0, unix_ms() - estado->ultima_peticion.load());
        if (desde > kSinPeticionMs) break;
        if (!nucleo::reloj::esperar(parada, std::chrono::seconds(1))) break;
        // A running test samples the same sources itself.
        if (estado->prueba_en_curso.load()) continue;

        const auto s = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(nucleo::reloj::monotono() - inicio).count());
        try {
            nucleo::emitir("estres_sensores", muestrear(*estado, contadores, lector, s));
        } catch (const std::exception& e) {
            nucleo::diag("bench", "estres_sensores no se pudo enviar: {}", e.what());
        }
    }
}

void pedir(const std::shared_ptr<Estado>& estado, Hilos& hilos) {
    estado->ultima_peticion.store(unix_ms());
    if (estado->hilo_activo.exchange(true)) return;
    // A thread that could not be created must not leave the flag set: the view would never
    // update again until a restart. The next request tries again.
    if (!hilos.arrancar(kNombreHilo, [estado](std::stop_token parada) { hilo_sensores(estado, parada); })) {
        nucleo::diag("bench", "el hilo de sensores no se pudo crear");
        estado->hilo_activo.store(false);
    }
}

void limpiar(Estado& estado) {
    // An emptied table holds nothing a failed holder could have left half changed.
    estado.tabla.bloquear()->clear();
    estado.tabla.sanar();
}

void conectar_sensores(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    auto hilos = c.anotar("bench", "hilos", v.hilos);
    auto estado = std::move(v.estado);
    d.sincrono("estres_sensores", [estado, hilos](puente::Llamada&) -> nucleo::Resultado<Json> {
        pedir(estado, *hilos);
        return Json(nullptr);
    });
    d.sincrono("estres_sensores_limpiar", [estado](puente::Llamada&) -> nucleo::Resultado<Json> {
        limpiar(*estado);
        return Json(nullptr);
    });
}

}  // namespace bench::estres_sensores
