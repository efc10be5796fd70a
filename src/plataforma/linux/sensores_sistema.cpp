#include "plataforma/sensores_sistema.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>

namespace plataforma::sensores_sistema {

namespace {

// sysfs attributes are a line each; anything longer is not one.
constexpr std::size_t kMaximoAtributo = 4096;

std::optional<std::string> atributo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    std::string t(kMaximoAtributo, '\0');
    f.read(t.data(), static_cast<std::streamsize>(t.size()));
    if (f.bad()) return std::nullopt;
    t.resize(static_cast<std::size_t>(f.gcount()));
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ' || t.back() == '\0')) t.pop_back();
    return t;
}

template <class T>
std::optional<T> numero(const fs::path& p) {
    auto t = atributo(p);
    if (!t || t->empty()) return std::nullopt;
    T v{};
    auto [fin, e] = std::from_chars(t->data(), t->data() + t->size(), v);
    if (e != std::errc() || fin != t->data() + t->size()) return std::nullopt;
    return v;
}

// "temp12_input" → ("temp", 12); nothing for any other shape.
std::optional<std::pair<std::string, unsigned>> indice(const std::string& nombre, const std::string& sufijo) {
    if (!nombre.ends_with(sufijo)) return std::nullopt;
    const std::string base = nombre.substr(0, nombre.size() - sufijo.size());
    std::size_t i = base.size();
    while (i > 0 && base[i - 1] >= '0' && base[i - 1] <= '9') --i;
    if (i == base.size() || i == 0 || base.size() - i > 4) return std::nullopt;
    return std::pair{base.substr(0, i), static_cast<unsigned>(std::stoul(base.substr(i)))};
}

// Folders named prefix + number, in numeric order.
std::vector<std::pair<unsigned, fs::path>> numeradas(const fs::path& carpeta, std::string_view prefijo) {
    std::vector<std::pair<unsigned, fs::path>> r;
    std::error_code e;
    for (const auto& d : fs::directory_iterator(carpeta, e)) {
        const std::string n = d.path().filename().string();
        if (!n.starts_with(prefijo) || n.size() == prefijo.size() || n.size() > prefijo.size() + 6) continue;
        if (!std::all_of(n.begin() + static_cast<long>(prefijo.size()), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        r.emplace_back(static_cast<unsigned>(std::stoul(n.substr(prefijo.size()))), d.path());
    }
    std::sort(r.begin(), r.end());
    return r;
}

Chip leer_chip(const fs::path& carpeta) {
    Chip c;
    c.carpeta = carpeta;
    c.controlador = atributo(carpeta / "name").value_or("");
    std::map<std::pair<std::string, unsigned>, float> entradas, criticas;
    std::map<unsigned, Canal> canales;
    std::error_code e;
    for (const auto& d : fs::directory_iterator(carpeta, e)) {
        const std::string n = d.path().filename().string();
        if (auto i = indice(n, "_input")) {
            if (auto v = numero<long long>(d.path())) entradas[*i] = static_cast<float>(*v);
        } else if (auto k = indice(n, "_crit"); k && k->first == "temp") {
            if (auto v = numero<long long>(d.path())) criticas[*k] = static_cast<float>(*v);
        } else if (auto p = indice(n, ""); p && p->first == "pwm") {
            Canal ca;
            ca.nombre = n;
            ca.pwm = d.path();
            ca.modo = carpeta / (n + "_enable");
            ca.escribible = ::access(ca.pwm.c_str(), W_OK) == 0 && ::access(ca.modo.c_str(), W_OK) == 0;
            if (fs::exists(ca.modo, e)) canales[p->second] = std::move(ca);
        }
    }
    auto nombre = [&](const std::pair<std::string, unsigned>& k) {
        auto l = atributo(carpeta / (k.first + std::to_string(k.second) + "_label"));
        return l && !l->empty() ? *l : k.first + std::to_string(k.second);
    };
    for (const auto& [k, v] : entradas) {
        if (k.first == "temp") c.temps.push_back({nombre(k), v / 1000.0f});
        else if (k.first == "in") c.voltajes.push_back({nombre(k), v / 1000.0f});
        else if (k.first == "fan") c.ventiladores.push_back({nombre(k), v});
    }
    for (const auto& [k, v] : criticas) c.criticas.push_back({nombre(k), v / 1000.0f});
    for (auto& [n, ca] : canales) c.canales.push_back(std::move(ca));
    return c;
}

}  // namespace

bool es_chip_procesador(const std::string& c) { return c == "coretemp" || c == "k10temp" || c == "zenpower"; }

bool es_chip_memoria(const std::string& c) { return c == "spd5118" || c == "jc42" || c == "ee1004"; }

bool es_chip_placa(const Chip& c) {
    // The Super I/O and embedded-controller drivers that boards use for their sensors and fans.
    for (std::string_view p : {"nct6", "nct7", "it87", "it86", "w83", "f71", "f75", "sch5", "asus", "gigabyte",
                               "dell_smm", "thinkpad", "applesmc", "corsaircpro", "nzxt"})
        if (c.controlador.starts_with(p)) return true;
    return false;
}

Lectura leer(const fs::path& raiz) {
    Lectura l;
    for (const auto& [n, carpeta] : numeradas(raiz / "sys/class/hwmon", "hwmon")) l.chips.push_back(leer_chip(carpeta));
    for (const auto& [n, carpeta] : numeradas(raiz / "sys/class/thermal", "thermal_zone")) {
        auto tipo = atributo(carpeta / "type");
        auto t = numero<long long>(carpeta / "temp");
        if (tipo && t) l.zonas.push_back({*tipo, static_cast<float>(*t) / 1000.0f});
    }
    for (const auto& [n, carpeta] : numeradas(raiz / "sys/devices/system/cpu", "cpu")) {
        auto khz = numero<std::uint64_t>(carpeta / "cpufreq/scaling_cur_freq");
        l.mhz.push_back(khz ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*khz / 1000)) : std::nullopt);
    }
    std::error_code e;
    std::vector<fs::path> dominios;
    for (const auto& d : fs::directory_iterator(raiz / "sys/class/powercap", e)) {
        const std::string n = d.path().filename().string();
        // Package domains only ("intel-rapl:0"), not their parts ("intel-rapl:0:0").
        if ((n.starts_with("intel-rapl:") || n.starts_with("amd-rapl:")) && std::count(n.begin(), n.end(), ':') == 1)
            dominios.push_back(d.path());
    }
    std::sort(dominios.begin(), dominios.end());
    for (const auto& d : dominios) {
        auto energia = numero<std::uint64_t>(d / "energy_uj");
        if (!energia) continue;
        Rapl r;
        r.energia_uj = *energia;
        r.rango_uj = numero<std::uint64_t>(d / "max_energy_range_uj").value_or(0);
        for (int i = 0; i < 2; ++i) {
            auto nombre = atributo(d / ("constraint_" + std::to_string(i) + "_name"));
            auto uw = numero<std::uint64_t>(d / ("constraint_" + std::to_string(i) + "_power_limit_uw"));
            if (!nombre || !uw) continue;
            if (*nombre == "long_term") r.pl1 = static_cast<float>(*uw) / 1e6f;
            if (*nombre == "short_term") r.pl2 = static_cast<float>(*uw) / 1e6f;
        }
        l.rapl = r;
        break;
    }
    return l;
}

}  // namespace plataforma::sensores_sistema
