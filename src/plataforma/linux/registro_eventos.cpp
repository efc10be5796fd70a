/*
 * Answers event-log queries, written as XPath strings, from the Linux kernel's own messages. A
 * query is parsed by interpretar, a Fuente walks the messages and hands them to a visitor,
 * clasificar turns text into a Clase, and coincide decides whether that class satisfies the query.
 * Matches are then either counted or rendered as small XML events. Sources are opened on the first
 * query that needs one and kept for the life of their RegistroKernel. The process-wide instance
 * sits behind a mutex and is created on first use unless another was installed before.
 */
#include "plataforma/registro_eventos.hpp"

#include <fcntl.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>

#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/registro_kernel.hpp"

namespace plataforma {

namespace registro_kernel {

namespace {

bool tiene(std::string_view texto, std::string_view trozo) { return texto.find(trozo) != std::string_view::npos; }

// The whole of `t` must be the number: from_chars stops at the first character it cannot use, so
// "19x" parses 19 but is refused because p is not at the end. Values too large for T and a minus
// sign on an unsigned T also give nullopt.
template <class T>
std::optional<T> numero(std::string_view t) {
    T v{};
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || p != t.data() + t.size() || t.empty()) return std::nullopt;
    return v;
}

// Digits at the start of `t`.
std::string_view cifras(std::string_view t) {
    std::size_t n = 0;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
    return t.substr(0, n);
}

// Every class but reinicio_gpu maps to kProveedorWhea, even ninguna, so callers must rule out
// ninguna first, as coincide does.
std::string proveedor_de(Clase c) {
    return std::string(c == Clase::reinicio_gpu ? kProveedorPantalla : kProveedorWhea);
}

// The time is written in UTC with whole seconds, the fraction being dropped. Only the message is
// escaped, since it is the one part that comes from outside; the rest is built from fixed names,
// numbers and the formatted date.
std::string xml_de(Clase c, std::chrono::system_clock::time_point t, std::string_view mensaje) {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    std::time_t tt = s;
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char fecha[32];
    std::strftime(fecha, sizeof fecha, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return "<Event><System><Provider Name='" + proveedor_de(c) + "'/><EventID>" + std::to_string(evento_de(c)) +
           "</EventID><TimeCreated SystemTime='" + fecha + "'/><Channel>System</Channel></System><EventData><Data>" +
           nucleo::texto::escapar_xml(mensaje) + "</Data></EventData></Event>";
}

// A kernel message and its wall-clock time; the reader stops early when the visitor says so.
using Visitante = std::function<bool(std::chrono::system_clock::time_point, std::string_view)>;

// Where the kernel's lines come from. `desde` lets a source skip what is older.
class Fuente {
public:
    virtual ~Fuente() = default;
    // False when the messages cannot be read at all.
    virtual bool recorrer(std::chrono::system_clock::time_point desde, const Visitante& v) = 0;
};

// Rebuilds a wall-clock time from an offset in microseconds. The kmsg sources pass the boot time
// as base; the journal passes the epoch, because its stamps are already absolute.
std::chrono::system_clock::time_point mas_usec(std::chrono::system_clock::time_point base, std::uint64_t usec) {
    return base + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(usec));
}

// Replays a saved file with one kmsg record per line. The file carries only offsets since boot, so
// the caller supplies the boot time. `desde` is ignored here and lines that leer_kmsg refuses are
// skipped.
class ArchivoKmsg : public Fuente {
public:
    ArchivoKmsg(std::filesystem::path a, std::chrono::system_clock::time_point arranque)
        : archivo_(std::move(a)), arranque_(arranque) {}
    bool recorrer(std::chrono::system_clock::time_point, const Visitante& v) override {
        std::ifstream f(archivo_, std::ios::binary);
        if (!f) return false;
        std::string linea;
        while (std::getline(f, linea)) {
            auto l = leer_kmsg(linea);
            if (l && !v(mas_usec(arranque_, l->usec), l->mensaje)) break;
        }
        // Reaching the end sets eof and fail but not bad, so a file read through to its end, or
        // left early by the visitor, counts as success.
        return !f.bad();
    }

private:
    std::filesystem::path archivo_;
    std::chrono::system_clock::time_point arranque_;
};

// /dev/kmsg hands out one record per read, oldest first, and EAGAIN at the end (opened
// non-blocking, so a query never waits for new messages).
class DispositivoKmsg : public Fuente {
public:
    bool recorrer(std::chrono::system_clock::time_point, const Visitante& v) override {
        // A new descriptor per query starts again at the oldest record in the ring, so queries
        // share no read position and need no lock.
        int fd = ::open("/dev/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        timespec mono{};
        clock_gettime(CLOCK_MONOTONIC, &mono);
        // Records are stamped relative to boot, so the boot time is derived as now minus uptime.
        // At 12:00:00 with 3600 s of uptime it is 11:00:00, and a record at 60000000 usec lands at
        // 11:01:00.
        auto arranque = nucleo::reloj::ahora() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                     std::chrono::seconds(mono.tv_sec) + std::chrono::nanoseconds(mono.tv_nsec));
        bool ok = true;
        char buf[8192];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                auto l = leer_kmsg(std::string_view(buf, static_cast<std::size_t>(n)));
                if (l && !v(mas_usec(arranque, l->usec), l->mensaje)) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The ring overwrote records we had not read yet: go on with the oldest left.
            if (n < 0 && errno == EPIPE) continue;
            if (n < 0 && errno != EAGAIN) ok = false;  // EPERM when kernel messages are restricted
            break;
        }
        ::close(fd);
        return ok;
    }
};

// Takes ownership of the handle and closes it on destruction. The handle is reused by later
// queries, so each traversal has to set its own filter and position.
class Journal : public Fuente {
public:
    explicit Journal(sd_journal* j) : j_(j) {}
    ~Journal() override { sd_journal_close(j_); }
    bool recorrer(std::chrono::system_clock::time_point desde, const Visitante& v) override {
        std::lock_guard g(m_);  // one sd_journal handle is not safe across threads
        // Matches stay on the handle between queries, so the old ones are cleared before the
        // kernel-only match is added.
        sd_journal_flush_matches(j_);
        if (sd_journal_add_match(j_, "_TRANSPORT=kernel", 0) < 0) return false;
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(desde.time_since_epoch()).count();
        // Seeking only sets the position; the first sd_journal_next in the loop is what lands on a
        // record. Starts before the epoch are clamped to 0, because the journal takes an unsigned
        // time.
        if (sd_journal_seek_realtime_usec(j_, us < 0 ? 0 : static_cast<std::uint64_t>(us)) < 0) return false;
        for (;;) {
            int r = sd_journal_next(j_);
            if (r < 0) return false;
            if (r == 0) return true;
            std::uint64_t t = 0;
            if (sd_journal_get_realtime_usec(j_, &t) < 0) continue;
            const void* dato = nullptr;
            std::size_t largo = 0;
            // The data belongs to the journal and is valid only until the handle moves on, so a
            // visitor must copy what it wants to keep. Entries without a time or a message are
            // skipped, not treated as failures.
            if (sd_journal_get_data(j_, "MESSAGE", &dato, &largo) < 0) continue;
            std::string_view campo(static_cast<const char*>(dato), largo);
            campo.remove_prefix(std::min<std::size_t>(campo.size(), 8));  // "MESSAGE="
            if (!v(mas_usec({}, t), campo)) return true;
        }
    }

private:
    // Held for the whole traversal, visitor calls included, so a visitor must not query the same
    // journal: it would deadlock.
    std::mutex m_;
    sd_journal* j_;
};

// A journal that could not be opened: every query fails.
class Ilegible : public Fuente {
public:
    bool recorrer(std::chrono::system_clock::time_point, const Visitante&) override { return false; }
};

// The journal when it holds system files this user may read; else the kernel's ring.
std::shared_ptr<Fuente> fuente_del_sistema() {
    sd_journal* j = nullptr;
    if (sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY | SD_JOURNAL_SYSTEM) >= 0) {
        // Opening can succeed with no journal files present, so files are checked for before the
        // journal is chosen. On the fallback path the handle is closed here, since no Journal has
        // taken it over.
        if (sd_journal_has_runtime_files(j) > 0 || sd_journal_has_persistent_files(j) > 0)
            return std::make_shared<Journal>(j);
        sd_journal_close(j);
    }
    return std::make_shared<DispositivoKmsg>();
}

class RegistroKernel : public RegistroEventos {
public:
    explicit RegistroKernel(std::function<std::shared_ptr<Fuente>()> abrir) : abrir_(std::move(abrir)) {}

    std::vector<std::string> consultar(std::string_view canal, std::string_view consulta,
                                       std::size_t maximo) override {
        std::vector<std::string> r;
        recorrer(canal, consulta, [&](Clase c, std::chrono::system_clock::time_point t, std::string_view m) {
            // Refusing the match after the last one wanted ends the traversal. Records are kept in
            // the order the source yields them, so with a `maximo` of 2 the first two matches are
            // returned and the third stops the reading.
            if (r.size() >= maximo) return false;
            r.push_back(xml_de(c, t, m));
            return true;
        });
        return r;
    }

    // Returns nullopt when the query cannot be parsed or the source cannot be read, which keeps
    // "unknown" apart from a true count of 0.
    std::optional<std::uint64_t> contar(std::string_view canal, std::string_view consulta) override {
        std::uint64_t n = 0;
        if (!recorrer(canal, consulta, [&](Clase, std::chrono::system_clock::time_point, std::string_view) {
                ++n;
                return true;
            }))
            return std::nullopt;
        return n;
    }

private:
    // Only the "System" channel has records here; a query of any other shape cannot be answered.
    template <class F>
    bool recorrer(std::string_view canal, std::string_view consulta, F&& f) {
        // Another channel is a valid question with no records: contar gives 0 and consultar an
        // empty list, whereas an unparsable query fails.
        if (canal != "System") return true;
        auto q = interpretar(consulta);
        if (!q) return false;
        auto fuente = fuente_abierta();
        auto ahora = nucleo::reloj::ahora();
        auto desde = ahora - std::chrono::milliseconds(q->ventana_ms);
        return fuente->recorrer(desde, [&](std::chrono::system_clock::time_point t, std::string_view m) {
            // timediff: how long ago, so a record stamped after now is always within the window.
            if (t < desde) return true;
            auto c = clasificar(m);
            if (!coincide(*q, c)) return true;
            return f(c, t, m);
        });
    }

    // The lock covers only the opening, so queries may then traverse the same source at once. Each
    // source must cope with that: Journal has its own mutex and the others keep their reading
    // state in locals.
    std::shared_ptr<Fuente> fuente_abierta() {
        std::lock_guard g(m_);
        if (!fuente_) fuente_ = abrir_();
        return fuente_;
    }

    std::function<std::shared_ptr<Fuente>()> abrir_;
    std::mutex m_;
    std::shared_ptr<Fuente> fuente_;
};

}  // namespace

// Tests run in order and the first hit wins. " CE " is matched with its spaces so that the letters
// inside a longer word do not count: "EDAC MC0: 1 CE error" is memoria, while an EDAC line with
// none of the three markers falls through to the later tests.
Clase clasificar(std::string_view m) {
    if (tiene(m, "mce: [Hardware Error]")) return Clase::procesador;
    if (tiene(m, "EDAC") && (tiene(m, " CE ") || tiene(m, "Corrected") || tiene(m, "corrected"))) return Clase::memoria;
    if (tiene(m, "AER:") && tiene(m, "Corrected error received")) return Clase::pcie;
    // amdgpu writes "GPU reset begin!" and then how it went: the first line is the reset.
    if (tiene(m, "amdgpu") && tiene(m, "GPU reset begin")) return Clase::reinicio_gpu;
    if (tiene(m, "NVRM: Xid")) return Clase::reinicio_gpu;
    if (tiene(m, "i915") && tiene(m, "GPU HANG")) return Clase::reinicio_gpu;
    return Clase::ninguna;
}

// These numbers are what a query's EventID is compared with and what the XML reports, so both
// sides stay in step by using this one function.
std::uint32_t evento_de(Clase c) {
    switch (c) {
        case Clase::procesador: return 19;
        case Clase::memoria: return 47;
        case Clase::pcie: return 17;
        case Clase::reinicio_gpu: return 4101;
        case Clase::ninguna: break;
    }
    return 0;
}

// Accepts one exact query shape, consuming it from the left; extra spaces, reordered conditions or
// trailing text give nullopt. "*[System[Provider[@Name='P'] and (EventID=19) and
// TimeCreated[timediff(@SystemTime) <= 60000]]]" yields proveedor P, evento 19 and ventana_ms
// 60000, the last minute. The EventID part may be absent; the time part may not.
std::optional<Consulta> interpretar(std::string_view x) {
    constexpr std::string_view kProveedor = "*[System[Provider[@Name='";
    if (!x.starts_with(kProveedor)) return std::nullopt;
    x.remove_prefix(kProveedor.size());
    auto fin = x.find('\'');
    if (fin == std::string_view::npos) return std::nullopt;
    Consulta q;
    q.proveedor = std::string(x.substr(0, fin));
    x.remove_prefix(fin + 1);
    if (!x.starts_with("]")) return std::nullopt;
    x.remove_prefix(1);
    constexpr std::string_view kEvento = " and (EventID=";
    if (x.starts_with(kEvento)) {
        x.remove_prefix(kEvento.size());
        auto d = cifras(x);
        auto n = numero<std::uint32_t>(d);
        if (!n) return std::nullopt;
        q.evento = *n;
        x.remove_prefix(d.size());
        if (!x.starts_with(")")) return std::nullopt;
        x.remove_prefix(1);
    }
    constexpr std::string_view kTiempo = " and TimeCreated[timediff(@SystemTime) <= ";
    if (!x.starts_with(kTiempo)) return std::nullopt;
    x.remove_prefix(kTiempo.size());
    auto d = cifras(x);
    auto n = numero<std::uint64_t>(d);
    if (!n) return std::nullopt;
    q.ventana_ms = *n;
    x.remove_prefix(d.size());
    if (x != "]]]") return std::nullopt;
    return q;
}

// Without an EventID, a query matches every class of its provider: procesador, memoria and pcie
// share one, so all three pass, while adding EventID=47 leaves only memoria. ninguna never
// matches.
bool coincide(const Consulta& q, Clase c) {
    if (c == Clase::ninguna || q.proveedor != proveedor_de(c)) return false;
    return !q.evento || *q.evento == evento_de(c);
}

// Splits "prefix;message" at the first semicolon, so later ones stay in the message.
// "4,812,2500000,-;mce: [Hardware Error]: CPU 0" gives usec 2500000, that is 2.5 s after boot, and
// the text from "mce:" on.
std::optional<LineaKmsg> leer_kmsg(std::string_view linea) {
    auto pc = linea.find(';');
    if (pc == std::string_view::npos) return std::nullopt;
    auto cabeza = linea.substr(0, pc);
    std::string_view campos[3];
    // Each of the three fields must end in a comma, so a header needs something after the time,
    // such as the "-" above; whatever follows the third comma is ignored.
    for (auto& c : campos) {
        auto coma = cabeza.find(',');
        if (coma == std::string_view::npos) return std::nullopt;
        c = cabeza.substr(0, coma);
        cabeza.remove_prefix(coma + 1);
    }
    auto prioridad = numero<std::uint32_t>(campos[0]);
    auto usec = numero<std::uint64_t>(campos[2]);
    if (!prioridad || !numero<std::uint64_t>(campos[1]) || !usec) return std::nullopt;
    // The low three bits hold the severity and the rest the facility, which is 0 for the kernel: 4
    // >> 3 is 0 and passes, 30 >> 3 is 3 and is dropped.
    if ((*prioridad >> 3) != 0) return std::nullopt;  // written from user space, not by the kernel
    auto m = linea.substr(pc + 1);
    if (auto nl = m.find('\n'); nl != std::string_view::npos) m = m.substr(0, nl);  // the key=value lines after it
    return LineaKmsg{*usec, std::string(m)};
}

std::shared_ptr<RegistroEventos> del_sistema() { return std::make_shared<RegistroKernel>(fuente_del_sistema); }

std::shared_ptr<RegistroEventos> de_archivo_kmsg(std::filesystem::path archivo,
                                                 std::chrono::system_clock::time_point arranque) {
    return std::make_shared<RegistroKernel>(
        [archivo, arranque] { return std::make_shared<ArchivoKmsg>(archivo, arranque); });
}

// A folder that cannot be opened still yields a registry. The failure shows at query time through
// Ilegible, so contar gives nullopt instead of 0.
std::shared_ptr<RegistroEventos> de_journal(std::filesystem::path carpeta) {
    return std::make_shared<RegistroKernel>([carpeta]() -> std::shared_ptr<Fuente> {
        sd_journal* j = nullptr;
        if (sd_journal_open_directory(&j, carpeta.c_str(), 0) < 0) return std::make_shared<Ilegible>();
        return std::make_shared<Journal>(j);
    });
}

}  // namespace registro_kernel

namespace {

std::mutex m_registro_eventos;
// Null means "not chosen yet": the next registro_eventos call fills it with the system registry.
std::shared_ptr<RegistroEventos> registro_instalado;

}  // namespace

std::shared_ptr<RegistroEventos> registro_eventos() {
    std::lock_guard g(m_registro_eventos);
    if (!registro_instalado) registro_instalado = registro_kernel::del_sistema();
    return registro_instalado;
}

// Passing null brings back the system registry on the next request. Callers that already hold the
// previous registry keep it alive through their own shared_ptr.
void fijar_registro_eventos(std::shared_ptr<RegistroEventos> r) {
    std::lock_guard g(m_registro_eventos);
    registro_instalado = std::move(r);
}

}  // namespace plataforma
