// The sensor service's running side: the socket, each caller's checks, and the state kept between
// requests (network counts, the open write phase, the fan hold).
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <climits>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/core.h>

#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/servicio_sensores.hpp"

namespace plataforma::servicio_sensores {

namespace ss = sensores_sistema;
using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

namespace {

std::string compacto(const Json& j) { return nucleo::json::escribir(j); }

Json fallo_json(const char* error) { return Json{{"ok", false}, {"error", error}}; }

// The owner of a process, from its /proc folder; nothing when it is gone.
std::optional<std::uint32_t> dueno(const fs::path& raiz, std::uint32_t pid) {
    struct stat s {};
    const fs::path p = raiz / "proc" / std::to_string(pid);
    if (::stat(p.c_str(), &s) != 0) return std::nullopt;
    return s.st_uid;
}

// Whether `uid` is the user of the session in front of a seat, as logind records it for every
// seat under /run/systemd/seats ("ACTIVE_UID="). Nothing when logind keeps no seats there: the
// service cannot tell, and the caller decides.
std::optional<bool> en_sesion_activa(const fs::path& raiz, std::uint32_t uid) {
    std::error_code e;
    fs::directory_iterator it(raiz / "run/systemd/seats", e);
    if (e) return std::nullopt;
    for (const auto& asiento : it) {
        std::ifstream f(asiento.path());
        std::string linea;
        while (std::getline(f, linea))
            if (linea == "ACTIVE_UID=" + std::to_string(uid)) return true;
    }
    return false;
}

// ---- network: bytes received per process --------------------------------------------------

// A TCP socket as the kernel's socket diagnostics tell it: its cookie (fixed for the socket's life,
// also given when it closes) and what it has received.
struct SocketTcp {
    std::uint64_t cookie = 0;
    std::uint64_t recibido = 0;
};

std::uint64_t cookie_de(const inet_diag_sockid& id) {
    return std::uint64_t{id.idiag_cookie[0]} | (std::uint64_t{id.idiag_cookie[1]} << 32);
}

// The received count of a diagnostics message's tcp_info; nothing when it carries none.
std::optional<std::uint64_t> recibido_de(const nlmsghdr* h) {
    if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return std::nullopt;
    const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
    int largo = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof(*m)));
    for (auto* a = reinterpret_cast<const rtattr*>(m + 1); RTA_OK(a, largo); a = RTA_NEXT(a, largo)) {
        if (a->rta_type != INET_DIAG_INFO) continue;
        if (RTA_PAYLOAD(a) < offsetof(tcp_info, tcpi_bytes_received) + sizeof(tcp_info::tcpi_bytes_received)) continue;
        tcp_info info{};
        std::memcpy(&info, RTA_DATA(a), std::min<std::size_t>(RTA_PAYLOAD(a), sizeof info));
        return info.tcpi_bytes_received;
    }
    return std::nullopt;
}

// Every open TCP socket, by socket inode, from the kernel's socket diagnostics.
std::map<std::uint64_t, SocketTcp> recibido_por_socket() {
    std::map<std::uint64_t, SocketTcp> r;
    for (int familia : {AF_INET, AF_INET6}) {
        nucleo::Descriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
        if (!fd.valido()) return r;
        timeval t{2, 0};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        struct {
            nlmsghdr h;
            inet_diag_req_v2 q;
        } pide{};
        pide.h.nlmsg_len = sizeof pide;
        pide.h.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        pide.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        pide.q.sdiag_family = static_cast<std::uint8_t>(familia);
        pide.q.sdiag_protocol = IPPROTO_TCP;
        pide.q.idiag_states = ~0u;
        pide.q.idiag_ext = 1 << (INET_DIAG_INFO - 1);
        if (::send(fd.get(), &pide, sizeof pide, 0) < 0) return r;
        alignas(nlmsghdr) char buf[32768];
        bool fin = false;
        while (!fin) {
            ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
            if (n <= 0) break;
            for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, static_cast<unsigned>(n)); h = NLMSG_NEXT(h, n)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    fin = true;
                    break;
                }
                auto recibido = recibido_de(h);
                if (!recibido) continue;
                const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
                r[m->idiag_inode] = SocketTcp{cookie_de(m->id), *recibido};
            }
        }
    }
    return r;
}

std::set<std::uint64_t> sockets_de(const fs::path& raiz, std::uint32_t pid) {
    std::set<std::uint64_t> r;
    std::error_code e;
    for (const auto& d : fs::directory_iterator(raiz / "proc" / std::to_string(pid) / "fd", e)) {
        char destino[64];
        ssize_t n = ::readlink(d.path().c_str(), destino, sizeof destino - 1);
        if (n <= 0) continue;
        std::string_view t(destino, static_cast<std::size_t>(n));
        if (!t.starts_with("socket:[") || !t.ends_with("]")) continue;
        std::uint64_t inodo = 0;
        t = t.substr(8, t.size() - 9);
        if (std::from_chars(t.data(), t.data() + t.size(), inodo).ec == std::errc()) r.insert(inodo);
    }
    return r;
}

// The kernel tells every TCP socket's end, with its final counts, to anyone who listens (no
// privilege needed): a socket's last bytes and a connection that opened and closed between two
// requests are not lost. Nothing when the kernel does not offer it.
nucleo::Descriptor escuchar_cierres() {
    nucleo::Descriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG));
    if (!fd.valido()) return fd;
    // Room for the ends of many connections between two requests.
    int espacio = 4 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &espacio, sizeof espacio);
    sockaddr_nl a{};
    a.nl_family = AF_NETLINK;
    a.nl_groups = (1u << (SKNLGRP_INET_TCP_DESTROY - 1)) | (1u << (SKNLGRP_INET6_TCP_DESTROY - 1));
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return nucleo::Descriptor();
    return fd;
}

// Every byte a process has read through system calls (its sockets' included); nothing when it
// cannot be read.
std::optional<std::uint64_t> lecturas_de(const fs::path& raiz, std::uint32_t pid) {
    std::ifstream f(raiz / "proc" / std::to_string(pid) / "io");
    std::string linea;
    while (std::getline(f, linea))
        if (linea.starts_with("rchar:")) {
            std::uint64_t n = 0;
            auto t = std::string_view(linea).substr(6);
            t.remove_prefix(std::min(t.find_first_not_of(' '), t.size()));
            if (std::from_chars(t.data(), t.data() + t.size(), n).ec == std::errc()) return n;
        }
    return std::nullopt;
}

// What each process has received, its closed sockets' counts kept: a download that opens a new
// connection per file must not lose the bytes of the ones it closed.
//
// A socket seen open belongs to its process until it closes, and its final count comes with its
// end. A socket that opened and closed between two requests was never seen with an owner: its
// bytes go to an asked process whose reads since the last request exceed what its known sockets
// explain, no more than that excess (a process cannot have received more than it read).
class ContadorRed {
public:
    Json responder(const fs::path& raiz, const std::vector<std::uint32_t>& pids, std::uint32_t uid) {
        std::lock_guard g(m_);
        if (!cierres_intentado_) {
            cierres_ = escuchar_cierres();
            cierres_intentado_ = true;
        }
        // Closed-socket bytes nobody claimed stay one request, for an end heard before the reads
        // that explain it; older ones belonged to processes nobody asked about.
        sin_dueno_anterior_ = sin_dueno_;
        sin_dueno_ = 0;
        leer_cierres();
        const auto todos = recibido_por_socket();
        Json recibido = Json::array();
        std::set<std::uint32_t> pedidos;
        for (auto pid : pids) {
            auto d = dueno(raiz, pid);
            // Only the caller's own processes (root may ask for any).
            if (!d || (uid != 0 && *d != uid)) {
                recibido.push_back(nullptr);
                continue;
            }
            pedidos.insert(pid);
            Proceso& p = procesos_[pid];
            for (auto inodo : sockets_de(raiz, pid))
                if (auto it = todos.find(inodo); it != todos.end()) {
                    auto& b = p.vistos[it->second.cookie];
                    b = std::max(b, it->second.recibido);
                    duenos_[it->second.cookie] = pid;
                }
            // What its known sockets received since the last request, against what it read.
            const std::uint64_t sockets = p.sockets();
            const std::uint64_t explicado = sockets - std::min(sockets, p.sockets_anterior);
            p.sockets_anterior = sockets;
            std::uint64_t nuevo = 0;
            if (auto leido = lecturas_de(raiz, pid)) {
                if (p.leido && *leido >= *p.leido) nuevo = (*leido - *p.leido) - std::min(explicado, *leido - *p.leido);
                p.leido = *leido;
            }
            // Reads left over from the last request may match an end heard only now.
            std::uint64_t credito = p.credito + nuevo;
            for (std::uint64_t* bolsa : {&sin_dueno_anterior_, &sin_dueno_}) {
                const std::uint64_t tomado = std::min(*bolsa, credito);
                *bolsa -= tomado;
                credito -= tomado;
                p.extra += tomado;
            }
            p.credito = std::min(credito, nuevo);
            recibido.push_back(sockets + p.extra);
        }
        // Processes no longer asked about are forgotten, so the tables stay small.
        for (auto it = procesos_.begin(); it != procesos_.end();)
            it = pedidos.count(it->first) ? std::next(it) : procesos_.erase(it);
        for (auto it = duenos_.begin(); it != duenos_.end();)
            it = procesos_.count(it->second) ? std::next(it) : duenos_.erase(it);
        return Json{{"ok", true}, {"error", nullptr}, {"recibido", std::move(recibido)}};
    }

private:
    struct Proceso {
        std::map<std::uint64_t, std::uint64_t> vistos;  // socket cookie → bytes received
        std::optional<std::uint64_t> leido;             // its read count at the last request
        std::uint64_t sockets_anterior = 0;  // what its known sockets had received then
        std::uint64_t credito = 0;           // reads of the last request no socket explained yet
        std::uint64_t extra = 0;             // bytes of sockets it was never seen with
        std::uint64_t sockets() const {
            std::uint64_t s = 0;
            for (const auto& [c, b] : vistos) s += b;
            return s;
        }
    };

    void leer_cierres() {
        if (!cierres_.valido()) return;
        alignas(nlmsghdr) char buf[32768];
        for (;;) {
            ssize_t n = ::recv(cierres_.get(), buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            // ENOBUFS: some ends were dropped; the rest still count.
            if (n < 0 && errno == ENOBUFS) continue;
            if (n <= 0) return;
            for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, static_cast<unsigned>(n)); h = NLMSG_NEXT(h, n)) {
                auto recibido = recibido_de(h);
                if (!recibido) continue;
                const auto cookie = cookie_de(static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->id);
                auto d = duenos_.find(cookie);
                if (d == duenos_.end()) {
                    sin_dueno_ += *recibido;
                    continue;
                }
                auto& b = procesos_[d->second].vistos[cookie];
                b = std::max(b, *recibido);
                duenos_.erase(d);
            }
        }
    }

    std::mutex m_;
    nucleo::Descriptor cierres_;
    bool cierres_intentado_ = false;
    std::map<std::uint32_t, Proceso> procesos_;
    std::map<std::uint64_t, std::uint32_t> duenos_;  // cookie of an open socket seen → its process
    std::uint64_t sin_dueno_ = 0, sin_dueno_anterior_ = 0;
};

// ---- writes of given processes ------------------------------------------------------------

constexpr std::size_t kMaximoEscritos = 50000;

bool fs_real(std::string_view tipo) {
    for (std::string_view t : {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs",
                               "securityfs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs",
                               "binfmt_misc", "nsfs", "efivarfs", "selinuxfs", "rpc_pipefs"})
        if (tipo == t) return false;
    return true;
}

// Marks every filesystem once. A whole-filesystem mark sees writes made through any mount of it,
// also those of other mount namespaces: the service's unit gives it a namespace of its own, where
// the game's mounts are not the service's. Kernels before whole-filesystem marks get per-mount
// marks, which see only this namespace's writes.
int marcar(int fd) {
    std::ifstream montajes("/proc/self/mounts");
    std::string disp, punto, tipo, resto;
    std::set<dev_t> vistos;
    int marcados = 0;
    bool por_montaje = false;
    while (montajes >> disp >> punto >> tipo && std::getline(montajes, resto)) {
        if (!fs_real(tipo)) continue;
        struct stat st {};
        if (::stat(punto.c_str(), &st) != 0) continue;
        if (!por_montaje) {
            if (!vistos.insert(st.st_dev).second) continue;
            if (::fanotify_mark(fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, FAN_CLOSE_WRITE, AT_FDCWD, punto.c_str()) == 0) {
                ++marcados;
                continue;
            }
            if (errno != EINVAL) continue;
            por_montaje = true;
        }
        if (::fanotify_mark(fd, FAN_MARK_ADD | FAN_MARK_MOUNT, FAN_CLOSE_WRITE, AT_FDCWD, punto.c_str()) == 0) ++marcados;
    }
    return marcados;
}

// Each user's recording is that user's alone: another user can neither end it nor read it, and
// starting one's own leaves the others running.
class Escrituras {
public:
    static constexpr std::size_t kMaximoFases = 4;

    explicit Escrituras(fs::path raiz) : raiz_(std::move(raiz)) {}
    ~Escrituras() {
        std::lock_guard g(m_);
        fases_.clear();
    }

    Json empezar(const std::vector<std::uint32_t>& pids, std::uint32_t uid) {
        std::lock_guard g(m_);
        fases_.erase(uid);
        if (fases_.size() >= kMaximoFases) return fallo_json("ocupado");
        std::set<std::uint32_t> suyos;
        for (auto p : pids)
            if (auto d = dueno(raiz_, p); d && (uid == 0 || *d == uid)) suyos.insert(p);
        nucleo::Descriptor fd(::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE));
        if (!fd.valido()) return fallo_json(fmt::format("fanotify: {}", std::strerror(errno)).c_str());
        if (marcar(fd.get()) == 0) return fallo_json(fmt::format("fanotify: {}", std::strerror(errno)).c_str());
        auto& f = fases_[uid];
        f.estado = std::make_shared<Fase>();
        f.estado->procesos = std::move(suyos);
        f.hilo = std::jthread([fd = std::move(fd), e = f.estado](std::stop_token s) mutable { leer(s, fd.get(), *e); });
        return Json{{"ok", true}, {"error", nullptr}, {"carpetas", Json::array()}, {"archivos", Json::array()},
                    {"claves", Json::array()}};
    }

    Json terminar(std::uint32_t uid) {
        std::unique_lock g(m_);
        Json r{{"ok", true}, {"error", nullptr}, {"carpetas", Json::array()}, {"archivos", Json::array()},
               {"claves", Json::array()}};
        auto it = fases_.find(uid);
        if (it == fases_.end()) return r;
        Grabacion f = std::move(it->second);
        fases_.erase(it);
        g.unlock();
        f.parar();
        std::lock_guard ge(f.estado->m);
        std::set<std::string> carpetas;
        for (const auto& a : f.estado->archivos) carpetas.insert(fs::path(a).parent_path().string());
        r["carpetas"] = Json(std::vector<std::string>(carpetas.begin(), carpetas.end()));
        r["archivos"] = Json(std::vector<std::string>(f.estado->archivos.begin(), f.estado->archivos.end()));
        return r;
    }

private:
    struct Fase {
        std::mutex m;
        std::set<std::uint32_t> procesos;
        std::set<std::string> archivos;
    };

    struct Grabacion {
        std::shared_ptr<Fase> estado;
        std::jthread hilo;
        Grabacion() = default;
        Grabacion(Grabacion&&) = default;
        Grabacion& operator=(Grabacion&&) = default;
        ~Grabacion() { parar(); }
        void parar() {
            if (hilo.joinable()) {
                hilo.request_stop();
                hilo.join();
            }
        }
    };

    static void leer(std::stop_token s, int fd, Fase& f) {
        alignas(fanotify_event_metadata) char buf[8192];
        // After the stop, what is already queued is still read: those writes happened in the phase.
        for (bool ultima = false; !ultima;) {
            ultima = s.stop_requested();
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, ultima ? 0 : 200) <= 0) continue;
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) continue;
            ultima = false;
            for (auto* m = reinterpret_cast<fanotify_event_metadata*>(buf); FAN_EVENT_OK(m, n); m = FAN_EVENT_NEXT(m, n)) {
                if (m->fd < 0) continue;
                nucleo::Descriptor evento(m->fd);
                std::lock_guard g(f.m);
                if (!f.procesos.count(static_cast<std::uint32_t>(m->pid)) || f.archivos.size() >= kMaximoEscritos) continue;
                char ruta[4096];
                const std::string enlace = "/proc/self/fd/" + std::to_string(m->fd);
                ssize_t l = ::readlink(enlace.c_str(), ruta, sizeof ruta - 1);
                if (l > 0) f.archivos.emplace(ruta, static_cast<std::size_t>(l));
            }
        }
    }

    fs::path raiz_;
    std::mutex m_;
    std::map<std::uint32_t, Grabacion> fases_;
};

// ---- fans ---------------------------------------------------------------------------------

// A fan hold belongs to the user who set it: only that user (or root) renews, changes or ends it,
// and only the user at the machine may set or renew one. Where logind cannot be asked, nobody
// but root drives the fans: a wrong duty is worse than no test.
class Ventiladores {
public:
    Ventiladores(fs::path raiz, std::chrono::milliseconds caducidad) : raiz_(std::move(raiz)), caducidad_(caducidad) {}
    ~Ventiladores() { volver_sin_cerrojo(); }

    Json poner(std::uint8_t porcentaje, std::uint32_t uid) {
        std::lock_guard g(m_);
        if (uid != 0 && !en_sesion_activa(raiz_, uid).value_or(false)) return fallo_json("sesion");
        if (!guardados_.empty() && uid != 0 && dueno_ != uid) return fallo_json("usuario");
        auto l = ss::leer(raiz_);
        const ss::Chip* placa = nullptr;
        for (const auto& c : l.chips)
            if (ss::es_chip_placa(c)) {
                placa = &c;
                break;
            }
        if (!placa) return fallo_json("sin chip");
        if (placa->canales.empty() || std::none_of(placa->canales.begin(), placa->canales.end(), [](const ss::Canal& c) { return c.escribible; }))
            return fallo_json("no compatible");
        if (std::none_of(placa->ventiladores.begin(), placa->ventiladores.end(), [](const ss::Valor& v) { return v.valor > 0; }))
            return fallo_json("sin ventiladores");
        const int valor = static_cast<int>(std::lround(porcentaje * 255.0 / 100.0));
        Json canales = Json::array();
        for (const auto& c : placa->canales) {
            if (!c.escribible) continue;
            // The values before the first hold are what "volver" and the expiry put back.
            if (!guardados_.count(c.pwm.string())) {
                auto modo = leer_linea(c.modo);
                auto pwm = leer_linea(c.pwm);
                if (!modo || !pwm) continue;
                guardados_[c.pwm.string()] = {c.modo, *modo, *pwm};
            }
            if (!escribir_linea(c.modo, "1") || !escribir_linea(c.pwm, std::to_string(valor))) continue;
            canales.push_back(c.nombre);
        }
        if (canales.empty()) {
            volver_sin_cerrojo();
            return fallo_json("no compatible");
        }
        porcentaje_ = porcentaje;
        dueno_ = uid;
        canales_ = canales;
        hasta_ = Reloj::now() + caducidad_;
        return Json{{"ok", true}, {"error", nullptr}, {"porcentaje", porcentaje}, {"canales", std::move(canales)}};
    }

    Json seguir(std::uint32_t uid) {
        std::lock_guard g(m_);
        if (guardados_.empty()) return fallo_json("sin control");
        if (uid != 0 && dueno_ != uid) return fallo_json("usuario");
        if (uid != 0 && !en_sesion_activa(raiz_, uid).value_or(false)) return fallo_json("sesion");
        hasta_ = Reloj::now() + caducidad_;
        return Json{{"ok", true}, {"error", nullptr}, {"porcentaje", porcentaje_}, {"canales", canales_}};
    }

    Json volver(std::uint32_t uid) {
        std::lock_guard g(m_);
        if (!guardados_.empty() && uid != 0 && dueno_ != uid) return fallo_json("usuario");
        volver_sin_cerrojo();
        return Json{{"ok", true}, {"error", nullptr}, {"porcentaje", nullptr}, {"canales", Json::array()}};
    }

    // A hold nobody renewed ends by itself: a test that died must not leave the fans fixed.
    void caducar() {
        std::lock_guard g(m_);
        if (!guardados_.empty() && Reloj::now() >= hasta_) volver_sin_cerrojo();
    }

    // When the current hold runs out; nothing while no hold is set.
    std::optional<Reloj::time_point> hasta() {
        std::lock_guard g(m_);
        if (guardados_.empty()) return std::nullopt;
        return hasta_;
    }

private:
    struct Guardado {
        fs::path modo;
        std::string valor_modo;
        std::string valor_pwm;
    };

    static std::optional<std::string> leer_linea(const fs::path& p) {
        std::ifstream f(p);
        std::string t;
        if (!f || !std::getline(f, t)) return std::nullopt;
        return t;
    }
    static bool escribir_linea(const fs::path& p, const std::string& t) {
        std::ofstream f(p, std::ios::trunc);
        f << t << '\n';
        f.flush();
        return static_cast<bool>(f);
    }

    void volver_sin_cerrojo() {
        for (const auto& [pwm, g] : guardados_) {
            escribir_linea(pwm, g.valor_pwm);
            escribir_linea(g.modo, g.valor_modo);
        }
        guardados_.clear();
        canales_ = Json::array();
    }

    std::mutex m_;
    fs::path raiz_;
    std::chrono::milliseconds caducidad_;
    std::map<std::string, Guardado> guardados_;
    std::uint8_t porcentaje_ = 0;
    std::uint32_t dueno_ = 0;
    Json canales_ = Json::array();
    Reloj::time_point hasta_{};
};

// ---- the server ---------------------------------------------------------------------------

// A request must arrive whole within this time from the connection; a reply is sent within the
// other or dropped.
constexpr auto kPlazoPeticion = 2s;
constexpr auto kPlazoRespuesta = 5s;
// Connections taken at once, and each user's share of them: being read, waiting for a worker and
// being served alike, so that one user renewing connections that never finish leaves room for
// at least three others.
constexpr std::size_t kLeyendoALaVez = 64;
constexpr int kLeyendoPorUsuario = 16;
// Callers the system holds before the service takes them: every one is taken (or turned away)
// at each wake, so a user's burst of connections cannot fill the queue ahead of anyone else.
constexpr int kEnEspera = 256;

class Servidor {
public:
    explicit Servidor(const Opciones& o) : o_(o), lector_(o.raiz), escrituras_(o.raiz), ventiladores_(o.raiz, o.caducidad_ventiladores) {}

    std::optional<std::string> atender(std::string_view texto, std::uint32_t uid) {
        Peticion p = interpretar(texto);
        switch (p.verbo) {
        case Verbo::desconocido: return std::nullopt;
        case Verbo::leer: return compacto(leer());
        case Verbo::red: return compacto(red_.responder(o_.raiz, p.procesos, uid));
        case Verbo::escrituras_empezar: return compacto(escrituras_.empezar(p.procesos, uid));
        case Verbo::escrituras_terminar: return compacto(escrituras_.terminar(uid));
        case Verbo::escrituras_otra: {
            Json r = fallo_json("orden");
            for (const char* k : {"carpetas", "archivos", "claves"}) r[k] = Json::array();
            return compacto(r);
        }
        case Verbo::ventiladores_poner: return compacto(ventiladores_.poner(p.porcentaje, uid));
        case Verbo::ventiladores_seguir: return compacto(ventiladores_.seguir(uid));
        case Verbo::ventiladores_volver: return compacto(ventiladores_.volver(uid));
        }
        return std::nullopt;
    }

    void caducar() { ventiladores_.caducar(); }
    std::optional<Reloj::time_point> caducidad() { return ventiladores_.hasta(); }

private:
    Json leer() {
        std::lock_guard g(m_lectura_);
        auto l = lector_.leer();
        std::optional<float> vatios;
        if (l.rapl) {
            Muestra ahora{l.rapl->energia_uj, l.rapl->rango_uj, Reloj::now()};
            // Power is energy over time: a first reading (or a stale one) takes a second sample.
            if (!muestra_ || ahora.cuando - muestra_->cuando > 10s) {
                std::this_thread::sleep_for(100ms);
                auto otra = lector_.leer();
                muestra_ = ahora;
                if (otra.rapl) ahora = Muestra{otra.rapl->energia_uj, otra.rapl->rango_uj, Reloj::now()};
            }
            vatios = vatios_entre(*muestra_, ahora);
            muestra_ = ahora;
        }
        return datos(l, vatios);
    }

    Opciones o_;
    std::mutex m_lectura_;
    ss::Lector lector_;  // under m_lectura_
    std::optional<Muestra> muestra_;
    ContadorRed red_;
    Escrituras escrituras_;
    Ventiladores ventiladores_;
};

// A request being read: the main loop reads every caller at once without blocking, so a caller
// that trickles its bytes holds neither a worker nor anyone else's reading.
struct Leyendo {
    nucleo::Descriptor fd;
    std::uint32_t uid = 0;
    Reloj::time_point hasta;
    std::string peticion;
};

// A request read whole, for a worker.
struct Lista {
    nucleo::Descriptor fd;
    std::uint32_t uid = 0;
    std::string peticion;
};

// Whether the request has ended: true when the caller ended its writing (or went), false when
// more may come. Over the request's size the caller is dropped.
enum class Lectura { sigue, completa, cerrar };
Lectura leer_parte(Leyendo& l) {
    char buf[kMaximoPeticion + 1];
    for (;;) {
        ssize_t n = ::read(l.fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Lectura::sigue : Lectura::cerrar;
        if (n == 0) return Lectura::completa;
        l.peticion.append(buf, static_cast<std::size_t>(n));
        if (l.peticion.size() > kMaximoPeticion) return Lectura::cerrar;
    }
}

// Sends the whole reply by `hasta`; a caller that does not read it loses it.
void enviar_con_plazo(int fd, std::string_view datos, Reloj::time_point hasta) {
    while (!datos.empty()) {
        ssize_t n = ::send(fd, datos.data(), datos.size(), MSG_NOSIGNAL);
        if (n > 0) {
            datos.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
        const auto falta = std::chrono::ceil<std::chrono::milliseconds>(hasta - Reloj::now()).count();
        if (falta <= 0) return;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(falta, INT_MAX))) < 0 && errno != EINTR) return;
    }
}

}  // namespace

int servir(const Opciones& o, std::stop_token parada) {
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    const std::string ruta = o.socket.string();
    if (ruta.empty() || ruta.size() >= sizeof dir.sun_path) return 1;
    std::memcpy(dir.sun_path, ruta.data(), ruta.size());
    // Non-blocking: a caller that gave up between the wake and the accept must not hold the loop.
    nucleo::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valido()) return 1;
    // A socket left by an earlier run of the service is ours to replace; any other file is not.
    auto libre = [](const std::string& r) {
        struct stat st {};
        if (::lstat(r.c_str(), &st) != 0) return true;
        return S_ISSOCK(st.st_mode) && ::unlink(r.c_str()) == 0;
    };
    // Bound under a passing name and moved into place once it listens, so a caller never finds a
    // socket it cannot connect to yet.
    const std::string provisional = ruta + ".nuevo";
    const bool por_provisional = provisional.size() < sizeof dir.sun_path;
    if (por_provisional) {
        struct stat st {};
        if (::lstat(ruta.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) return 1;
        if (!libre(provisional)) return 1;
        std::memcpy(dir.sun_path, provisional.data(), provisional.size());
    } else if (!libre(ruta)) {
        return 1;
    }
    const std::string& atada = por_provisional ? provisional : ruta;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) return 1;
    // Any signed-in user may ask; who asks is checked per request.
    ::chmod(atada.c_str(), 0666);
    if (::listen(fd.get(), kEnEspera) != 0 || (por_provisional && ::rename(atada.c_str(), ruta.c_str()) != 0)) {
        ::unlink(atada.c_str());
        return 1;
    }

    // The service idles most of its life: nothing in it wakes until a caller, a stop, an idle end
    // or a fan hold's expiry is due. The stop and each finished request reach the main loop
    // through this counter.
    nucleo::Descriptor aviso(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!aviso.valido()) {
        ::unlink(ruta.c_str());
        return 1;
    }
    const auto avisar = [&aviso] {
        const std::uint64_t uno = 1;
        [[maybe_unused]] auto n = ::write(aviso.get(), &uno, sizeof uno);
    };
    std::stop_callback al_parar(parada, avisar);

    Servidor s(o);
    std::mutex m;
    std::condition_variable hay_trabajo;
    std::deque<Lista> cola;
    // Connections taken and not yet answered: being read, waiting for a worker or being served;
    // all of them and each user's.
    std::size_t ocupadas = 0;
    std::map<std::uint32_t, int> por_usuario;
    // Under `m`.
    auto liberar = [&](std::uint32_t uid) {
        --ocupadas;
        if (--por_usuario[uid] == 0) por_usuario.erase(uid);
    };
    bool fin = false;
    Reloj::time_point ultima = Reloj::now();
    std::vector<std::jthread> trabajadores;
    for (int i = 0; i < kConexionesALaVez; ++i)
        trabajadores.emplace_back([&] {
            for (;;) {
                Lista c;
                {
                    std::unique_lock l(m);
                    hay_trabajo.wait(l, [&] { return fin || !cola.empty(); });
                    if (fin) return;
                    c = std::move(cola.front());
                    cola.pop_front();
                }
                const auto hasta_antes = s.caducidad();
                auto r = s.atender(c.peticion, c.uid);
                if (r) enviar_con_plazo(c.fd.get(), *r, Reloj::now() + kPlazoRespuesta);
                c.fd.cerrar();
                bool volver_a_aceptar = false;
                {
                    std::lock_guard l(m);
                    ultima = Reloj::now();
                    volver_a_aceptar = ocupadas == kLeyendoALaVez;
                    liberar(c.uid);
                }
                // The main loop is woken only when its wait must change: it left the listening
                // socket out while every place was taken, or a request moved a fan hold's end. A
                // later idle end needs no wake: the loop finds the newer `ultima` when it wakes.
                // Waking it after every reading would add a wake-up to each of the HUD's readings.
                if (volver_a_aceptar || s.caducidad() != hasta_antes) avisar();
            }
        });

    // Callers whose request is still arriving, each with its deadline.
    std::vector<Leyendo> leyendo;
    // Drops the caller from the reading; `atendida` when a worker now has it.
    auto soltar = [&](std::size_t i, bool atendida) {
        if (!atendida) {
            std::lock_guard l(m);
            liberar(leyendo[i].uid);
        }
        leyendo.erase(leyendo.begin() + static_cast<std::ptrdiff_t>(i));
    };
    while (!parada.stop_requested()) {
        s.caducar();
        auto ahora = Reloj::now();
        for (std::size_t i = leyendo.size(); i-- > 0;)
            if (ahora >= leyendo[i].hasta) soltar(i, false);
        Reloj::time_point limite;
        bool aceptar = false;
        {
            std::lock_guard l(m);
            if (leyendo.empty() && ahora - ultima > o.inactivo) break;
            limite = ultima + o.inactivo + 1ms;
            aceptar = ocupadas < kLeyendoALaVez;
        }
        if (auto h = s.caducidad()) limite = std::min(limite, *h);
        for (const auto& l : leyendo) limite = std::min(limite, l.hasta);
        const auto falta = std::chrono::ceil<std::chrono::milliseconds>(limite - ahora).count();
        const int espera = static_cast<int>(std::clamp<std::int64_t>(falta, 0, INT_MAX));
        // With every place taken the listening socket is left out: callers wait in its backlog
        // rather than piling up here.
        std::vector<pollfd> p;
        p.push_back({aviso.get(), POLLIN, 0});
        p.push_back({aceptar ? fd.get() : -1, POLLIN, 0});
        for (const auto& l : leyendo) p.push_back({l.fd.get(), POLLIN, 0});
        if (::poll(p.data(), static_cast<nfds_t>(p.size()), espera) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[0].revents & POLLIN) {
            std::uint64_t cuenta = 0;
            [[maybe_unused]] auto n = ::read(aviso.get(), &cuenta, sizeof cuenta);
        }
        // From the last, so each index still names its caller while earlier ones are dropped.
        for (std::size_t i = leyendo.size(); i-- > 0;) {
            if (!p[i + 2].revents) continue;
            const Lectura r = leer_parte(leyendo[i]);
            if (r == Lectura::sigue) continue;
            if (r == Lectura::completa) {
                std::lock_guard l(m);
                cola.push_back(Lista{std::move(leyendo[i].fd), leyendo[i].uid, std::move(leyendo[i].peticion)});
                ultima = Reloj::now();
                hay_trabajo.notify_one();
            }
            soltar(i, r == Lectura::completa);
        }
        // Everyone waiting is taken now, or turned away at once when their user has their share.
        for (bool otra = (p[1].revents & POLLIN) != 0; otra;) {
            nucleo::Descriptor c(::accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!c.valido()) break;
            ucred quien{};
            socklen_t largo = sizeof quien;
            if (::getsockopt(c.get(), SOL_SOCKET, SO_PEERCRED, &quien, &largo) != 0) continue;
            {
                std::lock_guard l(m);
                // One user's connections are bounded, so one user cannot take every place.
                auto& n = por_usuario[quien.uid];
                if (n >= kLeyendoPorUsuario) continue;
                ++n;
                ultima = Reloj::now();
                otra = ++ocupadas < kLeyendoALaVez;
            }
            leyendo.push_back(Leyendo{std::move(c), quien.uid, Reloj::now() + kPlazoPeticion, {}});
        }
    }
    {
        std::lock_guard l(m);
        fin = true;
    }
    hay_trabajo.notify_all();
    trabajadores.clear();
    ::unlink(ruta.c_str());
    return 0;
}

}  // namespace plataforma::servicio_sensores
