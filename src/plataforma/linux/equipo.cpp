#include "plataforma/equipo.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

// Kernel files are small; the cap keeps a fixture or a broken file from costing anything.
constexpr std::size_t kMaximo = 1 << 20;

std::optional<std::string> leer(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    // Grown as read: these files are a few bytes, and a cap-sized buffer per file costs more than
    // the read itself.
    std::string t;
    char b[4096];
    while (t.size() < kMaximo && f.read(b, sizeof b).gcount() > 0)
        t.append(b, std::min<std::size_t>(static_cast<std::size_t>(f.gcount()), kMaximo - t.size()));
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    return t;
}

std::optional<std::uint64_t> numero(std::string_view t) {
    std::uint64_t n = 0;
    if (t.empty() || t.size() > 19) return std::nullopt;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// "0-3,6,8-9" → {0,1,2,3,6,8,9}. Nothing for a malformed list, or one naming more processors
// than there can be (a file of repeated wide ranges would otherwise cost billions of steps).
std::optional<std::set<std::uint32_t>> lista_cpus(std::string_view t) {
    constexpr std::uint64_t kMaximoCpus = 65536;
    std::set<std::uint32_t> r;
    std::uint64_t nombradas = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t fin = t.find(',', i);
        if (fin == std::string_view::npos) fin = t.size();
        std::string_view trozo = t.substr(i, fin - i);
        std::size_t guion = trozo.find('-');
        auto a = numero(trozo.substr(0, guion));
        auto b = guion == std::string_view::npos ? a : numero(trozo.substr(guion + 1));
        if (!a || !b || *b < *a || *b >= kMaximoCpus) return std::nullopt;
        nombradas += *b - *a + 1;
        if (nombradas > kMaximoCpus) return std::nullopt;
        for (auto n = *a; n <= *b; ++n) r.insert(static_cast<std::uint32_t>(n));
        i = fin + 1;
    }
    if (r.empty()) return std::nullopt;
    return r;
}

// The group of the lowest processor and the processors of that group as its mask (a core or a
// cache spanning two groups keeps the first group's).
std::pair<std::uint16_t, std::uint64_t> grupo_y_mascara(const std::set<std::uint32_t>& cpus) {
    if (cpus.empty()) return {0, 0};
    const std::uint32_t grupo = *cpus.begin() / 64;
    std::uint64_t mascara = 0;
    for (auto n : cpus)
        if (n / 64 == grupo) mascara |= std::uint64_t{1} << (n % 64);
    return {static_cast<std::uint16_t>(grupo), mascara};
}

// "32768K", "32M" or a count of bytes, as the kernel writes a cache's size.
std::optional<std::uint64_t> tamano(std::string_view t) {
    std::uint64_t escala = 1;
    if (!t.empty() && (t.back() == 'K' || t.back() == 'M' || t.back() == 'G')) {
        escala = t.back() == 'K' ? 1ull << 10 : t.back() == 'M' ? 1ull << 20 : 1ull << 30;
        t.remove_suffix(1);
    }
    auto n = numero(t);
    if (!n || *n > (~std::uint64_t{0} >> 30)) return std::nullopt;
    return *n * escala;
}

// A clock in MHz from "2445.406"; nothing for text that is not a plausible clock.
std::optional<float> mhz_de(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    double v = 0;
    auto [fin, e] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (e != std::errc() || fin != t.data() + t.size() || !std::isfinite(v) || v <= 0 || v >= 1e6) return std::nullopt;
    return static_cast<float>(v);
}

// The "cpu MHz" of each processor /proc/cpuinfo lists, in its order.
std::vector<float> mhz_cpuinfo(std::string_view t) {
    std::vector<float> r;
    std::size_t i = 0;
    while (i < t.size()) {
        auto fin = t.find('\n', i);
        if (fin == std::string_view::npos) fin = t.size();
        std::string_view linea = t.substr(i, fin - i);
        i = fin + 1;
        if (!linea.starts_with("cpu MHz")) continue;
        auto dos_puntos = linea.find(':');
        if (dos_puntos == std::string_view::npos) continue;
        if (auto v = mhz_de(linea.substr(dos_puntos + 1))) r.push_back(*v);
    }
    return r;
}

class EquipoLinux final : public Equipo {
public:
    explicit EquipoLinux(fs::path raiz) : raiz_(std::move(raiz)) {}

    std::uint32_t hilos_logicos() override {
        if (auto c = cpus()) return static_cast<std::uint32_t>(c->size());
        return 0;
    }

    std::vector<NucleoFisico> nucleos_fisicos() override {
        auto c = usables();
        if (!c) return {};
        return nucleos_de(*c);
    }

    std::uint32_t nucleos_del_equipo() override {
        auto c = cpus();
        return c ? static_cast<std::uint32_t>(nucleos_de(*c).size()) : 0;
    }

private:
    // The physical cores the logical processors `cpus` make (a core keeps only its threads in it).
    std::vector<NucleoFisico> nucleos_de(const std::set<std::uint32_t>& cpus) {
        const auto* c = &cpus;
        const fs::path base = raiz_ / "sys/devices/system/cpu";
        // Hybrid Intel parts list their efficiency cores apart; other hybrid designs give each
        // core a relative capacity.
        std::set<std::uint32_t> eficientes;
        if (auto t = leer(raiz_ / "sys/devices/cpu_atom/cpus"))
            if (auto l = lista_cpus(*t)) eficientes = *l;
        struct Nucleo {
            std::set<std::uint32_t> cpus;
            std::uint32_t clase = 0;
        };
        // A core is known by its siblings' list, else by (package, core id); without topology
        // every logical processor counts as a core of its own.
        std::map<std::pair<std::uint64_t, std::uint64_t>, Nucleo> nucleos;
        constexpr std::uint64_t kPorLista = ~std::uint64_t{0} - 1, kSolo = ~std::uint64_t{0};
        for (std::uint32_t n : *c) {
            const fs::path cpu = base / ("cpu" + std::to_string(n));
            std::pair<std::uint64_t, std::uint64_t> clave{kSolo, n};
            std::set<std::uint32_t> hermanos{n};
            auto l = lista(cpu / "topology/core_cpus_list");
            if (!l) l = lista(cpu / "topology/thread_siblings_list");
            if (l) {
                for (auto h : *l)
                    if (c->count(h)) hermanos.insert(h);
                clave = {kPorLista, *hermanos.begin()};
            } else {
                auto paquete = leer(cpu / "topology/physical_package_id");
                auto nucleo = leer(cpu / "topology/core_id");
                auto p = paquete ? numero(*paquete) : std::nullopt;
                auto k = nucleo ? numero(*nucleo) : std::nullopt;
                if (p && k) clave = {*p, *k};
            }
            auto [it, nuevo] = nucleos.try_emplace(clave);
            it->second.cpus.insert(hermanos.begin(), hermanos.end());
            if (!nuevo) continue;
            if (!eficientes.empty()) {
                it->second.clase = eficientes.count(n) ? 0 : 1;
            } else if (auto cap = leer(cpu / "cpu_capacity")) {
                it->second.clase = static_cast<std::uint32_t>(numero(*cap).value_or(0));
            }
        }
        std::vector<std::pair<std::uint32_t, NucleoFisico>> orden;
        for (const auto& [clave, k] : nucleos) {
            NucleoFisico f{k.clase};
            std::tie(f.grupo, f.mascara) = grupo_y_mascara(k.cpus);
            orden.emplace_back(*k.cpus.begin(), f);
        }
        std::sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<NucleoFisico> r;
        for (const auto& par : orden) r.push_back(par.second);
        return r;
    }

public:
    std::vector<CacheL3> caches_l3() override {
        auto c = usables();
        if (!c) return {};
        const fs::path base = raiz_ / "sys/devices/system/cpu";
        // Every processor sharing a cache lists it again: one entry per set of sharers.
        std::map<std::set<std::uint32_t>, std::uint64_t> caches;
        for (std::uint32_t n : *c) {
            const fs::path carpeta = base / ("cpu" + std::to_string(n)) / "cache";
            std::error_code ec;
            for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
                if (it->path().filename().string().rfind("index", 0) != 0) continue;
                const fs::path& indice = it->path();
                if (leer(indice / "level") != "3") continue;
                auto bytes = tamano(leer(indice / "size").value_or(""));
                auto compartida = lista(indice / "shared_cpu_list");
                if (!bytes || !compartida) continue;
                std::erase_if(*compartida, [&](std::uint32_t n) { return !c->count(n); });
                caches.emplace(*compartida, *bytes);
            }
        }
        std::vector<CacheL3> r;
        for (const auto& [compartida, bytes] : caches) {
            CacheL3 k;
            std::tie(k.grupo, k.mascara) = grupo_y_mascara(compartida);
            k.bytes = bytes;
            r.push_back(k);
        }
        return r;
    }

    std::optional<std::uint64_t> memoria_libre() override {
        auto t = leer(raiz_ / "proc/meminfo");
        if (!t) return std::nullopt;
        std::istringstream s(*t);
        std::string linea;
        while (std::getline(s, linea)) {
            if (linea.rfind("MemAvailable:", 0) != 0) continue;
            std::istringstream v(linea.substr(13));
            std::string cifra, unidad;
            v >> cifra >> unidad;
            auto kb = numero(cifra);
            if (!kb || unidad != "kB" || *kb > (~std::uint64_t{0} >> 10)) return std::nullopt;
            return *kb * 1024;
        }
        return std::nullopt;
    }

    Relojes relojes() override {
        Relojes r;
        auto c = cpus();
        if (!c) return r;
        const fs::path base = raiz_ / "sys/devices/system/cpu";
        std::optional<fs::path> primera;
        for (std::uint32_t n : *c) {
            const fs::path cpufreq = base / ("cpu" + std::to_string(n)) / "cpufreq";
            auto actual = leer(cpufreq / "scaling_cur_freq");
            if (!actual) continue;
            if (!primera) primera = cpufreq;
            if (auto khz = numero(*actual); khz && *khz > 0 && *khz < 1'000'000'000)
                r.mhz.push_back(static_cast<float>(static_cast<double>(*khz) / 1000.0));
        }
        if (primera) {
            auto nominal = leer(*primera / "base_frequency");
            if (!nominal) nominal = leer(*primera / "cpuinfo_max_freq");
            if (auto khz = nominal ? numero(*nominal) : std::nullopt; khz && *khz < 1'000'000'000)
                r.mhz_base = static_cast<float>(static_cast<double>(*khz) / 1000.0);
            return r;
        }
        // Without a cpufreq driver the kernel's own figure is all there is; in a virtual machine it
        // is the host's nominal clock.
        if (auto t = leer(raiz_ / "proc/cpuinfo")) r.mhz = mhz_cpuinfo(*t);
        if (!r.mhz.empty()) r.mhz_base = r.mhz.front();
        return r;
    }

private:
    std::optional<std::set<std::uint32_t>> lista(const fs::path& ruta) {
        auto t = leer(ruta);
        return t ? lista_cpus(*t) : std::nullopt;
    }

    std::optional<std::set<std::uint32_t>> cpus() {
        if (auto t = leer(raiz_ / "sys/devices/system/cpu/online"))
            if (auto l = lista_cpus(*t)) return l;
        return std::nullopt;
    }

    // The online processors this process may run on: a container's or the user's processor set
    // (taskset, cgroups) leaves the others out, and a test placed on them would measure nothing
    // of this process's or share a processor with another test's thread.
    std::optional<std::set<std::uint32_t>> usables() {
        auto c = cpus();
        if (!c) return c;
        const auto estado = leer(raiz_ / "proc/self/status");
        if (!estado) return c;
        constexpr std::string_view kClave = "Cpus_allowed_list:";
        const auto p = estado->find(kClave);
        if (p == std::string::npos) return c;
        const auto desde = estado->find_first_not_of(" \t", p + kClave.size());
        if (desde == std::string::npos) return c;
        const auto permitidas = lista_cpus(std::string_view(*estado).substr(desde, estado->find('\n', desde) - desde));
        if (!permitidas) return c;
        std::set<std::uint32_t> r;
        for (auto n : *c)
            if (permitidas->count(n)) r.insert(n);
        // A set that names no online processor would leave nothing to measure on.
        return r.empty() ? c : r;
    }

    fs::path raiz_;
};

constinit Instancia<Equipo> instancia_equipo([] { return equipo_linux(); });

}  // namespace

std::shared_ptr<Equipo> equipo_linux(fs::path raiz) { return std::make_shared<EquipoLinux>(std::move(raiz)); }


std::shared_ptr<Equipo> equipo() { return instancia_equipo.obtener(); }

void fijar_equipo(std::shared_ptr<Equipo> e) { instancia_equipo.fijar(std::move(e)); }

}  // namespace plataforma
