#pragma once
// The graphics card's telemetry and the outside sensor sources: the card the readings follow, the
// maker's readings (amdgpu's and i915/xe's sysfs, NVIDIA's management library), the sensor
// service's reading behind its short cache, the hardware-monitor web source, the shared-memory
// images of the two monitoring programs, and the live snapshot that merges them.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hw/alerta_conector.hpp"
#include "hw/sensores.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"

namespace plataforma::graficas_sensores {
struct Tarjeta;
class Biblioteca;
}  // namespace plataforma::graficas_sensores

namespace gpu_extra {

namespace fs = std::filesystem;

// Where the readings come from: the machine's root (a fixture tree in tests), the hardware
// monitor's web port and a prefix for the shared-memory names (tests publish under their own).
// The web source's answer is awaited `espera_lhm` at most: a live reading must not stall.
struct Origen {
    fs::path raiz = "/";
    std::uint16_t puerto_lhm = 8085;
    std::string prefijo_mapeos;
    std::chrono::milliseconds espera_lhm{400};
};

// What the live readings keep between calls, one per application (its hardware state holds it):
// the sensor service's last answer, the pause after the hardware monitor's web source failed,
// and the alert the power-connector watch published.
struct Memoria {
    struct Sensores {
        std::mutex m;
        std::optional<std::pair<nucleo::reloj::Mono::time_point, std::optional<sensores::Datos>>> slot;
        std::mutex pidiendo;  // held by the one caller on the service's socket
    } sensores;
    struct FalloLhm {
        std::mutex m;
        std::optional<nucleo::reloj::Mono::time_point> cuando;
    } fallo_lhm;
    nucleo::Cerrojo<std::optional<conector::Alerta>> alerta_conector;
};

// ---- the card -------------------------------------------------------------------------------

struct AdaptadorElegido {
    std::string luid;   // "luid_0x00000000_0x00000300"
    float vram_gb = 0;  // one decimal
    std::uint32_t bus = 0;
    std::size_t indice = 0;  // in the list it was chosen from
};

// The card's LUID text, made from its PCI address: the domain, then bus, device and function.
std::string luid_de(std::uint32_t dominio, std::uint32_t bus, std::uint32_t dispositivo, std::uint32_t funcion);
// The card with the most video memory (equal sizes: the later one); none when no card reports any.
std::optional<AdaptadorElegido> elegir_adaptador(std::span<const plataforma::graficas_sensores::Tarjeta> tarjetas);
std::optional<AdaptadorElegido> adaptador(const Origen& o);

// ---- the maker's readings -------------------------------------------------------------------

struct LecturaDriver {
    std::vector<std::string> frenos;
    std::optional<float> temp;
    std::optional<std::uint32_t> ventilador;
    std::optional<float> hotspot;
    std::optional<float> vram_temp;
    std::optional<float> voltaje;
    std::optional<float> consumo_w;
    std::optional<float> mhz;
    std::optional<float> mem_mhz;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pcie;
};

// The current level of a pp_dpm_* list ("1: 800Mhz *"), in MHz.
std::optional<std::uint32_t> nivel_actual_dpm(std::string_view texto);
// The PCIe generation of a link speed, as the maker's counters give it (0..5, 25, 2500 ...).
std::optional<std::uint32_t> generacion_pcie(std::int64_t velocidad);
// The link speed of current_link_speed ("16.0 GT/s PCIe") in MT/s.
std::optional<std::int64_t> velocidad_enlace(std::string_view texto);
// The median of the values, the two middle ones averaged for an even count.
float mediana(std::vector<float> v);

// Board power smoothed over the last 3 s, as the AMD reading keeps it.
struct MuestrasPotencia {
    std::deque<std::pair<nucleo::reloj::Mono::time_point, float>> cola;
    void anadir(nucleo::reloj::Mono::time_point t, float w);
    std::optional<float> valor(nucleo::reloj::Mono::time_point ahora);
};

// Power from a growing energy counter: a new value only once the time advanced by more than 50 ms
// and the result is plausible; every reading becomes the next one's reference.
struct PotenciaPorEnergia {
    std::optional<std::pair<double, double>> anterior;  // joules, seconds
    std::optional<float> ultima;
    void anadir(double julios, double segundos);
};

// The throttle reasons of NVIDIA's clock-reasons mask.
std::vector<std::string> frenos_nvidia(std::uint64_t mascara);
// The maker's thermal value in 1/256 °C, one decimal, kept only within 0..150 exclusive.
std::optional<float> temp_256(std::int32_t crudo);

enum class Fabricante { ninguno, amd, nvidia, intel };

// One reading through the first maker's interface that loads (AMD, NVIDIA, Intel), tried again
// at most every 180 s while none does.
std::optional<LecturaDriver> leer_librerias_gpu(const Origen& o);
Fabricante fabricante_cargado();

// ---- the sensor service's reading, shared for 0.9 s -----------------------------------------

std::optional<sensores::Datos> datos_sensores(Memoria& m);
// After installing or removing the service: the next call asks it again.
void olvidar_datos_sensores(Memoria& m);

// ---- outside sources ------------------------------------------------------------------------

struct LecturaFuente {
    std::string nombre;
    std::optional<float> cpu_temp, cpu_consumo_w, ram_temp, gpu_temp, gpu_hotspot, gpu_vram_temp, gpu_consumo_w,
        gpu_mhz, gpu_mem_mhz, gpu_ventilador, fps, frametime_ms, cpu_vcore, cpu_ventilador, placa_vrm,
        placa_chipset, placa_sistema, placa_bomba, cpu_mhz, cpu_ppt, cpu_tdc, cpu_edc, cpu_soc_v, cpu_fclk;
    bool vacia() const;
};

// The sensor service's record; none when it is paused or gives no value.
std::optional<LecturaFuente> fuente_sensores(const sensores::Datos& d);
std::optional<LecturaFuente> fuente_driver(const LecturaDriver& l, Fabricante f);

// The hardware monitor's web tree.
struct NodoLhm {
    std::string sensor_id;
    std::string tipo;
    std::string texto;
    float valor = 0;
};
std::optional<float> valor_lhm(std::string_view texto);
void aplanar_lhm(const Json& j, std::vector<NodoLhm>& nodos);
std::optional<float> buscar_lhm(const std::vector<NodoLhm>& nodos, std::string_view tipo,
                                std::span<const std::string> prefijos, std::span<const char* const> candidatos);
std::optional<LecturaFuente> resumen_lhm(const std::vector<NodoLhm>& nodos);
// Asks 127.0.0.1 for /data.json (400 ms, at most 4 MiB); a failure silences it for 15 s.
std::optional<LecturaFuente> leer_lhm(Memoria& m, const Origen& o);
// The cap on the web source's body.
inline constexpr std::size_t kMaximoLhm = 4u << 20;

std::string texto_latin1(std::span<const std::uint8_t> bytes);

// The monitoring programs' shared-memory images, every offset checked against the image.
std::optional<LecturaFuente> afterburner_de(std::span<const std::uint8_t> imagen);
std::optional<LecturaFuente> leer_afterburner(const Origen& o);

struct LecturaHwinfo {
    std::string sensor;
    std::string etiqueta;
    std::string etiqueta_base;
    std::string unidad;
    double valor = 0;
    std::uint32_t tipo = 0;
};
// none: not an image, or one whose poll time is more than 30 s before `ahora` (seconds since 1970).
std::optional<std::vector<LecturaHwinfo>> hwinfo_de(std::span<const std::uint8_t> imagen, std::int64_t ahora);
std::optional<std::vector<LecturaHwinfo>> leer_hwinfo(const Origen& o);
LecturaFuente resumen_hwinfo(const std::vector<LecturaHwinfo>& lecturas);

// Every source that answered, in priority order.
std::vector<LecturaFuente> leer_fuentes_externas(Memoria& m, const Origen& o);

// ---- the live snapshot ----------------------------------------------------------------------

struct LecturaHud {
    std::optional<float> fps, frametime_ms, cpu_uso, gpu_uso, gpu_temp, gpu_consumo, vram_gb, vram_total_gb, ram_gb,
        ram_total_gb, cpu_temp, cpu_consumo_w, ram_temp, gpu_hotspot, gpu_vram_temp, gpu_consumo_w, cpu_vcore,
        placa_vrm, placa_chipset, placa_sistema, cpu_ppt, cpu_tdc, cpu_edc, cpu_soc_v;
    std::optional<std::uint32_t> cpu_mhz, gpu_mhz, gpu_mem_mhz, gpu_ventilador, cpu_ventilador, placa_bomba, cpu_fclk;
    std::vector<std::string> programas;
    std::map<std::string, std::string> fuentes;
    std::optional<conector::Alerta> alerta_conector;
};

// The slot the power-connector watch publishes its current alert in; none when nothing is wrong,
// without the watch, or when its lock is poisoned.
std::optional<conector::Alerta> estado_conector(Memoria& m);
void publicar_alerta_conector(Memoria& m, std::optional<conector::Alerta> a);

void poner_si_falta(std::optional<float>& campo, std::optional<float> valor, const std::string& clave,
                    const std::string& fuente, std::map<std::string, std::string>& fuentes);
void poner_si_falta(std::optional<std::uint32_t>& campo, std::optional<float> valor, const std::string& clave,
                    const std::string& fuente, std::map<std::string, std::string>& fuentes);
// The outside sources merged into the snapshot in their order (the processor clock excepted).
void fundir_fuentes(LecturaHud& h, const std::vector<LecturaFuente>& fuentes);

// Per-instance counters in the form the grouping expects: "luid_0x…_0x…_phys_0_eng_0_engtype_3D".
std::vector<std::pair<std::string, double>> filtrar_luid(const std::vector<std::pair<std::string, double>>& items,
                                                         const std::string& luid);
// The busiest engine group (per adapter and engine type) over the chosen instances.
std::optional<double> uso_por_grupos(const std::vector<std::pair<std::string, double>>& items);

// The running frame capture's counters, per process, and the folders of the games running.
struct EntradaFps {
    std::uint32_t pid = 0;
    std::string exe;
    nucleo::reloj::Mono::time_point ultimo;  // when its last frame entered the window
    std::uint32_t frames = 0;                // frame times in the window
    double suma_ms = 0;                      // their sum
};
struct TablaFps {
    std::vector<EntradaFps> entradas;
    std::vector<std::string> carpetas;
};
class Capturas {
public:
    virtual ~Capturas() = default;
    // None while no capture runs.
    virtual std::optional<TablaFps> tabla() = 0;
};
// Until frames are captured: never a running capture.
std::shared_ptr<Capturas> sin_captura();

// The process measured: a live one from a running game's folder, else the full-screen window's,
// else the live one with the most frames. (fps, frame time in ms), one decimal each.
std::optional<std::pair<float, float>> elegir_fps(const TablaFps& t, std::optional<std::uint32_t> primer_plano,
                                                  nucleo::reloj::Mono::time_point ahora);

// One caller's reader: the card it follows and the processor counters' previous sample.
struct Lector {
    std::shared_ptr<Memoria> memoria;
    std::shared_ptr<Capturas> capturas;
    Origen origen;
    std::optional<AdaptadorElegido> adaptador;
    fs::path carpeta_tarjeta;
    std::optional<fs::path> hwmon_tarjeta;
    std::vector<std::pair<std::string, fs::path>> tarjetas;  // every card's LUID text and folder
    float mhz_base = 0;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> cpu_anterior;  // busy, total jiffies
};
Lector abrir_lector(std::shared_ptr<Memoria> memoria, const Origen& o = {},
                   std::shared_ptr<Capturas> capturas = sin_captura());
LecturaHud leer_metricas(Lector& l);

}  // namespace gpu_extra
