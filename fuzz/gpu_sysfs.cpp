// The graphics cards' sysfs files (uevent, vendor, video memory, clock levels, link, hwmon): the
// input, cut at NUL bytes, fills an amdgpu card's and an i915 card's files in a tree of this run.
// Every card listed has a PCI address within its fields' ranges, the card chosen has memory, and
// every value the maker's reading gives lies in the range the rest of the program trusts.
// fuzz-enlaza: kestrun_hw
#include <cmath>
#include <limits>
#include <string>

#include "carpeta.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/contexto.hpp"
#include "objetivo.hpp"
#include "plataforma/graficas_sensores.hpp"

namespace fs = std::filesystem;
namespace gs = plataforma::graficas_sensores;

namespace {

constexpr const char* kArchivos[] = {
    "sys/class/drm/card0/device/uevent",
    "sys/class/drm/card0/device/vendor",
    "sys/class/drm/card0/device/mem_info_vram_total",
    "sys/class/drm/card0/device/pp_dpm_sclk",
    "sys/class/drm/card0/device/pp_dpm_mclk",
    "sys/class/drm/card0/device/current_link_speed",
    "sys/class/drm/card0/device/current_link_width",
    "sys/class/drm/card0/device/hwmon/hwmon0/temp1_input",
    "sys/class/drm/card0/device/hwmon/hwmon0/temp1_label",
    "sys/class/drm/card0/device/hwmon/hwmon0/temp2_input",
    "sys/class/drm/card0/device/hwmon/hwmon0/temp2_label",
    "sys/class/drm/card0/device/hwmon/hwmon0/power1_average",
    "sys/class/drm/card0/device/hwmon/hwmon0/fan1_input",
    "sys/class/drm/card0/device/hwmon/hwmon0/in0_input",
    "sys/class/drm/card1/device/uevent",
    "sys/class/drm/card1/device/vendor",
    "sys/class/drm/card1/device/mem_info_vram_total",
    "sys/class/drm/card1/device/hwmon/hwmon1/energy1_input",
    "sys/class/drm/card1/device/hwmon/hwmon1/temp1_input",
    "sys/class/drm/card1/device/hwmon/hwmon1/fan1_input",
};

constexpr float kMayor = std::numeric_limits<float>::max();

bool finito_entre(const std::optional<float>& v, float minimo, float maximo) {
    return !v || (std::isfinite(*v) && *v >= minimo && *v <= maximo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("gpu_sysfs", {"sys/class/drm/card0/device/hwmon/hwmon0",
                                                       "sys/class/drm/card1/device/hwmon/hwmon1"});
    fuzz::repartir(raiz, kArchivos, fuzz::texto(datos, largo));

    const auto lista = gs::tarjetas(raiz);
    FUZZ_EXIGIR(lista.size() <= 2);
    for (const auto& t : lista) {
        FUZZ_EXIGIR(t.bus <= 0xFF && t.dispositivo <= 0x1F && t.funcion <= 7);
        FUZZ_EXIGIR(!t.pci.empty());
        FUZZ_EXIGIR(t.carpeta.string().starts_with(raiz.string()));
    }
    if (auto a = gpu_extra::elegir_adaptador(lista)) {
        FUZZ_EXIGIR(a->indice < lista.size() && lista[a->indice].vram > 0);
        FUZZ_EXIGIR(std::isfinite(a->vram_gb) && a->vram_gb >= 0);
        FUZZ_EXIGIR(a->luid.size() == std::string("luid_0x00000000_0x00000000").size());
    }

    // The maker's state is kept per application: a fresh one per input.
    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz));
    if (auto l = gpu_extra::leer_librerias_gpu(gpu_extra::Origen{raiz, 1, "kestrun-fuzz-", {}})) {
        FUZZ_EXIGIR(finito_entre(l->temp, 0, 150) && finito_entre(l->hotspot, 0, 150) &&
                    finito_entre(l->vram_temp, 0, 150));
        FUZZ_EXIGIR(finito_entre(l->mhz, 1, 9999) && finito_entre(l->mem_mhz, 1, 9999));
        FUZZ_EXIGIR(finito_entre(l->consumo_w, 0, kMayor) && finito_entre(l->voltaje, 0, kMayor));
        if (l->ventilador) FUZZ_EXIGIR(*l->ventilador >= 1);
        if (l->pcie) FUZZ_EXIGIR(l->pcie->first >= 1 && l->pcie->first <= 6 && l->pcie->second >= 1);
    }
    return 0;
}
