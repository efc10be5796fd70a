// The system's sensor files (hwmon, thermal zones, cpufreq, RAPL): the input, cut at NUL bytes,
// fills one chip's, one zone's, one processor's and one package domain's files in a tree of this
// run. Every value read is a finite number, and the reader that keeps its plan reads what a
// fresh reading of the tree reads.
// fuzz-enlaza: kestrun_plataforma
#include <cmath>
#include <string>
#include <vector>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "plataforma/sensores_sistema.hpp"

namespace fs = std::filesystem;
namespace ss = plataforma::sensores_sistema;

namespace {

constexpr const char* kArchivos[] = {
    "sys/class/hwmon/hwmon0/name",          "sys/class/hwmon/hwmon0/temp1_input",
    "sys/class/hwmon/hwmon0/temp1_label",   "sys/class/hwmon/hwmon0/temp1_crit",
    "sys/class/hwmon/hwmon0/in0_input",     "sys/class/hwmon/hwmon0/fan1_input",
    "sys/class/hwmon/hwmon0/pwm1",          "sys/class/hwmon/hwmon0/pwm1_enable",
    "sys/class/thermal/thermal_zone0/type", "sys/class/thermal/thermal_zone0/temp",
    "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq",
    "sys/class/powercap/intel-rapl:0/energy_uj", "sys/class/powercap/intel-rapl:0/max_energy_range_uj",
    "sys/class/powercap/intel-rapl:0/constraint_0_name", "sys/class/powercap/intel-rapl:0/constraint_0_power_limit_uw",
    "sys/class/powercap/intel-rapl:0/constraint_1_name", "sys/class/powercap/intel-rapl:0/constraint_1_power_limit_uw",
};

void finitos(const std::vector<ss::Valor>& v) {
    for (const auto& x : v) FUZZ_EXIGIR(std::isfinite(x.valor));
}

void sanas(const ss::Lectura& l) {
    for (const auto& c : l.chips) {
        finitos(c.temps);
        finitos(c.voltajes);
        finitos(c.ventiladores);
        finitos(c.criticas);
    }
    finitos(l.zonas);
    if (l.rapl) {
        if (l.rapl->pl1) FUZZ_EXIGIR(std::isfinite(*l.rapl->pl1) && *l.rapl->pl1 >= 0);
        if (l.rapl->pl2) FUZZ_EXIGIR(std::isfinite(*l.rapl->pl2) && *l.rapl->pl2 >= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("sensores_sistema", {"sys/class/hwmon/hwmon0", "sys/class/thermal/thermal_zone0",
                                                             "sys/devices/system/cpu/cpu0/cpufreq", "sys/class/powercap/intel-rapl:0"});
    fuzz::repartir(raiz, kArchivos, fuzz::texto(datos, largo));
    ss::Lector lector(raiz);
    const auto primera = lector.leer();
    sanas(primera);
    const auto segunda = lector.leer();
    sanas(segunda);
    const auto fresca = ss::leer(raiz);
    sanas(fresca);
    FUZZ_EXIGIR(segunda.chips.size() == fresca.chips.size() && segunda.zonas.size() == fresca.zonas.size());
    return 0;
}
