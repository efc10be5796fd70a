/*
 * Sends blocking HTTP requests and downloads files over libcurl, following redirects itself so
 * that a new target is checked before it is contacted. enviar and descargar fill an Opciones and
 * hand it to transferir, which runs un_salto for each hop; there realizar drives the handle while
 * the callbacks gather the answer in a Salto. A 2xx body can flow into a Sumidero, and other
 * bodies stay in memory. Transfers share one Red per context, through which cancelar_todo raises a
 * flag and wakes the waits. Around this stand helpers for URLs, percent-encoding, SHA-256 and
 * private addresses.
 */
#include "nucleo/http.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include <fmt/core.h>

#include "nucleo/aleatorio.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/direcciones.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"

namespace nucleo::http {

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// Some of these texts double as identifiers: es_cancelacion and es_demasiado_grande compare a
// failure's message with them, and un_salto looks for them to pick a translatable failure. A
// failure built from a reworded copy would not be recognised.
const char* const kSinConexion = "No hay conexión con el servidor";
const char* const kTardo = "El servidor tardó demasiado en responder";
const char* const kDemasiadoGrande = "La respuesta es demasiado grande";
const char* const kDireccionInvalida = "La dirección no es válida";
const char* const kRedireccionProhibida = "La redirección lleva a una dirección no permitida";
const char* const kDemasiadasRedirecciones = "Demasiadas redirecciones";
const char* const kNoSegura = "No se pudo establecer una conexión segura con el servidor";
const char* const kDescargaDistinta = "La descarga no coincide con la esperada";
const char* const kDescargaGrande = "La descarga supera el tamaño permitido";
const char* const kCancelada = "La transferencia fue cancelada";
const char* const kEnHiloInterfaz = "No se puede usar la red desde el hilo de la interfaz";

// ---- cancellation -------------------------------------------------------------------------

// One context's network state: whether its shutdown cancelled every transfer, and the multi
// handles of its transfers in progress, so that cancel can wake their waits.
struct Red {
    // Once set it stays set: un_salto and descargar then refuse new transfers in this context as
    // well as ending those in progress.
    std::atomic<bool> cancelado{false};
    std::mutex m;
    // Guarded by m. A handle is in the set only while its Activa lives, which is shorter than the
    // life of the handle itself.
    std::set<CURLM*> activas;
};

Red& red() { return contexto().pieza<Red>(); }

// Joins the two ways to stop a transfer: the flag of the whole context and the token of the single
// request.
bool hay_que_parar(const std::stop_token& parada) {
    return red().cancelado.load() || parada.stop_requested();
}

// Registered for the life of one transfer's wait loop.
struct Activa {
    Red& r;
    CURLM* m;
    // The Red is looked up once and kept, so the destructor erases from the same set the
    // constructor inserted into.
    explicit Activa(CURLM* m) : r(red()), m(m) {
        std::lock_guard g(r.m);
        r.activas.insert(m);
    }
    ~Activa() {
        std::lock_guard g(r.m);
        r.activas.erase(m);
    }
    Activa(const Activa&) = delete;
    Activa& operator=(const Activa&) = delete;
};

// libcurl sets itself up as it is loaded, on its first call (curl_perezosa.cpp).
void iniciar_bibliotecas() {
    static std::once_flag una;
    std::call_once(una, [] {
        if (!iniciar_sodium()) diag("http", "libsodium no se pudo iniciar");
    });
}

// Runs the set-up during static initialisation. The order between source files is not fixed by the
// language, so functions that need libsodium call iniciar_bibliotecas again, and call_once turns
// the repeats into no-ops.
[[maybe_unused]] const bool bibliotecas_iniciadas = [] {
    iniciar_bibliotecas();
    return true;
}();

std::string minusculas(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool mismo_nombre(std::string_view a, std::string_view b) {
    // The sizes are compared first, since std::equal with three iterators would read past the end
    // of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string hex(const unsigned char* p, std::size_t n) { return a_hex({reinterpret_cast<const char*>(p), n}); }

// ---- addresses ----------------------------------------------------------------------------

std::string texto_direccion(const sockaddr* sa) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (sa->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
        return buf;
    }
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
    // IPv6 text gets brackets because its colons would otherwise read as separators: "::1" becomes
    // "[::1]".
    return fmt::format("[{}]", buf);
}

struct Direcciones {
    std::vector<std::string> textos;  // as CURLOPT_RESOLVE wants them
    bool alguna_privada = false;
};

// With flags 0 this may do a DNS lookup; with AI_NUMERICHOST it accepts literal addresses only.
// One internal address among several is enough to set alguna_privada, so a caller that refuses
// private hosts also refuses mixed answers. A failed lookup gives nothing.
std::optional<Direcciones> resolver(const std::string& host, int flags) {
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    pista.ai_flags = flags;
    addrinfo* lista = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &pista, &lista) != 0 || !lista) return std::nullopt;
    // Frees the list on every way out, including an exception while the texts are built.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> dueno(lista, &freeaddrinfo);
    Direcciones d;
    for (auto* a = lista; a; a = a->ai_next) {
        if (direcciones::interna(a->ai_addr)) d.alguna_privada = true;
        auto t = texto_direccion(a->ai_addr);
        // Drops repeated addresses but keeps the resolver's order, which is its order of
        // preference.
        if (std::find(d.textos.begin(), d.textos.end(), t) == d.textos.end()) d.textos.push_back(std::move(t));
    }
    return d;
}

// Brings a host to the one form that comparisons use: "[FE80::1%eth0]" becomes "fe80::1" and
// "Example.COM." becomes "example.com". Without it, two spellings of one host would count as
// different origins.
std::string sin_corchetes(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // A zone index ("fe80::1%eth0") is not part of the address.
    if (auto p = host.find('%'); p != std::string_view::npos && host.find(':') != std::string_view::npos)
        host = host.substr(0, p);
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    return minusculas(std::string(host));
}

bool es_localhost(const std::string& h) {
    // ".localhost" has 10 characters, so the size test asks for at least one before the dot:
    // "a.localhost" passes and a bare ".localhost" does not.
    return h == "localhost" || (h.size() > 10 && h.ends_with(".localhost"));
}

// ---- URLs ---------------------------------------------------------------------------------

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Copies the text and gives libcurl's string back with curl_free, as it comes from libcurl's own
// allocation. A part that is absent or cannot be read gives nothing.
std::optional<std::string> parte(CURLU* u, CURLUPart p, unsigned flags = 0) {
    char* s = nullptr;
    if (curl_url_get(u, p, &s, flags) != CURLUE_OK || !s) return std::nullopt;
    std::string r(s);
    curl_free(s);
    return r;
}

// Network calls block: on the interface thread they would freeze every window.
std::optional<Fallo> rechazo_hilo_interfaz(std::string_view que, std::string_view url) {
    // Nothing means the caller may go on; a Fallo means it must return that failure without
    // touching the network.
    if (!en_hilo_interfaz()) return std::nullopt;
    // The host alone: a query may carry a key.
    std::string host = "?";
    Url u(curl_url(), &curl_url_cleanup);
    if (u && curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK)
        host = parte(u.get(), CURLUPART_HOST).value_or("?");
    diag("http", "{} a {} pedido en el hilo de la interfaz{}: rechazado, la red se usa desde una tarea", que, host,
         nombre_hilo_actual().empty() ? std::string() : fmt::format(" («{}»)", nombre_hilo_actual()));
    return fallo(kEnHiloInterfaz);
}

// url is the absolute address handed to libcurl, while host and puerto are the normalised pieces
// used to compare origins and to build the pinning line.
struct Destino {
    std::string url;
    std::string esquema;
    std::string host;  // without brackets, lower case
    std::string puerto;
};

// Parses `referencia` on its own or relative to `base`; only http and https.
std::optional<Destino> analizar_url(const std::string& referencia, const std::string* base = nullptr) {
    Url u(curl_url(), &curl_url_cleanup);
    if (!u) return std::nullopt;
    // Setting the URL a second time on the same handle makes libcurl resolve it against the first:
    // with a base path "/a/b", the reference "c" becomes "/a/c". An absolute reference replaces
    // the base.
    if (base && curl_url_set(u.get(), CURLUPART_URL, base->c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(u.get(), CURLUPART_URL, referencia.c_str(), 0) != CURLUE_OK) return std::nullopt;
    Destino d;
    auto url = parte(u.get(), CURLUPART_URL);
    auto esquema = parte(u.get(), CURLUPART_SCHEME);
    auto host = parte(u.get(), CURLUPART_HOST);
    // The flag fills in 443 for https or 80 for http when the URL names no port, so an explicit
    // ":443" and an omitted one compare equal.
    auto puerto = parte(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!url || !esquema || !host || !puerto) return std::nullopt;
    d.url = *url;
    d.esquema = minusculas(*esquema);
    if (d.esquema != "http" && d.esquema != "https") return std::nullopt;
    d.host = sin_corchetes(*host);
    d.puerto = *puerto;
    return d;
}

// ---- one transfer -------------------------------------------------------------------------

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Lista = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Where the body of a successful (2xx) answer goes; other answers are kept in memory.
struct Sumidero {
    virtual ~Sumidero() = default;
    // Returning false ends the transfer: al_escribir then reports zero bytes taken, and un_salto
    // turns that into a write failure.
    virtual bool escribir(const char* p, std::size_t n) = 0;
};

// Cookies kept per answer: a peer cannot make a list grow without bound one header at a time.
constexpr std::size_t kMaxGalletas = 64;

// State of one hop, passed to the libcurl callbacks as their user pointer, so it must stay alive
// while realizar runs. The flags record why a callback ended the transfer, because libcurl's
// result code says only that a callback aborted or that a write failed.
struct Salto {
    CURL* h = nullptr;
    Sumidero* sumidero = nullptr;
    std::size_t maximo = 0;
    // Counts bytes as al_escribir receives them, after any decompression, so maximo also bounds
    // what a small compressed answer can expand to.
    std::size_t recibido = 0;
    // Becomes true with the first piece of body, once al_sumidero and total have been worked out.
    bool decidido = false;
    bool al_sumidero = false;
    bool excedido = false;
    bool error_escritura = false;
    bool interrumpido = false;
    std::string cuerpo;
    std::map<std::string, std::string> cabeceras;
    std::vector<std::string> galletas;
    std::string razon;  // reason phrase of the status line
    const std::function<void(std::uint64_t, std::uint64_t)>* progreso = nullptr;
    std::uint64_t total = 0;  // announced length of the body, 0 when unknown
    const std::stop_token* parada = nullptr;
    bool cancelada = false;
};

// libcurl calls this while data moves; the wait loop in realizar covers a transfer that is idle.
int al_progresar(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& s = *static_cast<Salto*>(ud);
    if (!hay_que_parar(*s.parada)) return 0;
    // The nonzero return makes libcurl abort, and this mark lets un_salto report a cancellation
    // instead of a network error.
    s.cancelada = true;
    return 1;
}

// libcurl passes 1 as the element size, so n alone is the byte count. Returning fewer bytes than n
// tells libcurl to end the transfer, which is how the failures below stop it.
std::size_t al_escribir(char* p, std::size_t, std::size_t n, void* ud) {
    auto& s = *static_cast<Salto*>(ud);
    // The status is known once the headers are in, so the destination is chosen at the first piece
    // of body. A 404 page therefore goes to cuerpo even when a sink is set, and does not end up in
    // the downloaded file.
    if (!s.decidido) {
        long estado = 0;
        curl_easy_getinfo(s.h, CURLINFO_RESPONSE_CODE, &estado);
        s.al_sumidero = s.sumidero && estado >= 200 && estado < 300;
        curl_off_t largo = -1;
        curl_easy_getinfo(s.h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &largo);
        // libcurl gives -1 when the server announced no length; progress callbacks receive 0 in
        // that case.
        s.total = largo > 0 ? static_cast<std::uint64_t>(largo) : 0;
        s.decidido = true;
    }
    // Written as a subtraction so that a sum cannot overflow; recibido never passes maximo, so the
    // difference does not wrap either. With maximo 100 and recibido 90, a piece of 10 is taken and
    // one of 11 ends the transfer.
    if (n > s.maximo - s.recibido) {
        s.excedido = true;
        return 0;
    }
    s.recibido += n;
    if (!s.al_sumidero) {
        s.cuerpo.append(p, n);
        return n;
    }
    if (!s.sumidero->escribir(p, n)) {
        s.error_escritura = true;
        return 0;
    }
    // Progress is reported only for bodies that go to a sink, and only after the piece has been
    // accepted there.
    if (s.progreso && *s.progreso) {
        try {
            (*s.progreso)(s.recibido, s.total);
        } catch (...) {
            // An exception must not cross libcurl's C frames; it ends the transfer instead.
            s.interrumpido = true;
            return 0;
        }
    }
    return n;
}

// libcurl calls this once per header line, with the line end still attached and without a
// terminating zero, so the length n must be respected.
std::size_t al_cabecera(char* p, std::size_t, std::size_t n, void* ud) {
    auto& s = *static_cast<Salto*>(ud);
    std::string_view linea(p, n);
    if (linea.starts_with("HTTP/")) {
        s.cabeceras.clear();  // a new answer (after "100 Continue" or similar) starts over
        s.galletas.clear();
        // "HTTP/1.1 404 Not Found": what follows the code is the reason phrase.
        s.razon.clear();
        if (auto a = linea.find(' '); a != std::string_view::npos)
            if (auto b = linea.find(' ', a + 1); b != std::string_view::npos) s.razon = std::string(recortar(linea.substr(b + 1)));
        return n;
    }
    auto dos_puntos = linea.find(':');
    // The blank line that closes the headers has no colon and leaves here.
    if (dos_puntos == std::string_view::npos) return n;
    auto nombre = minusculas(std::string(recortar(linea.substr(0, dos_puntos))));
    auto valor = std::string(recortar(linea.substr(dos_puntos + 1)));
    if (nombre.empty()) return n;
    if (nombre == "set-cookie" && s.galletas.size() < kMaxGalletas) s.galletas.push_back(valor);
    // A repeated name is joined with a comma, so two "vary" lines "a" and "b" read "a, b". Cookies
    // land here as well, but their dates can contain commas, so galletas is the list that can be
    // taken apart reliably.
    auto [it, nuevo] = s.cabeceras.try_emplace(nombre, valor);
    if (!nuevo) it->second += ", " + valor;
    return n;
}

// The body of a request read from a Lector as libcurl asks for it.
struct Fuente {
    Lector* lector = nullptr;
    std::uint64_t largo = 0;
    std::uint64_t enviado = 0;
    // The reader's own failure, which un_salto returns in place of libcurl's abort code.
    std::optional<Fallo> error;
    bool corta = false;  // the reader ended before the announced length
};

std::size_t al_leer(char* p, std::size_t tamano, std::size_t n, void* ud) {
    auto& f = *static_cast<Fuente*>(ud);
    // Asks for no more than what is left of the announced length: with largo 10 and enviado 8, a
    // large buffer still asks for 2. When nothing is left, returning 0 tells libcurl that the body
    // is complete.
    auto pedir = static_cast<std::size_t>(std::min<std::uint64_t>(tamano * n, f.largo - f.enviado));
    if (pedir == 0) return 0;
    try {
        auto r = f.lector->leer(p, pedir);
        if (!r) {
            f.error = r.error();
            return CURL_READFUNC_ABORT;
        }
        // Zero here means the source ended early, and a count above pedir cannot be true. Both
        // abort the request, so the server is not handed a short body as if it were whole.
        if (*r == 0 || *r > pedir) {
            f.corta = true;
            return CURL_READFUNC_ABORT;
        }
        f.enviado += *r;
        return *r;
    } catch (...) {
        // An exception must not cross libcurl's C frames.
        f.error = fallo("La transferencia se interrumpió");
        return CURL_READFUNC_ABORT;
    }
}

// What a whole chain of hops needs, filled by enviar or descargar. transferir takes it by value
// because redirects can change the method, the body and the headers. lector, sumidero and progreso
// are borrowed pointers, so their owners must live until transferir returns.
struct Opciones {
    std::string metodo;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::string cuerpo;
    Lector* lector = nullptr;
    std::uint64_t largo_lector = 0;
    std::chrono::milliseconds tiempo_conexion;
    std::optional<std::chrono::seconds> sin_datos;
    // A moment rather than a duration, so that all hops of a redirect chain draw on one time
    // budget.
    Reloj::time_point limite;
    std::size_t maximo;
    int redirecciones;
    Sumidero* sumidero = nullptr;
    const std::function<void(std::uint64_t, std::uint64_t)>* progreso = nullptr;
    // The text for going over maximo. descargar replaces it, since its limit may be the expected
    // size and not a cap.
    const char* mensaje_grande = kDemasiadoGrande;
    std::stop_token parada;
    std::string autoridades;
};

// Folds libcurl's many codes into a few sentences for the user; unlisted codes carry libcurl's own
// description. A fixed sentence added here must also join the list in un_salto, or it will travel
// as plain text instead of a translatable template.
std::string mensaje_curl(CURLcode c) {
    switch (c) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return kSinConexion;
        case CURLE_OPERATION_TIMEDOUT:
            return kTardo;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kDireccionInvalida;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return kNoSegura;
        case CURLE_PARTIAL_FILE:
            return kIncompleta;
        default:
            return fmt::format("No se pudo completar la petición: {}", curl_easy_strerror(c));
    }
}

struct Contestacion {
    int estado = 0;
    std::string razon;
    std::map<std::string, std::string> cabeceras;
    std::vector<std::string> galletas;
    std::string cuerpo;
    std::string ip;  // the address actually reached
};

using Multi = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

// Runs one easy handle to its end on a multi handle of its own, so that the wait for the peer
// can be woken by a stop: libcurl's own loop would see it only about once a second when idle.
CURLcode realizar(CURL* c, Salto& s, const std::stop_token& parada) {
    // These locals are destroyed in reverse order, and that order matters: the easy handle leaves
    // the multi, the stop callback is withdrawn, the registration ends, and only then is the multi
    // freed. No wake can therefore reach a freed handle.
    Multi multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi) return CURLE_OUT_OF_MEMORY;
    CURLM* m = multi.get();
    Activa activa(m);
    std::stop_callback despertar(parada, [m] { curl_multi_wakeup(m); });
    if (curl_multi_add_handle(m, c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    struct Quitar {
        CURLM* m;
        CURL* c;
        ~Quitar() { curl_multi_remove_handle(m, c); }
    } quitar{m, c};

    for (;;) {
        // Checked before each step too, since a wake may come between the check and the wait;
        // the bounded wait covers a wake that could not be delivered.
        if (hay_que_parar(parada)) {
            s.cancelada = true;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        int corriendo = 0;
        if (curl_multi_perform(m, &corriendo) != CURLM_OK) return CURLE_RECV_ERROR;
        // The count falls to 0 when the transfer has ended, well or badly; the verdict is read
        // from the message queue below.
        if (corriendo == 0) break;
        if (curl_multi_poll(m, nullptr, 0, 100, nullptr) != CURLM_OK) return CURLE_RECV_ERROR;
    }
    int quedan = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &quedan))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) return msg->data.result;
    // No completion message arrived for this handle, so the outcome is unknown and is treated as a
    // failed receive.
    return CURLE_RECV_ERROR;
}

// The transfer's sockets are close-on-exec: a process started during a download (a web-engine
// process, a game) must not inherit the connection.
curl_socket_t abrir_socket(void*, curlsocktype, struct curl_sockaddr* d) {
    // Setting the flag at creation leaves no moment between two calls in which another thread
    // could start a process that inherits the socket.
    return ::socket(d->family, d->socktype | SOCK_CLOEXEC, d->protocol);
}

// Makes a single request and returns whatever status comes back, redirects and errors included; a
// Fallo means that no complete answer was obtained. When fijadas is not empty it holds the
// addresses to use for the host, and when it is empty libcurl does its own lookup.
Resultado<Contestacion> un_salto(const Destino& d, const Opciones& o, const std::vector<std::string>& fijadas) {
    if (hay_que_parar(o.parada)) return fallo(kCancelada);
    Easy h(curl_easy_init(), &curl_easy_cleanup);
    if (!h) return fallo("No se pudo preparar la petición");
    Salto s;
    s.h = h.get();
    s.sumidero = o.sumidero;
    s.maximo = o.maximo;
    s.progreso = o.progreso;
    s.parada = &o.parada;
    Fuente fuente{o.lector, o.largo_lector, 0, std::nullopt, false};

    auto restante = std::chrono::duration_cast<std::chrono::milliseconds>(o.limite - Reloj::now());
    // With 30 s in total and 12 s spent on earlier hops, this one gets 18 s. Zero has to be caught
    // here because libcurl reads a timeout of 0 as no timeout at all.
    if (restante.count() <= 0) return fallo(kTardo);

    Lista cabeceras(nullptr, &curl_slist_free_all);
    auto anadir = [&](const std::string& linea) {
        // On success the returned head owns the whole list, earlier nodes included. The old
        // pointer is released first, because reset would otherwise free the nodes that n still
        // refers to.
        if (auto* n = curl_slist_append(cabeceras.get(), linea.c_str())) {
            cabeceras.release();
            cabeceras.reset(n);
        }
    };
    for (const auto& [nombre, valor] : o.cabeceras) {
        // A line break in a header would let a value add headers of its own.
        if (nombre.find_first_of("\r\n:") != std::string::npos || valor.find_first_of("\r\n") != std::string::npos)
            return fallo(fmt::format("La cabecera «{}» no es válida", nombre));
        // libcurl takes "Name:" with nothing after it as an order to drop that header; "Name;" is
        // its notation for sending one with an empty value.
        anadir(valor.empty() ? nombre + ";" : nombre + ": " + valor);
    }
    anadir("Expect:");  // no 100-continue round trip for bodies

    Lista resolucion(nullptr, &curl_slist_free_all);
    if (!fijadas.empty()) {
        // Builds libcurl's "host:port:address,address" entry, for example "example.com:443:A,B".
        // The connection then goes to those addresses without another lookup, while the Host
        // header and the certificate check still use the name.
        std::string linea = fmt::format("{}:{}:", d.host.find(':') != std::string::npos ? "[" + d.host + "]" : d.host,
                                        d.puerto);
        for (std::size_t i = 0; i < fijadas.size(); ++i) linea += (i ? "," : "") + fijadas[i];
        resolucion.reset(curl_slist_append(nullptr, linea.c_str()));
    }

    // libcurl copies the plain string options, but not the header list, the resolve list or the
    // POST body. Those must stay alive until realizar returns, which is why their owners are
    // locals or belong to o.
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, d.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects come back as ordinary answers so that transferir can examine the target before
    // anything is sent to it.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which does not mix with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &abrir_socket);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.tiempo_conexion.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(restante.count()));
    if (o.sin_datos) {
        // Less than 1 byte per second during sin_datos seconds counts as a timeout, so a stalled
        // peer fails early while a slow one that keeps sending may go on until limite.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.sin_datos->count()));
    }
    // A download is kept byte for byte as served, so its size and hash mean what the caller thinks.
    if (!o.sumidero) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    // Ends the transfer before the body when the announced length is already too large.
    // al_escribir covers answers that announce no length or that grow on decompression.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maximo));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.get());
    if (!o.autoridades.empty()) {
        // CURL_BLOB_COPY makes libcurl take its own copy, so pem may go out of scope at the
        // closing brace.
        curl_blob pem{const_cast<char*>(o.autoridades.data()), o.autoridades.size(), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &pem);
    }
    if (resolucion) curl_easy_setopt(c, CURLOPT_RESOLVE, resolucion.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &al_escribir);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &al_cabecera);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
    // libcurl skips the progress function unless this option is turned off, and al_progresar is
    // what notices a stop while data is moving.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &al_progresar);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);

    if (o.metodo == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (o.metodo == "HEAD") {
        // HEAD needs its own option: sent as a custom method name, it would leave libcurl waiting
        // for the body that the headers announce.
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (o.lector) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        // An upload goes out as PUT by default; this puts the requested method in its place while
        // the body still comes from al_leer.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, o.metodo.c_str());
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(o.largo_lector));
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &al_leer);
        curl_easy_setopt(c, CURLOPT_READDATA, &fuente);
    } else {
        // The POST fields below make libcurl send a POST, and the custom name replaces that word
        // for methods such as PATCH. A DELETE without a body skips the fields and is sent as a
        // bare request.
        if (o.metodo != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, o.metodo.c_str());
        if (o.metodo == "POST" || !o.cuerpo.empty()) {
            // An explicit size keeps a body that contains zero bytes from being cut at the first
            // one, and it is set before the data as libcurl advises.
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.cuerpo.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, o.cuerpo.data());
        }
    }

    CURLcode r = realizar(c, s, o.parada);
    // The marks left by the callbacks are read before libcurl's code, which cannot tell these
    // cases apart. Cancellation comes first because stopping a transfer can make other steps fail
    // too.
    if (s.cancelada) return nucleo::fallo_traducible(kCancelada, {});
    if (fuente.error) return *fuente.error;
    if (fuente.corta) return fallo("El archivo que se enviaba terminó antes de lo anunciado");
    if (s.excedido || r == CURLE_FILESIZE_EXCEEDED) return fallo(o.mensaje_grande);
    if (s.error_escritura) return fallo("No se pudo escribir la descarga en el disco");
    if (s.interrumpido) return nucleo::fallo_traducible("La transferencia se interrumpió", {});
    if (r != CURLE_OK) {
        // The fixed sentences travel as templates, so the page shows them in the user's language.
        std::string m = mensaje_curl(r);
        for (const char* fija : {kSinConexion, kTardo, kDireccionInvalida, kNoSegura, kIncompleta})
            if (m == fija) return nucleo::fallo_traducible(std::move(m), {});
        return fallo(std::move(m));
    }

    Contestacion res;
    long estado = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
    res.estado = static_cast<int>(estado);
    res.razon = std::move(s.razon);
    res.cabeceras = std::move(s.cabeceras);
    res.galletas = std::move(s.galletas);
    res.cuerpo = std::move(s.cuerpo);
    // The address is copied into res before the handle that owns the text is cleaned up. IPv6 gets
    // brackets here because transferir may pass it back as a pinned address.
    char* ip = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip && *ip)
        res.ip = std::strchr(ip, ':') ? fmt::format("[{}]", ip) : std::string(ip);
    return res;
}

bool es_redireccion(int estado) {
    return estado == 301 || estado == 302 || estado == 303 || estado == 307 || estado == 308;
}

// Follows redirects by hand: only the origin the caller chose may be loopback or private;
// any other host must resolve to public addresses only, and the transfer is pinned to those
// addresses so a second lookup cannot point it elsewhere.
Resultado<Contestacion> transferir(const std::string& url, Opciones o) {
    iniciar_bibliotecas();
    auto primero = analizar_url(url);
    if (!primero) return fallo(kDireccionInvalida);

    Destino actual = *primero;
    std::vector<std::string> fijadas;
    // The address the first hop reached. A redirect back to the caller's origin is pinned to it,
    // so that origin is not looked up again and cannot change its address halfway through.
    std::string ip_origen;
    for (int saltos = 0;; ++saltos) {
        auto r = un_salto(actual, o, fijadas);
        if (!r) return r;
        if (saltos == 0) ip_origen = r->ip;
        auto location = r->cabeceras.find("location");
        // A streamed body has been read and cannot be sent again.
        if (!es_redireccion(r->estado) || location == r->cabeceras.end() || o.redirecciones <= 0 || o.lector) return r;
        // With redirecciones at 2, hops 0, 1 and 2 are made, and a further redirect from hop 2
        // fails here. With redirecciones at 0 the line above has already returned the redirect
        // itself to the caller.
        if (saltos >= o.redirecciones) return fallo(kDemasiadasRedirecciones);

        // Location may be relative, so it is resolved against the hop that sent it and not against
        // the first URL.
        auto siguiente = analizar_url(location->second, &actual.url);
        if (!siguiente) return fallo(kRedireccionProhibida);
        // Compared with the first origin and not with the previous hop: a private host named by
        // the caller stays allowed even after a detour through a public one.
        bool mismo_origen = siguiente->host == primero->host && siguiente->puerto == primero->puerto;
        // Pins belong to one host, so those of the previous hop must not carry over.
        fijadas.clear();
        if (mismo_origen) {
            if (!ip_origen.empty()) fijadas.push_back(ip_origen);
        } else {
            // Catches localhost names and literal private addresses without a lookup; ordinary
            // names are judged by what they resolve to, just below.
            if (es_localhost(siguiente->host) || direccion_privada(siguiente->host)) {
                diag("http", "redirección rechazada hacia {}", siguiente->host);
                return fallo(kRedireccionProhibida);
            }
            auto direcciones = resolver(siguiente->host, 0);
            if (!direcciones) return nucleo::fallo_traducible(kSinConexion, {});
            if (direcciones->alguna_privada) {
                diag("http", "redirección rechazada hacia {}: resuelve a una dirección privada", siguiente->host);
                return fallo(kRedireccionProhibida);
            }
            fijadas = std::move(direcciones->textos);
        }

        // Credentials were meant for the host the caller named, not for whoever it sends us to.
        if (siguiente->host != actual.host || siguiente->puerto != actual.puerto ||
            siguiente->esquema != actual.esquema) {
            // A change of scheme alone also counts, so a step from https to http on the same host
            // drops them. Removed headers do not return, even if a later hop leads back to the
            // first origin.
            std::erase_if(o.cabeceras, [](const auto& c) {
                return mismo_nombre(c.first, "authorization") || mismo_nombre(c.first, "cookie") ||
                       mismo_nombre(c.first, "proxy-authorization");
            });
        }
        // 303 always, and 301/302 after a POST, continue as a GET without the body.
        if ((r->estado == 303 && o.metodo != "HEAD") || ((r->estado == 301 || r->estado == 302) && o.metodo == "POST")) {
            // A PUT answered with 301, and any method answered with 307 or 308, skips this block
            // and is repeated with its body. The content headers go together with the body because
            // they would describe one that is no longer sent.
            o.metodo = "GET";
            o.cuerpo.clear();
            std::erase_if(o.cabeceras, [](const auto& c) {
                return mismo_nombre(c.first, "content-type") || mismo_nombre(c.first, "content-length");
            });
        }
        actual = std::move(*siguiente);
    }
}

// ---- downloads ----------------------------------------------------------------------------

struct SumideroArchivo final : Sumidero {
    // Hashes each piece on its way to the file, so checking the digest needs no second read. The
    // descriptor is borrowed: descargar owns it and closes it.
    explicit SumideroArchivo(int fd) : fd(fd) { crypto_hash_sha256_init(&estado); }
    bool escribir(const char* p, std::size_t n) override {
        crypto_hash_sha256_update(&estado, reinterpret_cast<const unsigned char*>(p), n);
        escritos += n;
        return escribir_todo(fd, std::string_view(p, n));
    }
    int fd;
    std::size_t escritos = 0;
    crypto_hash_sha256_state estado;
};

// The ".tmp" file goes away on every path that does not end with it renamed into place.
struct TemporalDescarga {
    fs::path ruta;
    bool conservar = false;
    ~TemporalDescarga() {
        if (conservar) return;
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of a
        // destructor, and a file that was never created is not an error.
        fs::remove(ruta, ec);
    }
};

// Two downloads to one destination would write the same ".tmp" file.
std::mutex cerrojo_en_curso;
// Destinations being written at this moment, shared by the whole process and guarded by
// cerrojo_en_curso.
std::set<fs::path> en_curso;

struct ReservaDestino {
    fs::path destino;
    bool tomada = false;
    explicit ReservaDestino(fs::path d) : destino(std::move(d)) {
        std::lock_guard g(cerrojo_en_curso);
        // insert reports false when the path is already in the set, so a second download of it
        // sees tomada false.
        tomada = en_curso.insert(destino).second;
    }
    ~ReservaDestino() {
        // A reservation that was not obtained must not erase the entry, which belongs to the
        // download still running.
        if (!tomada) return;
        std::lock_guard g(cerrojo_en_curso);
        en_curso.erase(destino);
    }
};

struct SumideroReceptor final : Sumidero {
    explicit SumideroReceptor(Receptor* r) : receptor(r) {}
    bool escribir(const char* p, std::size_t n) override { return receptor->recibir(std::string_view(p, n)); }
    Receptor* receptor;
};

}  // namespace

// Uses the same parser as the transfers, so a decision made on this host applies to the host that
// enviar would contact. Schemes other than http and https give nothing.
std::optional<Direccion> leer_direccion(std::string_view url) {
    auto d = analizar_url(std::string(url));
    if (!d) return std::nullopt;
    return Direccion{d->esquema, d->host};
}

Resultado<Respuesta> enviar(const Peticion& p) {
    if (auto f = rechazo_hilo_interfaz(p.metodo, p.url)) return *f;
    Opciones o;
    o.metodo = p.metodo;
    o.cabeceras = p.cabeceras;
    o.cuerpo = p.cuerpo;
    o.tiempo_conexion = p.tiempo_conexion;
    o.limite = Reloj::now() + p.tiempo_total;
    o.maximo = p.tamano_maximo;
    o.redirecciones = p.redirecciones;
    o.sin_datos = p.tiempo_sin_datos;
    o.parada = p.parada;
    o.autoridades = p.autoridades;
    o.lector = p.lector;
    o.largo_lector = p.largo_lector;
    // Built in every case but installed only when there is a receptor, so a null pointer is not
    // followed. It lives in this frame, which outlasts the call to transferir.
    SumideroReceptor sumidero{p.receptor};
    if (p.receptor) o.sumidero = &sumidero;
    // The method goes into the request line as it stands, where a space or a line break would end
    // it early and turn the rest into something else.
    if (o.metodo.empty() || o.metodo.find_first_of(" \r\n\t") != std::string::npos)
        return fallo(fmt::format("El método «{}» no es válido", o.metodo));
    auto r = transferir(p.url, std::move(o));
    if (!r) return r.error();
    return Respuesta{r->estado, std::move(r->cabeceras), std::move(r->cuerpo), std::move(r->galletas)};
}

Resultado<Respuesta> enviar_json(std::string metodo, std::string url, const Json& cuerpo,
                                 std::vector<std::pair<std::string, std::string>> cabeceras) {
    Peticion p;
    p.metodo = std::move(metodo);
    p.url = std::move(url);
    p.cuerpo = json::escribir(cuerpo);
    // Header names ignore case, so a caller's "content-type" counts and no second one is added.
    auto tiene = [&](std::string_view nombre) {
        return std::any_of(cabeceras.begin(), cabeceras.end(), [&](const auto& c) { return mismo_nombre(c.first, nombre); });
    };
    if (!tiene("Content-Type")) cabeceras.emplace_back("Content-Type", "application/json");
    if (!tiene("Accept")) cabeceras.emplace_back("Accept", "application/json");
    p.cabeceras = std::move(cabeceras);
    return enviar(p);
}

// Works byte by byte: "a b" becomes "a%20b", and "ñ", two bytes in UTF-8, becomes "%C3%B1".
// tambien lists further characters to leave as they are, such as "/" when a whole path is encoded.
std::string codificar(std::string_view valor, std::string_view tambien) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(valor.size() * 3);
    for (unsigned char c : valor) {
        // ASCII only: the process locale must not decide what a byte above 0x7F is.
        bool libre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || tambien.find(static_cast<char>(c)) != std::string_view::npos;
        if (libre) {
            s += static_cast<char>(c);
        } else {
            s += '%';
            s += kHex[c >> 4];
            s += kHex[c & 0xF];
        }
    }
    return s;
}

std::optional<std::string> decodificar(std::string_view texto) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string s;
    s.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '%') {
            // "+" is copied unchanged, not read as a space as form data would have it.
            s += texto[i];
            continue;
        }
        // Two characters must follow the "%": in "ab%4", i is 2 and i + 2 equals the size 4, so
        // the text is rejected.
        if (i + 2 >= texto.size()) return std::nullopt;
        int a = hex(texto[i + 1]), b = hex(texto[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        s += static_cast<char>(a * 16 + b);
        // Skips the two digits, and the loop's own step then moves past the "%". "%2F" is read as
        // 2 * 16 + 15 = 47, which is "/".
        i += 2;
    }
    return s;
}

// Writes to a ".tmp" file, checks it and renames it at the end, so destino is not touched by a
// download that fails before then. The reservation is declared before the temporary and so
// outlives it: the file is gone before another download to the same path can begin.
Resultado<void> descargar(const Descarga& d) {
    if (auto f = rechazo_hilo_interfaz("descarga", d.url)) return *f;
    if (hay_que_parar(d.parada)) return fallo(kCancelada);
    if (d.destino.empty() || !d.destino.has_filename()) return fallo("El destino de la descarga no es válido");
    ReservaDestino reserva(d.destino);
    if (!reserva.tomada)
        return fallo(fmt::format("Ya se está descargando «{}»", d.destino.filename().string()));

    std::error_code ec;
    // An error here is not reported on its own, because the open below then fails and returns the
    // failure.
    if (d.destino.has_parent_path()) fs::create_directories(d.destino.parent_path(), ec);
    // Appending to the full path keeps the temporary in the destination's folder, since a rename
    // does not work across file systems.
    TemporalDescarga tmp{fs::path(d.destino.string() + ".tmp")};
    Descriptor fd(::open(tmp.ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return fallo(fmt::format("No se pudo crear «{}»", tmp.ruta.filename().string()));

    SumideroArchivo sumidero(fd.get());
    Opciones o;
    o.metodo = "GET";
    o.cabeceras = d.cabeceras;
    o.tiempo_conexion = d.tiempo_conexion;
    o.sin_datos = d.tiempo_sin_datos;
    o.limite = Reloj::now() + d.tiempo_total;
    // With an exact size of 500 and a cap of 1000, the transfer ends past 500 bytes and reports
    // kDescargaDistinta. With an exact size of 2000 and the same cap, it ends past 1000 and
    // reports kDescargaGrande.
    o.maximo = d.tamano_exacto ? std::min(d.tamano_maximo, *d.tamano_exacto) : d.tamano_maximo;
    o.redirecciones = 5;
    o.sumidero = &sumidero;
    o.progreso = &d.progreso;
    o.parada = d.parada;
    // Over the exact size means the file is not the one expected; over the cap means too big.
    bool exacto_es_limite = d.tamano_exacto && *d.tamano_exacto < d.tamano_maximo;
    o.mensaje_grande = exacto_es_limite ? kDescargaDistinta : kDescargaGrande;

    auto r = transferir(d.url, std::move(o));
    if (!r) return r.error();
    // The body of such an answer went to memory, so the temporary is still empty and is removed on
    // return.
    if (r->estado < 200 || r->estado >= 300) {
        if (d.mensaje_estado) return fallo(d.mensaje_estado(r->estado, r->razon));
        return fallo(fmt::format("El servidor respondió a la descarga con el estado {}", r->estado));
    }

    // The data is flushed before the rename; otherwise a power cut could leave the final name
    // pointing at content that never reached the disk.
    if (::fsync(fd.get()) != 0 || !fd.cerrar())
        return fallo(fmt::format("No se pudo guardar «{}»", d.destino.filename().string()));

    // Catches a body that is too short, as one that is too long was already stopped by o.maximo.
    if (d.tamano_exacto && sumidero.escritos != *d.tamano_exacto) return fallo(kDescargaDistinta);
    if (d.sha256) {
        unsigned char h[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&sumidero.estado, h);
        // hex gives lower case, so the caller's digest is lowered too and may be written in
        // either.
        if (hex(h, sizeof h) != minusculas(*d.sha256)) return fallo(kDescargaDistinta);
    }
    // Runs on the closed temporary, before the file takes its final name. A returned text rejects
    // the download with that message, and an exception rejects it as well.
    if (d.comprobar) {
        std::optional<std::string> error;
        try {
            error = d.comprobar(tmp.ruta);
        } catch (const std::exception& e) {
            diag("http", "la comprobación de «{}» falló: {}", d.destino.filename().string(), e.what());
            error = kDescargaDistinta;
        } catch (...) {
            error = kDescargaDistinta;
        }
        if (error) return fallo(*error);
    }

    fs::rename(tmp.ruta, d.destino, ec);
    if (ec) {
        diag("http", "no se pudo mover {} a su sitio: {}", tmp.ruta.string(), ec.message());
        return fallo(fmt::format("No se pudo guardar «{}»", d.destino.filename().string()));
    }
    // Set only after the rename, so every earlier return leaves the removal of the file to the
    // destructor.
    tmp.conservar = true;
    sincronizar_carpeta(d.destino.parent_path());
    return hecho();
}

// The flag is stored before the wakes, so a loop that wakes finds it set, and a transfer that
// registers later sees it at its first check. Holding the lock keeps Activa from withdrawing a
// handle, and its multi from being freed, while it is being woken.
void cancelar_todo() {
    auto& r = red();
    r.cancelado.store(true);
    std::lock_guard g(r.m);
    for (CURLM* m : r.activas) curl_multi_wakeup(m);
}

bool todo_cancelado() { return red().cancelado.load(); }

bool es_cancelacion(const Fallo& f) { return f.mensaje == kCancelada; }
// Holds for the limit that enviar sets. descargar reports its limits with other texts, which do
// not match here.
bool es_demasiado_grande(const Fallo& f) { return f.mensaje == kDemasiadoGrande; }

std::optional<std::string> sha256_archivo(const fs::path& ruta) {
    Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    return sha256_descriptor(fd.get());
}

std::optional<std::string> sha256_descriptor(int fd_abierto) {
    iniciar_bibliotecas();
    // Rewinds so that the whole file is hashed wherever the offset stood, and leaves the offset at
    // the end. A descriptor that cannot seek, such as a pipe, gives nothing.
    if (::lseek(fd_abierto, 0, SEEK_SET) != 0) return std::nullopt;
    crypto_hash_sha256_state estado;
    crypto_hash_sha256_init(&estado);
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        auto n = ::read(fd_abierto, buf.data(), buf.size());
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is repeated without
            // losing bytes.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        crypto_hash_sha256_update(&estado, buf.data(), static_cast<unsigned long long>(n));
    }
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&estado, h);
    return hex(h, sizeof h);
}

std::string sha256(std::string_view datos) {
    iniciar_bibliotecas();
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(datos.data()), datos.size());
    return hex(h, sizeof h);
}

// An empty host counts as private, so a caller that refuses private hosts refuses it too. For an
// ordinary name false says nothing about where it resolves, which is why transferir also calls
// resolver.
bool direccion_privada(std::string_view host) {
    auto h = sin_corchetes(host);
    if (h.empty()) return true;
    if (es_localhost(h)) return true;
    // Numeric forms only, no lookup: glibc also reads the short and decimal IPv4 forms
    // ("127.1", "2130706433") that a text check alone would let through.
    auto d = resolver(h, AI_NUMERICHOST);
    return d && d->alguna_privada;
}

std::string_view recortar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Line ends are trimmed only at the back, where libcurl's header lines carry their "\r\n". The
    // result is a view into the same text and must not outlive it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace nucleo::http
