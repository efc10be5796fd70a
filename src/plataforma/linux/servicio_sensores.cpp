/*
 * Parses the sensor service's text requests, shapes its readings into JSON, and installs, removes
 * or starts the service. A request goes through interpretar before anything acts on it, and a
 * reading goes through datos on its way out; both work only on what they are given. principal
 * picks one mode from the command line: service mode hands over to servir until that ends, while
 * the other two write or delete the systemd unit and the polkit rule and have systemd reload.
 * Those file changes are made relative to a folder descriptor from carpeta_segura, so they land in
 * the very folder that was checked.
 */
#include "plataforma/servicio_sensores.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>

#include <fmt/core.h>

#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/procesos.hpp"

namespace plataforma::servicio_sensores {

namespace ss = sensores_sistema;
using namespace std::chrono_literals;

// ---- requests -----------------------------------------------------------------------------

namespace {

// Digits only: a sign, a space or an empty text gives nothing. Ten digits can still exceed 32
// bits, and from_chars reports that as an error, so "4294967296" is refused instead of wrapping.
std::optional<std::uint32_t> decimal(std::string_view t) {
    if (t.empty() || t.size() > 10) return std::nullopt;
    std::uint32_t v = 0;
    auto [fin, e] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (e != std::errc() || fin != t.data() + t.size()) return std::nullopt;
    return v;
}

// Reads "120,345" into its numbers. An empty text is a valid empty list, but one bad item refuses
// the whole list, so "120," and "120,,345" both give nothing.
std::optional<std::vector<std::uint32_t>> lista(std::string_view t, std::size_t maximo) {
    std::vector<std::uint32_t> r;
    if (t.empty()) return r;
    std::size_t n = 0;
    for (;;) {
        auto coma = t.find(',');
        auto v = decimal(t.substr(0, coma));
        if (!v) return std::nullopt;
        // Counted before the low identifiers are dropped, so the limit applies to what was sent,
        // not to what is kept.
        if (++n > maximo) return std::nullopt;
        // The lowest identifiers are the kernel's own.
        if (*v >= 5) r.push_back(*v);
        if (coma == std::string_view::npos) break;
        t.remove_prefix(coma + 1);
    }
    return r;
}

}  // namespace

// The verb is set only once its arguments have parsed, so a malformed request comes back as a
// default Peticion, just like an unknown one. Matching is exact: an extra space or a newline at
// the end makes "leer" unknown.
Peticion interpretar(std::string_view t) {
    Peticion p;
    if (t.size() > kMaximoPeticion) return p;
    if (t == "leer") {
        p.verbo = Verbo::leer;
    } else if (t.starts_with("red ")) {
        if (auto l = lista(t.substr(4), kMaximoRed)) {
            p.verbo = Verbo::red;
            p.procesos = std::move(*l);
        }
    } else if (t.starts_with("escrituras ")) {
        std::string_view resto = t.substr(11);
        if (resto == "terminar") {
            p.verbo = Verbo::escrituras_terminar;
        } else if (resto.starts_with("empezar ")) {
            // Unlike "red ", which accepts an empty list, starting a recording needs some text
            // after the verb. "empezar 3" still passes, with a list that is empty because 3 is
            // dropped.
            auto l = lista(resto.substr(8), kMaximoEscrituras);
            if (l && !resto.substr(8).empty()) {
                p.verbo = Verbo::escrituras_empezar;
                p.procesos = std::move(*l);
            }
        } else {
            p.verbo = Verbo::escrituras_otra;
        }
    } else if (t == "ventiladores seguir") {
        p.verbo = Verbo::ventiladores_seguir;
    } else if (t == "ventiladores volver") {
        p.verbo = Verbo::ventiladores_volver;
    } else if (t.starts_with("ventiladores poner ")) {
        // 19 is the length of "ventiladores poner " with its space. After the clamp below, 30
        // becomes 50 and 250 becomes 100.
        auto v = decimal(t.substr(19));
        if (v) {
            p.verbo = Verbo::ventiladores_poner;
            // A duty below half can stall fans under load, whatever the caller asked.
            p.porcentaje = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(*v, 50, 100));
        }
    }
    return p;
}

// ---- "leer" -------------------------------------------------------------------------------

std::optional<float> vatios_entre(const Muestra& a, const Muestra& b) {
    using namespace std::chrono;
    // Microjoules over microseconds are watts, so no scaling is needed: 6500000 uJ in 100000 us is
    // 65 W. `a` must be the earlier sample; equal or reversed times give nothing, which also
    // avoids dividing by zero.
    const auto us = duration_cast<microseconds>(b.cuando - a.cuando).count();
    if (us <= 0) return std::nullopt;
    std::uint64_t delta;
    // A smaller second count means a wrap: with a range of 1000, going from 900 to 50 gives 1000 -
    // 900 + 50 = 150. Without a range above the first count the energy cannot be known. More than
    // one wrap between samples would go unseen, so they must be close together.
    if (b.energia_uj >= a.energia_uj) delta = b.energia_uj - a.energia_uj;
    else if (b.rango_uj > a.energia_uj) delta = b.rango_uj - a.energia_uj + b.energia_uj;  // the counter wrapped
    else return std::nullopt;
    return static_cast<float>(static_cast<double>(delta) / static_cast<double>(us));
}

namespace {

Json lecturas(const std::vector<ss::Valor>& v) {
    Json a = Json::array();
    for (const auto& x : v) a.push_back(Json{{"nombre", x.nombre}, {"valor", x.valor}});
    return a;
}

// The processor's main temperature among its driver's readings: Intel's package, AMD's control
// temperature, else the first.
std::size_t principal_cpu(const ss::Chip& c) {
    // The first match in the driver's order wins. The index is valid only if the chip has
    // temperatures, which datos() checks before it picks the processor's chip.
    for (std::size_t i = 0; i < c.temps.size(); ++i) {
        const auto& n = c.temps[i].nombre;
        if (n.starts_with("Package id") || n == "Tctl" || n == "Tdie") return i;
    }
    return 0;
}

}  // namespace

Json datos(const ss::Lectura& l, std::optional<float> vatios) {
    Json d = Json::object();
    // Both point into l.chips, so they hold only while `l` does. The first fitting chip of each
    // kind is kept.
    const ss::Chip* cpu = nullptr;
    const ss::Chip* placa = nullptr;
    Json ram_temps = Json::array();
    Json controladores = Json::array();
    for (const auto& c : l.chips) {
        controladores.push_back(c.controlador);
        if (!cpu && ss::es_chip_procesador(c.controlador) && !c.temps.empty()) cpu = &c;
        else if (!placa && ss::es_chip_placa(c)) placa = &c;
        else if (ss::es_chip_memoria(c.controlador))
            for (const auto& t : c.temps) ram_temps.push_back(t.valor);
    }
    d["version"] = kVersion;
    // No outside driver here: the kernel's processor sensor is what answers the service.
    d["pawnio"] = cpu != nullptr;
    d["bloqueado"] = nullptr;
    Json j = Json::object();
    if (cpu) {
        j["marca"] = cpu->controlador == "coretemp" ? "Intel" : "AMD";
        // This reading goes out alone as "temp", and the loop below skips it so that "temps" does
        // not repeat it.
        const std::size_t p = principal_cpu(*cpu);
        j["temp"] = cpu->temps[p].valor;
        Json temps = Json::array();
        for (std::size_t i = 0; i < cpu->temps.size(); ++i)
            if (i != p) temps.push_back(cpu->temps[i].valor);
        j["temps"] = std::move(temps);
        if (!cpu->criticas.empty()) j["tjmax"] = cpu->criticas.front().valor;
    } else {
        // Without the driver, the package's thermal zone still tells the temperature.
        for (const auto& z : l.zonas)
            if (z.nombre == "x86_pkg_temp" || z.nombre.starts_with("cpu")) {
                j["temp"] = z.valor;
                break;
            }
    }
    if (vatios) j["vatios"] = *vatios;
    Json nucleos = Json::array();
    // An unknown clock is sent as null instead of being skipped, so each entry keeps its
    // processor's position.
    for (const auto& m : l.mhz) nucleos.push_back(Json{{"mhz", m ? Json(*m) : Json(nullptr)}});
    if (!l.mhz.empty()) j["nucleos"] = std::move(nucleos);
    if (l.rapl) {
        if (l.rapl->pl1) j["pl1"] = *l.rapl->pl1;
        if (l.rapl->pl2) j["pl2"] = *l.rapl->pl2;
    }
    // Keys are added only for what was read, so an empty object means that nothing is known of the
    // processor, and null says so.
    d["cpu"] = j.empty() ? Json(nullptr) : std::move(j);
    d["ram_temps"] = std::move(ram_temps);
    if (placa) {
        bool control = false;
        // One writable channel is enough to report that the fans can be controlled.
        for (const auto& c : placa->canales) control = control || c.escribible;
        d["placa"] = Json{{"chip", placa->controlador},
                          {"temps", lecturas(placa->temps)},
                          {"voltajes", lecturas(placa->voltajes)},
                          {"ventiladores", lecturas(placa->ventiladores)},
                          {"control", control}};
    } else {
        d["placa"] = nullptr;
    }
    d["diagnostico"] = Json{{"controladores", std::move(controladores)}, {"rapl", l.rapl.has_value()}};
    return d;
}

// ---- installer ----------------------------------------------------------------------------

fs::path carpeta_programa() { return "/usr/local/lib/vornelle-kestrun"; }
// The part after `raiz` has no leading slash on purpose: joining an absolute path with / would
// discard `raiz`. The file name is also the unit's name, which the polkit rule and the stop
// command repeat, so all three must change together.
fs::path ruta_unidad(const fs::path& raiz) { return raiz / "etc/systemd/system/vornelle-sensores.service"; }
fs::path ruta_regla(const fs::path& raiz) { return raiz / "etc/polkit-1/rules.d/50-vornelle-sensores.rules"; }

// RuntimeDirectory has systemd create the folder under /run before the start and remove it after
// the stop; the default socket path lies in it, so the two names must agree. There is no [Install]
// section, so the unit is not enabled at boot and runs when someone starts it.
std::string texto_unidad(const fs::path& ejecutable, const fs::path& socket) {
    return fmt::format(
        "[Unit]\n"
        "Description=Vornelle Kestrun sensor service\n"
        "\n"
        "[Service]\n"
        "Type=simple\n"
        "ExecStart={} --servicio --socket {}\n"
        "RuntimeDirectory=vornelle-kestrun\n"
        "RuntimeDirectoryMode=0755\n"
        "NoNewPrivileges=yes\n"
        "ProtectHome=read-only\n"
        "PrivateTmp=yes\n",
        ejecutable.string(), socket.string());
}

// In any other case the function returns nothing, and polkit goes on to its other rules and
// defaults.
std::string texto_regla() {
    // The signed-in user at the machine may start the service, nothing else.
    return "polkit.addRule(function(action, subject) {\n"
           "    if (action.id == \"org.freedesktop.systemd1.manage-units\" &&\n"
           "        action.lookup(\"unit\") == \"vornelle-sensores.service\" &&\n"
           "        action.lookup(\"verb\") == \"start\" &&\n"
           "        subject.local && subject.active) {\n"
           "        return polkit.Result.YES;\n"
           "    }\n"
           "});\n";
}

}  // namespace plataforma::servicio_sensores

// ---- the program's entry ------------------------------------------------------------------

namespace plataforma::servicio_sensores {

namespace {

// The account polkit's daemon runs as: the system's own layout gives it the rules folder
// (Debian's /etc/polkit-1/rules.d is polkitd's, mode 0700), and it is as trusted there as root.
std::optional<uid_t> uid_de_polkit() {
    passwd p{};
    passwd* encontrado = nullptr;
    char bufer[4096];
    // getpwnam_r returns 0 with a null result when there is no such account, so both are checked.
    // Without the account, carpeta_segura accepts root's folders alone.
    if (::getpwnam_r("polkitd", &p, bufer, sizeof bufer, &encontrado) != 0 || !encontrado) return std::nullopt;
    return p.pw_uid;
}

// Root writes only below folders root alone can change: each step down from "/" is opened without
// following a link, and a folder that is someone else's or writable by others stops the install.
// The last folder may also be `dueno_final`'s, the system account that keeps it; its owner and
// mode are left as they are. A missing folder is made here, root's from the start.
nucleo::Descriptor carpeta_segura(const fs::path& carpeta, bool crear, std::optional<uid_t> dueno_final = std::nullopt) {
    nucleo::Descriptor actual(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const fs::path relativa = carpeta.relative_path();
    const auto partes = std::distance(relativa.begin(), relativa.end());
    std::ptrdiff_t paso = 0;
    for (const auto& parte : relativa) {
        ++paso;
        if (!actual.valido()) return actual;
        const std::string nombre = parte.string();
        if (nombre.empty() || nombre == "." || nombre == "..") return nucleo::Descriptor();
        // Each name is opened relative to the folder just checked, so renaming a parent meanwhile
        // cannot lead the walk elsewhere. With O_NOFOLLOW a link in that place fails to open.
        int fd = ::openat(actual.get(), nombre.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && crear) {
            // EEXIST is accepted because another process may have made the folder in between; it
            // is opened and checked below like any other.
            if (::mkdirat(actual.get(), nombre.c_str(), 0755) != 0 && errno != EEXIST) return nucleo::Descriptor();
            fd = ::openat(actual.get(), nombre.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        nucleo::Descriptor siguiente(fd);
        struct stat st {};
        // 022 covers the write bits of group and others: mode 0755 passes, while 0775 leaves 020
        // and is refused.
        if (!siguiente.valido() || ::fstat(siguiente.get(), &st) != 0 || (st.st_mode & 022) != 0)
            return nucleo::Descriptor();
        // For /etc/polkit-1/rules.d there are three parts, so the other owner is accepted at step
        // 3 only; etc and polkit-1 must still be root's.
        const bool de_su_cuenta = paso == partes && dueno_final && st.st_uid == *dueno_final;
        if (st.st_uid != 0 && !de_su_cuenta) return nucleo::Descriptor();
        actual = std::move(siguiente);
    }
    return actual;
}

// Writes a temporary file and renames it over the final name, so a reader sees the old text or the
// whole new one, and a failure before the rename leaves the old file as it was.
bool escribir_archivo(const fs::path& p, const std::string& texto, std::optional<uid_t> dueno_carpeta = std::nullopt) {
    nucleo::Descriptor carpeta = carpeta_segura(p.parent_path(), true, dueno_carpeta);
    if (!carpeta.valido()) return false;
    const std::string nombre = p.filename().string();
    // It lies in the same folder because a rename cannot cross filesystems. A leftover from an
    // interrupted run is removed first, or O_EXCL would make the open fail.
    const std::string tmp = "." + nombre + ".nuevo";
    ::unlinkat(carpeta.get(), tmp.c_str(), 0);
    nucleo::Descriptor f(::openat(carpeta.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!f.valido()) return false;
    // fchmod is needed because the umask may have taken bits from the 0644 given at creation. The
    // data is synced before the rename, so that a crash does not leave the final name on an empty
    // file.
    const bool escrito = nucleo::escribir_todo(f.get(), texto) && ::fchmod(f.get(), 0644) == 0 && ::fsync(f.get()) == 0 &&
                         f.cerrar();
    // The rename replaces a link at the final name instead of writing through it.
    if (!escrito || ::renameat(carpeta.get(), tmp.c_str(), carpeta.get(), nombre.c_str()) != 0) {
        ::unlinkat(carpeta.get(), tmp.c_str(), 0);
        return false;
    }
    return true;
}

// Does not create missing folders, and reports nothing: a file that is already gone is as good as
// removed. If the name is a link, the link goes and its target stays.
void quitar_archivo(const fs::path& p, std::optional<uid_t> dueno_carpeta = std::nullopt) {
    nucleo::Descriptor carpeta = carpeta_segura(p.parent_path(), false, dueno_carpeta);
    if (carpeta.valido()) ::unlinkat(carpeta.get(), p.filename().c_str(), 0);
}

// systemctl is the manager's own tool, asked only where the manager runs.
int systemctl(const std::vector<std::string>& argumentos) {
    struct stat st {};
    // This folder exists only where systemd is the running init. Elsewhere, as in a container or
    // chroot, there is nothing to reload and that counts as success.
    if (::lstat("/run/systemd/system", &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    Orden o;
    o.programa = "/usr/bin/systemctl";
    o.argumentos = argumentos;
    auto pid = procesos()->iniciar(o);
    if (!pid) return 6;
    auto e = procesos()->esperar(*pid, std::chrono::minutes(2));
    // Running out of time, failing to start and a non-zero exit all give the same code, 6.
    return e.termino && e.codigo == 0 ? 0 : 6;
}

std::optional<std::string> opcion(int argc, char** argv, std::string_view nombre) {
    // Stops one short of the end, so a name given last, with no value after it, counts as absent.
    // The first occurrence wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == nombre) return std::string(argv[i + 1]);
    return std::nullopt;
}

bool tiene(int argc, char** argv, std::string_view nombre) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] == nombre) return true;
    return false;
}

}  // namespace

// Service mode is looked for first, then install, then uninstall. The exit code tells what failed:
// 5 for writing a file, 6 for systemctl, 64 when no mode was given.
int principal(int argc, char** argv) {
    const fs::path socket = opcion(argc, argv, "--socket").value_or("/run/vornelle-kestrun/sensores.sock");
    if (tiene(argc, argv, "--servicio")) {
        Opciones o;
        o.socket = socket;
        o.raiz = opcion(argc, argv, "--raiz").value_or("/");
        if (auto s = opcion(argc, argv, "--inactivo")) o.inactivo = std::chrono::seconds(std::stoi(*s));
        // Without this, writing to a caller that has already hung up could end the process; now
        // the write just fails with EPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        // The manager stops the service with SIGTERM: end the loop, give the fans back.
        static std::stop_source parada;
        // A signal handler is a plain function, so the lambda cannot capture anything; `parada` is
        // static to be within its reach.
        std::signal(SIGTERM, [](int) { parada.request_stop(); });
        return servir(o, parada.get_token());
    }
    // The installer writes into the system's own folders and nowhere else: no place it writes
    // comes from whoever started it.
    const fs::path raiz = "/";
    const fs::path instalado = carpeta_programa() / "vornelle-sensores";
    if (tiene(argc, argv, "--instalar")) {
        // The program itself is not copied here: the unit points at `instalado`, where it must be
        // in place before a start.
        if (!escribir_archivo(ruta_unidad(raiz), texto_unidad(instalado, socket))) return 5;
        if (!escribir_archivo(ruta_regla(raiz), texto_regla(), uid_de_polkit())) {
            quitar_archivo(ruta_unidad(raiz));  // a unit nobody may start is no install
            return 5;
        }
        // If the reload fails, both files stay and the caller gets 6.
        return systemctl({"daemon-reload"});
    }
    if (tiene(argc, argv, "--desinstalar")) {
        // The result is ignored, since the service may not be running. It is stopped while systemd
        // still has its unit file.
        systemctl({"stop", "vornelle-sensores.service"});
        quitar_archivo(ruta_unidad(raiz));
        quitar_archivo(ruta_regla(raiz), uid_de_polkit());
        // Kept until the end because the program's own removal follows; that part does not change
        // the exit code.
        const int r = systemctl({"daemon-reload"});
        // The installed program goes last: it is the one running now.
        if (nucleo::Descriptor c = carpeta_segura(carpeta_programa(), false); c.valido()) {
            ::unlinkat(c.get(), "vornelle-sensores", 0);
            c.cerrar();
            // The folder is removed through its parent, and AT_REMOVEDIR fails on one that is not
            // empty, so a folder holding other files stays.
            if (nucleo::Descriptor padre = carpeta_segura(carpeta_programa().parent_path(), false); padre.valido())
                ::unlinkat(padre.get(), carpeta_programa().filename().c_str(), AT_REMOVEDIR);
        }
        return r;
    }
    return 64;
}

}  // namespace plataforma::servicio_sensores
