#pragma once
// The machine's sensors as the kernel's own drivers publish them under /sys: hwmon chips (the
// processor's, the board's monitoring chip, the memory modules'), thermal zones, cpufreq and the
// RAPL energy counters. Everything is read under a root folder, so fixture trees stand in for a
// machine.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plataforma::sensores_sistema {

namespace fs = std::filesystem;

struct Valor {
    std::string nombre;  // the driver's label, else the file's stem ("temp2")
    float valor = 0;     // °C, V or rpm
};

struct Canal {
    std::string nombre;  // "pwm1"
    fs::path pwm;
    fs::path modo;       // pwmN_enable
    bool escribible = false;
};

struct Chip {
    std::string controlador;  // the hwmon "name" file
    fs::path carpeta;
    std::vector<Valor> temps;
    std::vector<Valor> voltajes;
    std::vector<Valor> ventiladores;
    std::vector<Valor> criticas;  // tempN_crit
    std::vector<Canal> canales;
};

struct Rapl {
    std::uint64_t energia_uj = 0;
    std::uint64_t rango_uj = 0;  // where the counter wraps; 0 when unknown
    std::optional<float> pl1;    // W
    std::optional<float> pl2;    // W
};

struct Lectura {
    std::vector<Chip> chips;                       // hwmon, in numeric order
    std::vector<Valor> zonas;                      // thermal zones: type and °C
    std::vector<std::optional<std::uint32_t>> mhz;  // per logical processor, in numeric order
    std::optional<Rapl> rapl;                       // the first package domain readable
};

// One reading, listing the tree first.
Lectura leer(const fs::path& raiz);

// Readings asked again and again (the service answers one every second while the live view is
// open): the tree is listed and the labels read once, then each reading opens only the value
// files. A value file that has vanished (a driver unloaded, a device unplugged) lists the tree
// again at the next reading, and so does every 64th reading, so a driver loaded later is found.
class Lector {
public:
    explicit Lector(fs::path raiz);
    ~Lector();
    Lector(const Lector&) = delete;
    Lector& operator=(const Lector&) = delete;

    Lectura leer();

    struct Plano;

private:
    fs::path raiz_;
    std::unique_ptr<Plano> plano_;
    unsigned desde_plano_ = 0;
};

inline constexpr unsigned kLecturasPorPlano = 64;

// The processor's own temperature driver, the board's monitoring chip and the memory modules'
// sensors, as their drivers name themselves.
bool es_chip_procesador(const std::string& controlador);
bool es_chip_placa(const Chip& c);
bool es_chip_memoria(const std::string& controlador);

}  // namespace plataforma::sensores_sistema
