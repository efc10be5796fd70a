/*
 * Reads temperatures, voltages, fan speeds, clock rates and energy counters from Linux's sysfs in
 * two stages. The slow stage walks the tree and records in a Plano which files are worth reading;
 * the quick stage reads just those files again, through descriptors that stay open. Lector::leer
 * drives both, and builds a new plan after a set number of readings or once a device has vanished.
 * A reading also changes the plan, because its files are opened on first use, so callers that
 * share one Lector must take turns.
 */
#include "plataforma/sensores_sistema.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <map>

#include "nucleo/descriptor.hpp"

namespace plataforma::sensores_sistema {

namespace {

// sysfs attributes are a line each; anything longer is not one.
constexpr std::size_t kMaximoAtributo = 4096;

// Trailing newlines, spaces and NULs are cut, so "coretemp\n" compares equal to "coretemp". A
// blank attribute gives an empty string, while nothing means that it could not be opened or read.
std::optional<std::string> atributo(const fs::path& p) {
    nucleo::Descriptor fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valido()) return std::nullopt;
    auto leido = nucleo::leer_todo(fd.get(), kMaximoAtributo);
    if (!leido) return std::nullopt;
    std::string t = std::move(*leido);
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ' || t.back() == '\0')) t.pop_back();
    return t;
}

// The whole text has to be one number that fits T: from_chars must stop exactly at the end, so "12
// uJ" gives nothing instead of 12.
template <class T>
std::optional<T> numero(const fs::path& p) {
    auto t = atributo(p);
    if (!t || t->empty()) return std::nullopt;
    T v{};
    auto [fin, e] = std::from_chars(t->data(), t->data() + t->size(), v);
    if (e != std::errc() || fin != t->data() + t->size()) return std::nullopt;
    return v;
}

// F_OK tests presence alone, so a file that passes here may still refuse to be read later.
bool existe(const fs::path& p) { return ::access(p.c_str(), F_OK) == 0; }

// A value file kept open between readings: reading a sysfs attribute again from its start asks
// the driver afresh, and saves the path walk and the open and close of every file every second.
struct Archivo {
    // Just the path is taken here; valor() opens the file at its first reading, so building a plan
    // holds no descriptors.
    explicit Archivo(fs::path r) : ruta(std::move(r)) {}
    fs::path ruta;
    nucleo::Descriptor fd;
};

// `desaparecido` is set here but not cleared, so a caller can pass one flag, false at the start,
// through many readings and check it once at the end.
template <class T>
std::optional<T> valor(Archivo& a, bool& desaparecido) {
    if (!a.fd.valido()) {
        a.fd = nucleo::Descriptor(::open(a.ruta.c_str(), O_RDONLY | O_CLOEXEC));
        if (!a.fd.valido()) {
            // A missing file or device means the plan is out of date. Any other failure, such as a
            // denied open, leaves the descriptor invalid and the next reading tries again.
            if (errno == ENOENT || errno == ENODEV) desaparecido = true;
            return std::nullopt;
        }
    }
    char buf[64];
    ssize_t n;
    // pread at offset 0 neither uses nor moves the file position, so the same descriptor gives the
    // attribute from its start every time.
    do n = ::pread(a.fd.get(), buf, sizeof buf, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        // The device behind the attribute is gone; other errors are a sensor with nothing to say.
        if (errno == ENODEV) desaparecido = true;
        return std::nullopt;
    }
    std::string_view t(buf, static_cast<std::size_t>(n));
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
    // A read that fills the buffer may have been cut short, and the first digits of a longer
    // number would still parse, to a wrong value.
    if (t.empty() || static_cast<std::size_t>(n) == sizeof buf) return std::nullopt;
    T v{};
    auto [fin, e] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (e != std::errc() || fin != t.data() + t.size()) return std::nullopt;
    return v;
}

// "temp12_input" → ("temp", 12); nothing for any other shape.
std::optional<std::pair<std::string, unsigned>> indice(const std::string& nombre, const std::string& sufijo) {
    if (!nombre.ends_with(sufijo)) return std::nullopt;
    const std::string base = nombre.substr(0, nombre.size() - sufijo.size());
    // Steps back over the digits at the end: for "temp12" i goes from 6 to 4, which splits it into
    // "temp" and "12". A name with no digits, with nothing before them or with more than four is
    // refused; that limit also keeps stoul within range.
    std::size_t i = base.size();
    while (i > 0 && base[i - 1] >= '0' && base[i - 1] <= '9') --i;
    if (i == base.size() || i == 0 || base.size() - i > 4) return std::nullopt;
    return std::pair{base.substr(0, i), static_cast<unsigned>(std::stoul(base.substr(i)))};
}

// Folders named prefix + number, in numeric order.
std::vector<std::pair<unsigned, fs::path>> numeradas(const fs::path& carpeta, std::string_view prefijo) {
    std::vector<std::pair<unsigned, fs::path>> r;
    // With an error code the iterator does not throw on a folder that cannot be opened; the loop
    // is just empty.
    std::error_code e;
    for (const auto& d : fs::directory_iterator(carpeta, e)) {
        const std::string n = d.path().filename().string();
        // At most six digits may follow the prefix, so stoul below cannot overflow. "cpufreq" gets
        // past this line and is dropped by the digit check.
        if (!n.starts_with(prefijo) || n.size() == prefijo.size() || n.size() > prefijo.size() + 6) continue;
        if (!std::all_of(n.begin() + static_cast<long>(prefijo.size()), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        r.emplace_back(static_cast<unsigned>(std::stoul(n.substr(prefijo.size()))), d.path());
    }
    // Pairs compare by number first, which puts cpu2 before cpu10; sorting by name would reverse
    // them.
    std::sort(r.begin(), r.end());
    return r;
}

enum class Tipo { temp, voltaje, ventilador, critica };

struct Entrada {
    Tipo tipo;
    std::string nombre;
    Archivo archivo;
};

}  // namespace

// What one walk of the tree found. The chips' fixed parts are copied into each reading, and the
// open files live as long as the plan, so replacing it also starts afresh with every file.
struct Lector::Plano {
    struct ChipPlano {
        Chip base;  // name, folder and fan channels; no values
        std::vector<Entrada> entradas;
    };
    struct Zona {
        std::string tipo;
        Archivo temp;
    };
    struct Dominio {
        // Starts with an empty path; planear() must set the real one before the first reading.
        Archivo energia{fs::path()};
        // 0 when the range could not be read. vatios_entre() then gives no power across a counter
        // wrap instead of a wrong one.
        std::uint64_t rango_uj = 0;
        std::optional<Archivo> pl1, pl2;
    };
    std::vector<ChipPlano> chips;
    std::vector<Zona> zonas;
    std::vector<std::optional<Archivo>> frecuencias;  // per logical processor; none without cpufreq
    std::vector<Dominio> dominios;
};

namespace {

Lector::Plano::ChipPlano planear_chip(const fs::path& carpeta) {
    Lector::Plano::ChipPlano p;
    p.base.carpeta = carpeta;
    p.base.controlador = atributo(carpeta / "name").value_or("");
    // Ordered by kind, then number, as the drivers number them.
    std::map<std::pair<std::string, unsigned>, fs::path> entradas, criticas;
    std::map<unsigned, Canal> canales;
    std::error_code e;
    for (const auto& d : fs::directory_iterator(carpeta, e)) {
        const std::string n = d.path().filename().string();
        // The three shapes do not overlap: "pwm1" ends in its number and counts as a channel,
        // while "pwm1_enable" does not and is passed over.
        if (auto i = indice(n, "_input")) {
            entradas[*i] = d.path();
        } else if (auto k = indice(n, "_crit"); k && k->first == "temp") {
            criticas[*k] = d.path();
        } else if (auto c = indice(n, ""); c && c->first == "pwm") {
            Canal ca;
            ca.nombre = n;
            ca.pwm = d.path();
            ca.modo = carpeta / (n + "_enable");
            ca.escribible = ::access(ca.pwm.c_str(), W_OK) == 0 && ::access(ca.modo.c_str(), W_OK) == 0;
            // Driving a fan means writing its mode before its duty, so a channel without a mode
            // file is left out.
            if (existe(ca.modo)) canales[c->second] = std::move(ca);
        }
    }
    // A critical limit asks for the same label as its temperature: temp1_crit and temp1_input both
    // use temp1_label, or "temp1" without one, so the two can be matched by name.
    auto nombre = [&](const std::pair<std::string, unsigned>& k) {
        auto l = atributo(carpeta / (k.first + std::to_string(k.second) + "_label"));
        return l && !l->empty() ? *l : k.first + std::to_string(k.second);
    };
    // Other kinds, such as "power1_input", were gathered above but are dropped here.
    for (const auto& [k, ruta] : entradas) {
        if (k.first == "temp") p.entradas.push_back({Tipo::temp, nombre(k), Archivo(ruta)});
        else if (k.first == "in") p.entradas.push_back({Tipo::voltaje, nombre(k), Archivo(ruta)});
        else if (k.first == "fan") p.entradas.push_back({Tipo::ventilador, nombre(k), Archivo(ruta)});
    }
    for (const auto& [k, ruta] : criticas) p.entradas.push_back({Tipo::critica, nombre(k), Archivo(ruta)});
    for (auto& [n, ca] : canales) p.base.canales.push_back(std::move(ca));
    return p;
}

std::unique_ptr<Lector::Plano> planear(const fs::path& raiz) {
    auto p = std::make_unique<Lector::Plano>();
    for (const auto& [n, carpeta] : numeradas(raiz / "sys/class/hwmon", "hwmon")) p->chips.push_back(planear_chip(carpeta));
    for (const auto& [n, carpeta] : numeradas(raiz / "sys/class/thermal", "thermal_zone")) {
        auto tipo = atributo(carpeta / "type");
        if (tipo && existe(carpeta / "temp")) p->zonas.push_back({*tipo, Archivo(carpeta / "temp")});
    }
    for (const auto& [n, carpeta] : numeradas(raiz / "sys/devices/system/cpu", "cpu")) {
        const fs::path f = carpeta / "cpufreq/scaling_cur_freq";
        // A processor without cpufreq keeps an empty place, so the positions of those after it do
        // not shift.
        p->frecuencias.push_back(existe(f) ? std::optional<Archivo>(std::in_place, f) : std::nullopt);
    }
    std::error_code e;
    std::vector<fs::path> dominios;
    for (const auto& d : fs::directory_iterator(raiz / "sys/class/powercap", e)) {
        const std::string n = d.path().filename().string();
        // Package domains only ("intel-rapl:0"), not their parts ("intel-rapl:0:0").
        if ((n.starts_with("intel-rapl:") || n.starts_with("amd-rapl:")) && std::count(n.begin(), n.end(), ':') == 1)
            dominios.push_back(d.path());
    }
    // The order matters: leer() reports the first domain whose energy it can read.
    std::sort(dominios.begin(), dominios.end());
    for (const auto& d : dominios) {
        if (!existe(d / "energy_uj")) continue;
        Lector::Plano::Dominio r;
        r.energia.ruta = d / "energy_uj";
        r.rango_uj = numero<std::uint64_t>(d / "max_energy_range_uj").value_or(0);
        // The constraint's name decides which limit it is, not its number.
        for (int i = 0; i < 2; ++i) {
            auto nombre = atributo(d / ("constraint_" + std::to_string(i) + "_name"));
            if (!nombre) continue;
            const fs::path limite = d / ("constraint_" + std::to_string(i) + "_power_limit_uw");
            if (*nombre == "long_term") r.pl1.emplace(limite);
            if (*nombre == "short_term") r.pl2.emplace(limite);
        }
        p->dominios.push_back(std::move(r));
    }
    return p;
}

}  // namespace

Lector::Lector(fs::path raiz) : raiz_(std::move(raiz)) {}
// Defaulted here, where Plano is a complete type, as deleting one through a unique_ptr requires.
Lector::~Lector() = default;

Lectura Lector::leer() {
    if (!plano_ || desde_plano_ >= kLecturasPorPlano) {
        plano_ = planear(raiz_);
        desde_plano_ = 0;
    }
    ++desde_plano_;
    bool desaparecido = false;
    Lectura l;
    for (auto& cp : plano_->chips) {
        // A chip whose sensors all fail is still listed, with its driver name and fan channels.
        Chip c = cp.base;
        for (auto& en : cp.entradas) {
            auto v = valor<long long>(en.archivo, desaparecido);
            if (!v) continue;
            // The hwmon files hold thousandths for temperatures and voltages, so 45500 becomes
            // 45.5 degrees; fan speeds are whole turns per minute and stay as they are.
            const float f = static_cast<float>(*v);
            switch (en.tipo) {
                case Tipo::temp: c.temps.push_back({en.nombre, f / 1000.0f}); break;
                case Tipo::voltaje: c.voltajes.push_back({en.nombre, f / 1000.0f}); break;
                case Tipo::ventilador: c.ventiladores.push_back({en.nombre, f}); break;
                case Tipo::critica: c.criticas.push_back({en.nombre, f / 1000.0f}); break;
            }
        }
        l.chips.push_back(std::move(c));
    }
    for (auto& z : plano_->zonas)
        if (auto t = valor<long long>(z.temp, desaparecido)) l.zonas.push_back({z.tipo, static_cast<float>(*t) / 1000.0f});
    for (auto& f : plano_->frecuencias) {
        auto khz = f ? valor<std::uint64_t>(*f, desaparecido) : std::nullopt;
        // cpufreq reports kHz: 3600000 becomes 3600 MHz.
        l.mhz.push_back(khz ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*khz / 1000)) : std::nullopt);
    }
    for (auto& d : plano_->dominios) {
        auto energia = valor<std::uint64_t>(d.energia, desaparecido);
        if (!energia) continue;
        Rapl r;
        r.energia_uj = *energia;
        r.rango_uj = d.rango_uj;
        bool otro = false;  // a power limit's file going away is no reason to list the tree again
        if (d.pl1)
            if (auto uw = valor<std::uint64_t>(*d.pl1, otro)) r.pl1 = static_cast<float>(*uw) / 1e6f;
        if (d.pl2)
            if (auto uw = valor<std::uint64_t>(*d.pl2, otro)) r.pl2 = static_cast<float>(*uw) / 1e6f;
        l.rapl = r;
        // One package is enough: the rest are used only when those before them give no energy
        // reading.
        break;
    }
    // Listed again next time: what is read now is still right, only incomplete.
    if (desaparecido) plano_.reset();
    return l;
}

bool es_chip_procesador(const std::string& c) { return c == "coretemp" || c == "k10temp" || c == "zenpower"; }

bool es_chip_memoria(const std::string& c) { return c == "spd5118" || c == "jc42" || c == "ee1004"; }

// Matched by prefix, unlike the exact names above, because one driver reports a name per chip
// model: "nct6775" and "nct6798" both match "nct6".
bool es_chip_placa(const Chip& c) {
    // The Super I/O and embedded-controller drivers that boards use for their sensors and fans.
    for (std::string_view p : {"nct6", "nct7", "it87", "it86", "w83", "f71", "f75", "sch5", "asus", "gigabyte",
                               "dell_smm", "thinkpad", "applesmc", "corsaircpro", "nzxt"})
        if (c.controlador.starts_with(p)) return true;
    return false;
}

// Plans the whole tree for a single reading and then drops the plan; repeated readings are cheaper
// through a kept Lector.
Lectura leer(const fs::path& raiz) { return Lector(raiz).leer(); }

}  // namespace plataforma::sensores_sistema
