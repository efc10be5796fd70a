/*
 * Plays the browser's part in a sign-in: it takes the address to open, registers a code with the
 * fake cloud, then sends the scripted requests to the loopback port named in redirect_uri. Opening
 * only connects and sends; the answers stay in the open sockets until respuestas() reads them. The
 * addresses opened and the connections are shared under m_, so one thread can open while another
 * inspects. Sign-ins for "dropbox" also hold a lock file, which keeps test processes on one
 * machine from running them at the same time.
 */
#include "apoyo/navegador_falso.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nucleo/http.hpp"

namespace apoyo {

namespace {

// Pluses become spaces before the percent escapes are decoded, so an escaped plus survives:
// "a+b%2Bc" gives "a b+c". Text that does not decode is returned with only its pluses replaced.
std::string decodificar_formulario(std::string_view s) {
    std::string mas;
    for (char c : s) mas += c == '+' ? ' ' : c;
    return nucleo::http::decodificar(mas).value_or(mas);
}

// Keeps the order and the repeats of the query; a piece without "=" gets an empty value.
std::vector<std::pair<std::string, std::string>> pares(const std::string& url) {
    std::vector<std::pair<std::string, std::string>> r;
    auto q = url.find('?');
    if (q == std::string::npos) return r;
    std::string_view resto = std::string_view(url).substr(q + 1);
    while (!resto.empty()) {
        auto fin = resto.find('&');
        auto par = resto.substr(0, fin);
        auto igual = par.find('=');
        r.emplace_back(decodificar_formulario(par.substr(0, igual)),
                       igual == std::string_view::npos ? "" : decodificar_formulario(par.substr(igual + 1)));
        // Must come before the step past "&": npos + 1 wraps to 0, nothing would be removed and
        // the loop would never end.
        if (fin == std::string_view::npos) break;
        resto.remove_prefix(fin + 1);
    }
    return r;
}

int conectar(int puerto, bool v6) {
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int r;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(puerto));
        a.sin6_addr = in6addr_loopback;
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(puerto));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Holds a plain reference, so the NavegadorFalso must outlive what acciones() returns. Opening
// reports success even when no request could connect.
class NavegadorFalso::Abridor final : public plataforma::Acciones {
public:
    explicit Abridor(NavegadorFalso& n) : n_(n) {}
    nucleo::Resultado<void> abrir(std::string_view direccion) override {
        n_.abrir(std::string(direccion));
        return nucleo::hecho();
    }
    nucleo::Resultado<void> mostrar_en_carpeta(const plataforma::fs::path&) override { return nucleo::fallo("no"); }
    nucleo::Resultado<void> a_la_papelera(const plataforma::fs::path&) override { return nucleo::fallo("no"); }

private:
    NavegadorFalso& n_;
};

// Closing the descriptor is what gives up the lock.
struct TurnoPuertos {
    int fd = -1;
    ~TurnoPuertos() {
        if (fd >= 0) ::close(fd);
    }
};

// Holders in one process share a single turn through the weak_ptr. A second open of the file would
// have a lock of its own and wait for the first, which this same process holds. The last holder to
// go lets the next process in.
std::shared_ptr<TurnoPuertos> turno_puertos_dropbox() {
    static std::mutex m;
    static std::weak_ptr<TurnoPuertos> actual;
    std::lock_guard g(m);
    if (auto t = actual.lock()) return t;
    auto t = std::make_shared<TurnoPuertos>();
    t->fd = ::open("/tmp/kestrun-pruebas-puertos-dropbox.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (t->fd >= 0)
        while (::flock(t->fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    actual = t;
    return t;
}

NavegadorFalso::NavegadorFalso(NubeFalsa& nube, std::string proveedor, std::vector<Paso> pasos)
    : nube_(nube), proveedor_(std::move(proveedor)), pasos_(std::move(pasos)) {
    if (proveedor_ == "dropbox") turno_ = turno_puertos_dropbox();
}

NavegadorFalso::~NavegadorFalso() {
    for (int fd : conexiones_)
        if (fd >= 0) ::close(fd);
}

std::shared_ptr<plataforma::Acciones> NavegadorFalso::acciones() { return std::make_shared<Abridor>(*this); }

void NavegadorFalso::abrir(const std::string& url) {
    std::lock_guard g(m_);
    abiertas_.push_back(url);
    std::map<std::string, std::string> q;
    for (auto& [k, v] : pares(url)) q[k] = v;
    const std::string redireccion = q["redirect_uri"];
    const auto dos_puntos = redireccion.rfind(':');
    const int puerto = dos_puntos == std::string::npos ? 0 : std::atoi(redireccion.c_str() + dos_puntos + 1);
    const std::string estado = q["state"];
    // Registered before any request goes out, since the listener may redeem the code as soon as it
    // arrives.
    nube_.codigo(proveedor_, kCodigo, reto_equivocado_ ? std::string("otro-reto") : q["code_challenge"]);
    const std::string c = std::string("code=") + kCodigo;
    for (Paso p : pasos_) {
        std::string objetivo;
        bool v6 = false;
        switch (p) {
            case Paso::codigo: objetivo = "/?" + c + "&state=" + estado; break;
            case Paso::codigo_ipv6: objetivo = "/?" + c + "&state=" + estado, v6 = true; break;
            case Paso::estado_ajeno: objetivo = "/?" + c + "&state=de-otro-intento"; break;
            case Paso::sin_estado: objetivo = "/?" + c; break;
            case Paso::xcode: objetivo = "/?xcode=1&state=" + estado; break;
            case Paso::icono: objetivo = "/favicon.ico"; break;
            case Paso::error:
                // Decodes to "El usuario dijo que no!", covering both the plus and the percent
                // forms.
                objetivo = "/?error=access_denied&error_description=El+usuario+dijo+que+no%21&state=" + estado;
                break;
            case Paso::error_html:
                objetivo = "/?error=x&error_description=%3Cimg+src%3Dx+onerror%3Dalert(1)%3E" + std::string(600, 'a') +
                           "%0Afin&state=" + estado;
                break;
            case Paso::error_sin_detalle: objetivo = "/?error=access_denied&state=" + estado; break;
            // Two states, the wrong one first, tell apart a reader that takes the first from one
            // that takes the last.
            case Paso::estado_doble: objetivo = "/?state=de-otro-intento&" + c + "&state=" + estado; break;
            case Paso::cancelar:
                // Runs with m_ held, between the requests before and after it, and adds no
                // connection.
                if (al_cancelar) al_cancelar();
                continue;
        }
        const int fd = conectar(puerto, v6);
        // A failed connection is kept as -1 so that respuestas() has one entry per request, in
        // order.
        conexiones_.push_back(fd);
        if (fd < 0) continue;
        const std::string peticion = "GET " + objetivo + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
        (void)::send(fd, peticion.data(), peticion.size(), MSG_NOSIGNAL);
    }
}

std::vector<std::string> NavegadorFalso::abiertas() const {
    std::lock_guard g(m_);
    return abiertas_;
}

std::map<std::string, std::string> NavegadorFalso::consulta() const {
    std::lock_guard g(m_);
    std::map<std::string, std::string> r;
    if (!abiertas_.empty())
        for (auto& [k, v] : pares(abiertas_.back())) r[k] = v;
    return r;
}

std::vector<std::string> NavegadorFalso::claves() const {
    std::lock_guard g(m_);
    std::vector<std::string> r;
    if (!abiertas_.empty())
        for (auto& [k, v] : pares(abiertas_.back())) r.push_back(k);
    return r;
}

// Reads each connection until the listener closes it or 10 seconds pass without data, keeping what
// had arrived. An entry is empty for a failed connection, and for those already read by an earlier
// call.
std::vector<std::string> NavegadorFalso::respuestas() {
    std::lock_guard g(m_);
    std::vector<std::string> r;
    for (int& fd : conexiones_) {
        std::string texto;
        if (fd >= 0) {
            timeval espera{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
            char b[4096];
            for (;;) {
                const auto n = ::recv(fd, b, sizeof b, 0);
                if (n <= 0) break;
                texto.append(b, static_cast<std::size_t>(n));
            }
            ::close(fd);
            // Keeps the destructor from closing a number the system may have given to another file
            // since.
            fd = -1;
        }
        r.push_back(std::move(texto));
    }
    return r;
}

}  // namespace apoyo
