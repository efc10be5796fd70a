#include "bench/estres_muestra.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bench::estres {

namespace {

std::optional<float> sin_cero(std::optional<std::uint32_t> v) {
    if (!v || *v == 0) return std::nullopt;
    return static_cast<float>(*v);
}

}  // namespace

MuestraGpu componer_muestra_gpu(const gpu_extra::LecturaHud& h, const std::optional<gpu_extra::LecturaDriver>& driver,
                                const std::optional<std::vector<gpu_extra::LecturaHwinfo>>& hwinfo) {
    MuestraGpu m;
    m.gpu_mhz = sin_cero(h.gpu_mhz);
    m.gpu_ventilador = sin_cero(h.gpu_ventilador);
    m.gpu_mem_mhz = sin_cero(h.gpu_mem_mhz);
    m.gpu_temp = h.gpu_temp;
    m.gpu_consumo_w = h.gpu_consumo_w;
    m.gpu_consumo_pct = h.gpu_consumo;
    m.gpu_uso = h.gpu_uso;
    m.gpu_hotspot = h.gpu_hotspot;
    m.gpu_vram_temp = h.gpu_vram_temp;
    m.cpu_uso = h.cpu_uso;
    m.ram_gb = h.ram_gb;
    m.ram_total_gb = h.ram_total_gb;
    m.vram_gb = h.vram_gb;
    m.vram_total_gb = h.vram_total_gb;
    if (driver) {
        if (driver->temp) m.gpu_temp = driver->temp;
        m.gpu_voltaje = driver->voltaje;
        if (driver->pcie) {
            m.pcie_gen = driver->pcie->first;
            m.pcie_ancho = driver->pcie->second;
        }
        for (const auto& razon : driver->frenos) {
            if (razon == "calor") m.frenos |= kFrenoCalor;
            else if (razon == "consumo") m.frenos |= kFrenoConsumo;
            else m.frenos |= kFrenoOtro;
        }
    }
    if (m.gpu_consumo_pct && *m.gpu_consumo_pct >= 97.0f) {
        m.frenos |= kFrenoConsumo;
        return m;
    }
    if (hwinfo) {
        for (const auto& e : *hwinfo) {
            if (e.unidad == "%" && e.etiqueta.find("Board Power") != std::string::npos &&
                e.etiqueta.find("Limit") != std::string::npos && e.valor >= 97.0) {
                m.frenos |= kFrenoConsumo;
                break;
            }
        }
    }
    return m;
}

MuestraGpu limite_consumo_gpu(gpu_extra::Lector* lector) {
    if (!lector) return {};
    const auto h = gpu_extra::leer_metricas(*lector);
    const auto driver = gpu_extra::leer_librerias_gpu(lector->origen);
    // The monitoring program is asked only when the snapshot does not already tell the limit.
    std::optional<std::vector<gpu_extra::LecturaHwinfo>> hwinfo;
    if (!(h.gpu_consumo && *h.gpu_consumo >= 97.0f)) hwinfo = gpu_extra::leer_hwinfo(lector->origen);
    return componer_muestra_gpu(h, driver, hwinfo);
}

std::optional<float> porcentaje(std::optional<float> usado, std::optional<float> total) {
    if (!usado || !total || !(*total > 0)) return std::nullopt;
    const float p = *usado / *total * 100.0f;
    if (std::isnan(p)) return std::nullopt;
    return std::clamp(p, 0.0f, 100.0f);
}

Resumen resumir_muestra(const MuestraGpu& m) {
    Resumen r;
    r.memorias = {m.ram_gb, m.ram_total_gb, m.vram_gb, m.vram_total_gb};
    r.cu = m.cpu_uso;
    r.gu = m.gpu_uso;
    r.ru = porcentaje(m.ram_gb, m.ram_total_gb);
    r.vu = porcentaje(m.vram_gb, m.vram_total_gb);
    return r;
}

std::vector<FilaActual> filas_hud(const std::optional<lab::LecturaCpu>& cpu, const MuestraGpu& gpu,
                                  std::optional<float> temp_cpu_2, const std::optional<sensores::Datos>& servicio) {
    std::vector<FilaActual> f;
    auto fila = [&](std::string nombre, const char* grupo, const char* unidad, std::optional<float> v,
                    std::optional<std::uint32_t> n = std::nullopt) {
        f.push_back({std::move(nombre), n, grupo, unidad, v});
    };
    auto de_cpu = [&](std::optional<float> lab::LecturaCpu::*campo) -> std::optional<float> {
        return cpu ? (*cpu).*campo : std::nullopt;
    };
    const sensores::Cpu* sc = servicio && servicio->cpu ? &*servicio->cpu : nullptr;
    auto limite = [](const std::optional<sensores::Limite>& l) -> std::optional<float> {
        return l ? std::optional<float>(l->valor) : std::nullopt;
    };

    auto temp = de_cpu(&lab::LecturaCpu::temp);
    fila("Temperatura", "cpu", "°C", temp ? temp : temp_cpu_2);
    if (sc) {
        const bool intel = sc->marca == "Intel";
        std::uint32_t n = intel ? 0 : 1;
        for (float t : sc->temps) fila(intel ? "Temperatura núcleo {n}" : "Temperatura CCD {n}", "cpu", "°C", t, n++);
    }
    fila("Uso", "cpu", "%", gpu.cpu_uso);
    fila("Consumo", "cpu", "W", de_cpu(&lab::LecturaCpu::vatios));
    fila("MHz de media", "cpu", "MHz", de_cpu(&lab::LecturaCpu::mhz_media));
    fila("MHz del núcleo más rápido", "cpu", "MHz", de_cpu(&lab::LecturaCpu::mhz_max));
    fila("Frenado (calor o energía)", "cpu", "%", de_cpu(&lab::LecturaCpu::frenado));
    fila("Vcore", "cpu", "V", sc && sc->vcore ? sc->vcore : de_cpu(&lab::LecturaCpu::vcore));
    if (sc) {
        fila("VID", "cpu", "V", sc->vid);
        fila("Corriente", "cpu", "A", sc->amperios);
        fila("SoC", "cpu", "V", sc->soc_v);
        fila("MISC", "cpu", "V", sc->misc_v);
        fila("VDDP", "cpu", "V", sc->vddp);
        fila("VDDG IOD", "cpu", "V", sc->vddg_iod);
        fila("VDDG CCD", "cpu", "V", sc->vddg_ccd);
        fila("FCLK", "cpu", "MHz", sc->fclk);
        fila("UCLK", "cpu", "MHz", sc->uclk);
        fila("PPT", "cpu", "W", limite(sc->ppt));
        fila("TDC", "cpu", "A", limite(sc->tdc));
        fila("EDC", "cpu", "A", limite(sc->edc));
    }

    fila("Temperatura", "gpu", "°C", gpu.gpu_temp);
    fila("Punto caliente", "gpu", "°C", gpu.gpu_hotspot);
    fila("Temperatura de la VRAM", "gpu", "°C", gpu.gpu_vram_temp);
    fila("Uso", "gpu", "%", gpu.gpu_uso);
    fila("Consumo", "gpu", "W", gpu.gpu_consumo_w);
    fila("Consumo (% del máximo)", "gpu", "%", gpu.gpu_consumo_pct);
    fila("MHz", "gpu", "MHz", gpu.gpu_mhz);
    fila("MHz de la memoria", "gpu", "MHz", gpu.gpu_mem_mhz);
    fila("Voltaje", "gpu", "V", gpu.gpu_voltaje);
    fila("Ventilador", "gpu", "RPM", gpu.gpu_ventilador);
    fila("VRAM usada", "gpu", "GB", gpu.vram_gb);
    fila("VRAM usada", "gpu", "%", porcentaje(gpu.vram_gb, gpu.vram_total_gb));

    fila("Usada", "ram", "GB", gpu.ram_gb);
    fila("Uso", "ram", "%", porcentaje(gpu.ram_gb, gpu.ram_total_gb));
    const std::vector<float> vacia;
    const auto& modulos = servicio ? servicio->ram_temps : vacia;
    if (modulos.size() > 1) {
        std::uint32_t n = 1;
        for (float t : modulos) fila("Temperatura módulo {n}", "ram", "°C", t, n++);
    } else {
        fila("Temperatura", "ram", "°C",
             modulos.size() == 1 ? std::optional<float>(modulos[0]) : de_cpu(&lab::LecturaCpu::ram_temp));
    }
    fila("MCLK", "ram", "MHz", sc ? sc->mclk : std::nullopt);

    fila("VRM del procesador", "placa", "°C", sc && sc->vrm_temp ? sc->vrm_temp : de_cpu(&lab::LecturaCpu::vrm_temp));
    if (servicio && servicio->placa) {
        for (const auto& l : servicio->placa->temps) fila(l.nombre, "placa", "°C", l.valor);
        for (const auto& l : servicio->placa->voltajes) fila(l.nombre, "placa", "V", l.valor);
        for (const auto& l : servicio->placa->ventiladores) fila(l.nombre, "placa", "RPM", l.valor);
    }
    return f;
}

std::vector<FilaActual> filas_hud(const std::optional<lab::LecturaCpu>& cpu, const MuestraGpu& gpu,
                                  std::optional<float> temp_cpu_2, gpu_extra::Memoria& lecturas) {
    return filas_hud(cpu, gpu, temp_cpu_2, gpu_extra::datos_sensores(lecturas));
}

std::string texto_lecturas(std::optional<float> temp, std::optional<float> pct, std::optional<float> vatios,
                           std::optional<float> mhz) {
    std::string r;
    auto poner = [&](std::optional<float> v, const char* unidad) {
        if (!v || !std::isfinite(*v)) return;
        const double redondo = std::round(static_cast<double>(*v));
        std::int64_t entero;
        if (redondo >= 9.2233720368547758e18) entero = std::numeric_limits<std::int64_t>::max();
        else if (redondo <= -9.2233720368547758e18) entero = std::numeric_limits<std::int64_t>::min();
        else entero = static_cast<std::int64_t>(redondo);
        if (!r.empty()) r += " · ";
        r += std::to_string(entero);
        r += ' ';
        r += unidad;
    };
    poner(temp, "°C");
    poner(pct, "%");
    poner(vatios, "W");
    poner(mhz, "MHz");
    return r;
}

void anadir_fila_texto(std::vector<FilaTexto>& filas, std::string nombre, std::string color,
                       std::optional<std::string> texto) {
    if (!texto || texto->empty()) return;
    filas.push_back({std::move(nombre), std::move(color), std::move(*texto)});
}

int rango_grupo(std::string_view grupo) {
    if (grupo == "cpu") return 0;
    if (grupo == "gpu") return 1;
    if (grupo == "ram") return 2;
    if (grupo == "placa") return 3;
    return 4;
}

}  // namespace bench::estres
