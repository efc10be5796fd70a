/*
 * Samples processor time from the text files under proc and sys, and asks the system D-Bus which
 * power profile is active. A sample holds the machine's totals and one entry per user process; the
 * numbers are running counters, so a load figure comes from the difference between two samples.
 * UsoLinux keeps nothing between calls beyond the root folder and the bus name it was built with,
 * and each call opens what it needs. Failed reads give empty or partial results instead of errors.
 * The free functions at the end go through one Instancia object, whose content can be replaced.
 */
#include "plataforma/uso_procesador.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/dbus.hpp"
#include "plataforma/linux/stat.hpp"

namespace plataforma {

namespace fs = std::filesystem;

namespace {

// Applies to each name in turn, so two names that both hang can hold perfil_energia for about four
// seconds.
constexpr int kEsperaPerfilMs = 2000;
// Both names the profile service has answered to; the older one is still what most systems run.
constexpr const char* kPerfiles[][2] = {
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
};

// Reads to the end of the stream instead of asking for a size first, because proc files report a
// length of zero.
std::optional<std::string> leer_de_proc(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Ten digits are enough for any 32-bit number (4294967295). The same test serves the process
// folders and the number after "cpu".
bool solo_cifras(const std::string& n) {
    return !n.empty() && n.find_first_not_of("0123456789") == std::string::npos && n.size() < 11;
}

class UsoLinux final : public UsoProcesador {
public:
    UsoLinux(fs::path raiz, std::string bus) : raiz_(std::move(raiz)), bus_(std::move(bus)) {}

    MuestraUso muestra() override {
        MuestraUso m;
        if (auto stat = leer_de_proc(raiz_ / "proc/stat")) maquina(*stat, m);
        std::error_code ec;
        for (fs::directory_iterator it(raiz_ / "proc", ec), fin; !ec && it != fin; it.increment(ec)) {
            const std::string n = it->path().filename().string();
            if (!solo_cifras(n)) continue;
            // A process that ended between the listing and the read is simply left out.
            auto linea = leer_de_proc(it->path() / "stat");
            if (!linea) continue;
            auto s = linux_stat::leer_stat(*linea);
            // Kernel threads are left out, so the ticks of the listed processes need not add up to
            // the machine's busy time.
            if (!s || (s->banderas & linux_stat::kHiloDelNucleo)) continue;
            std::uint32_t pid = 0;
            std::from_chars(n.data(), n.data() + n.size(), pid);
            m.procesos.push_back(TiempoProceso{pid, std::string(s->nombre), s->ticks, s->padre});
        }
        return m;
    }

    // Counted as sysconf(_SC_NPROCESSORS_CONF) counts them: the cpuN folders under /sys.
    std::uint32_t procesadores() override {
        std::uint32_t n = 0;
        std::error_code ec;
        for (fs::directory_iterator it(raiz_ / "sys/devices/system/cpu", ec), fin; !ec && it != fin; it.increment(ec)) {
            const std::string f = it->path().filename().string();
            // cpu0 and cpu12 count; cpufreq and cpuidle, which can sit in the same folder, fail
            // the digit test.
            if (f.size() > 3 && f.starts_with("cpu") && solo_cifras(f.substr(3))) ++n;
        }
        return n;
    }

    // The kernel's own copy of the mask sched_getaffinity answers.
    std::optional<std::uint32_t> permitidos() override {
        auto t = leer_de_proc(raiz_ / "proc/self/status");
        if (!t) return std::nullopt;
        constexpr std::string_view kClave = "Cpus_allowed_list:";
        const auto p = t->find(kClave);
        if (p == std::string::npos) return std::nullopt;
        const auto desde = p + kClave.size();
        std::istringstream s(t->substr(desde, t->find('\n', desde) - desde));
        std::string trozo;
        std::uint32_t n = 0;
        // For "0-3,8" the pieces are 0-3 and 8, which add 4 and 1 to give 5. A piece that does not
        // start with a number discards the whole answer. std::ws skips the tab after the key.
        while (std::getline(s >> std::ws, trozo, ',')) {
            unsigned a = 0, b = 0;
            const auto guion = trozo.find('-');
            const char* fin_a = trozo.data() + (guion == std::string::npos ? trozo.size() : guion);
            if (std::from_chars(trozo.data(), fin_a, a).ec != std::errc{}) return std::nullopt;
            b = a;
            if (guion != std::string::npos &&
                std::from_chars(trozo.data() + guion + 1, trozo.data() + trozo.size(), b).ec != std::errc{})
                return std::nullopt;
            if (b >= a) n += b - a + 1;
        }
        return n;
    }

    std::optional<std::string> perfil_energia() override {
        std::string error;
        GDBusConnection* c = dbus::conectar(G_BUS_TYPE_SYSTEM, bus_, error);
        if (!c) return std::nullopt;
        std::optional<std::string> r;
        for (const auto& [nombre, objeto] : kPerfiles) {
            dbus::Error e;
            GVariant* v = g_dbus_connection_call_sync(c, nombre, objeto, "org.freedesktop.DBus.Properties", "Get",
                                                      g_variant_new("(ss)", nombre, "ActiveProfile"),
                                                      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kEsperaPerfilMs,
                                                      nullptr, &e.e);
            // No reply under this name, be it an error or a timeout: the next name is tried.
            if (!v) continue;
            GVariant* dentro = nullptr;
            g_variant_get(v, "(v)", &dentro);
            // The text belongs to the variant, so it is copied into r before the unref below.
            if (dentro && g_variant_is_of_type(dentro, G_VARIANT_TYPE_STRING))
                r = g_variant_get_string(dentro, nullptr);
            if (dentro) g_variant_unref(dentro);
            g_variant_unref(v);
            if (r) break;
        }
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
        return r;
    }

private:
    // The first line: "cpu  user nice system idle iowait irq softirq steal ..."; idle and iowait
    // are the time not used.
    static void maquina(const std::string& stat, MuestraUso& m) {
        std::istringstream s(stat.substr(0, stat.find('\n')));
        std::string etiqueta;
        s >> etiqueta;
        if (etiqueta != "cpu") return;
        std::uint64_t v = 0, total = 0, libre = 0;
        // Stops at eight fields because the guest times that follow are already included in user
        // and nice. With "100 0 50 800 50 0 0 0" total is 1000, libre 850 and ocupado 150. A
        // shorter line just ends the loop early.
        for (int i = 0; i < 8 && (s >> v); ++i) {
            total += v;
            if (i == 3 || i == 4) libre += v;
        }
        m.total = total;
        m.ocupado = total - libre;
    }

    fs::path raiz_;
    std::string bus_;
};

constinit Instancia<UsoProcesador> instancia_uso([] { return uso_procesador_linux(); });

}  // namespace

std::shared_ptr<UsoProcesador> uso_procesador_linux(fs::path raiz, std::string bus) {
    return std::make_shared<UsoLinux>(std::move(raiz), std::move(bus));
}

std::shared_ptr<UsoProcesador> uso_procesador() { return instancia_uso.obtener(); }

void fijar_uso_procesador(std::shared_ptr<UsoProcesador> u) { instancia_uso.fijar(std::move(u)); }

}  // namespace plataforma
