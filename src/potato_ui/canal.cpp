/*
 * Cuts a byte stream into checked lines, turns them into typed messages or orders, and builds such
 * lines for the other side. LectorLineas gathers bytes from a descriptor and hands out one line
 * per call, while a stop request wakes it through a pipe of its own. A line then has to parse as a
 * JSON object. leer_mensaje refuses the whole message when a known field is malformed, whereas
 * leer_orden ignores such a field; both pass over unknown keys.
 */
#include "potato_ui/canal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <functional>

#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"

namespace potato_ui {

namespace {

constexpr std::size_t kBuffer = 8 * 1024;
constexpr std::string_view kMarca = "\xEF\xBB\xBF";

template <class T>
std::optional<T> registro(const Json& j) {
    try {
        T r{};
        nucleo::json::leer_estricto(j, r);
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> objeto_de(std::string_view linea) {
    auto j = nucleo::json::analizar(sin_marcas(linea));
    // An array or a bare number is good JSON but no message, so it is refused like broken text.
    if (!j || !j->is_object()) return std::nullopt;
    return std::move(*j);
}

}  // namespace

void to_json(Json& j, const JuegoPotato& g) {
    j = Json::object();
    j["id"] = g.id;
    j["nombre"] = g.nombre;
    j["tienda"] = g.tienda;
    j["tienda_nombre"] = g.tienda_nombre;
    j["color"] = g.color;
    j["ultima_vez"] = g.ultima_vez;
}

void from_json(const Json& j, JuegoPotato& g) {
    nucleo::json::exigir_claves(j, {"id", "nombre", "tienda", "tienda_nombre", "color"}, 5);
    nucleo::json::Lector{j}("id", g.id)("nombre", g.nombre)("tienda", g.tienda)("tienda_nombre", g.tienda_nombre)(
        "color", g.color)("ultima_vez", g.ultima_vez)
        .fin();
}

void to_json(Json& j, const AvanceBench& a) {
    j = Json::object();
    j["fase"] = a.fase;
    // JSON has no infinity and no not-a-number; those go out as null.
    if (std::isfinite(a.avance)) j["avance"] = static_cast<double>(a.avance);
    else j["avance"] = nullptr;
}

void from_json(const Json& j, AvanceBench& a) {
    nucleo::json::exigir_claves(j, {"fase", "avance"});
    nucleo::json::Lector{j}("fase", a.fase)("avance", a.avance).fin();
}

// ---- lines --------------------------------------------------------------------------------------

struct LectorLineas::Aviso {
    // Optional so that the destructor can unregister it before the pipe closes; resetting it waits
    // for a call running on another thread.
    std::optional<std::stop_callback<std::function<void()>>> llamada;
};

LectorLineas::LectorLineas(int fd, std::size_t maximo, std::stop_token parada)
    : fd_(fd), maximo_(maximo), aviso_(std::make_unique<Aviso>()) {
    if (!parada.stop_possible()) return;
    // A byte on a pipe of its own wakes the wait: the stream's descriptor is never closed under it.
    if (::pipe2(despertar_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe llenar goes straight to read: lines still arrive, but a stop request
        // cannot interrupt the wait.
        despertar_[0] = despertar_[1] = -1;
        return;
    }
    const int escribir = despertar_[1];
    // If the stop was requested already, the callback runs right here and its byte makes the first
    // poll return at once.
    aviso_->llamada.emplace(parada, std::function<void()>([escribir] {
                                const char b = 1;
                                [[maybe_unused]] auto n = ::write(escribir, &b, 1);
                            }));
}

// Closes its own pipe and leaves fd_ to the caller.
LectorLineas::~LectorLineas() {
    aviso_->llamada.reset();  // no wake-up can come after this
    for (int f : despertar_)
        if (f >= 0) ::close(f);
}

bool LectorLineas::llenar() {
    if (despertar_[0] >= 0) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {despertar_[0], POLLIN, 0}};
        for (;;) {
            int r = ::poll(p, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            // A stop wins over data that is ready too. The byte is not taken out, so later calls
            // stop here as well.
            if (p[1].revents) return false;
            break;
        }
    }
    // The consumed part goes before the buffer grows, so a stream of short lines keeps it small.
    if (inicio_ > 0) {
        pendiente_.erase(0, inicio_);
        inicio_ = 0;
    }
    const std::size_t antes = pendiente_.size();
    // Grown by 8192 bytes and then cut to what came: 100 pending and 20 read make 8292, then 120.
    // At the end or on an error it returns to 100.
    pendiente_.resize(antes + kBuffer);
    ssize_t n;
    do n = ::read(fd_, pendiente_.data() + antes, kBuffer);
    while (n < 0 && errno == EINTR);
    pendiente_.resize(antes + static_cast<std::size_t>(n > 0 ? n : 0));
    return n > 0;
}

LectorLineas::Leida LectorLineas::siguiente(std::string& linea) {
    // After the end or an invalid line, further calls answer fin without touching the descriptor.
    if (terminado_) return Leida::fin;
    std::size_t buscado = inicio_;
    for (;;) {
        const auto fin = pendiente_.find('\n', buscado);
        if (fin != std::string::npos) {
            std::size_t largo = fin - inicio_;
            // Measured before the carriage return is dropped, so that character counts towards the
            // limit.
            if (largo > maximo_) break;
            if (largo > 0 && pendiente_[fin - 1] == '\r') --largo;
            linea.assign(pendiente_, inicio_, largo);
            inicio_ = fin + 1;
            // Text that is not UTF-8 ends the whole stream, not just this line.
            if (!nucleo::utf8::es_valido(linea)) break;
            return Leida::linea;
        }
        // Bounded before it grows: a peer that never sends a line feed cannot take the memory.
        if (pendiente_.size() - inicio_ > maximo_) break;
        // Counted from the line's start, because llenar may remove the consumed part. With 50
        // bytes and inicio_ at 30 this is 20, and after the shift the search goes on at 20 without
        // rescanning.
        const std::size_t visto = pendiente_.size() - inicio_;
        const bool dato = llenar();
        buscado = inicio_ + visto;
        // The end of the stream, a failed read and a stop request all arrive here as false.
        if (!dato) {
            terminado_ = true;
            if (pendiente_.size() == inicio_) return Leida::fin;
            // The stream ended inside a line: what came of it is its last line.
            linea.assign(pendiente_, inicio_);
            pendiente_.clear();
            inicio_ = 0;
            if (linea.size() > maximo_ || !nucleo::utf8::es_valido(linea)) return Leida::invalida;
            if (!linea.empty() && linea.back() == '\r') linea.pop_back();
            return Leida::linea;
        }
    }
    // Shared exit for lines too long or not UTF-8: the rest is dropped, as there is no going on
    // after either.
    terminado_ = true;
    pendiente_.clear();
    inicio_ = 0;
    return Leida::invalida;
}

// Strips byte order marks from the front, even repeated ones; one further inside stays.
std::string_view sin_marcas(std::string_view linea) {
    while (linea.substr(0, kMarca.size()) == kMarca) linea.remove_prefix(kMarca.size());
    return linea;
}

std::optional<Mensaje> leer_mensaje(std::string_view texto) {
    auto j = objeto_de(texto);
    if (!j) return std::nullopt;
    Mensaje m;
    auto campo = [&](const char* clave, auto& destino) {
        auto it = j->find(clave);
        // A missing key leaves the field at its default and counts as read; a value of the wrong
        // type does not.
        if (it == j->end()) return true;
        try {
            nucleo::json::leer_estricto(it.value(), destino);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (!campo("juegos", m.juegos) || !campo("jugando", m.jugando) || !campo("bench", m.bench) ||
        !campo("version_nueva", m.version_nueva) || !campo("error", m.error))
        return std::nullopt;
    return m;
}

std::optional<Orden> leer_orden(std::string_view texto) {
    auto j = objeto_de(texto);
    if (!j) return std::nullopt;
    Orden o;
    // A wrong type leaves the field unset: {"lanzar": 7, "salir": true} launches nothing but still
    // leaves.
    if (auto it = j->find("lanzar"); it != j->end() && it->is_string()) o.lanzar = it->get<std::string>();
    if (auto it = j->find("bench_cancelar"); it != j->end() && it->is_boolean()) o.bench_cancelar = it->get<bool>();
    if (auto it = j->find("salir"); it != j->end() && it->is_boolean()) o.salir = it->get<bool>();
    return o;
}

std::string linea(const Json& valor) {
    std::string t = nucleo::json::escribir(valor);
    // The reader cuts at line feeds, and JSON escapes those inside strings, so a game's name
    // cannot split a line.
    t += '\n';
    return t;
}

Json mensaje_juegos(const std::vector<JuegoPotato>& juegos) {
    // Made an array from the start, so no games gives an empty list and not null.
    Json lista = Json::array();
    for (const auto& g : juegos) lista.push_back(Json(g));
    return Json{{"juegos", std::move(lista)}};
}
Json mensaje_jugando(const std::vector<std::string>& ids) { return Json{{"jugando", ids}}; }
Json mensaje_bench(const AvanceBench& avance) { return Json{{"bench", Json(avance)}}; }
Json mensaje_version(const std::string& version) { return Json{{"version_nueva", version}}; }
Json mensaje_error(const std::string& texto) { return Json{{"error", texto}}; }

Json orden_lanzar(const std::string& id) { return Json{{"lanzar", id}}; }
Json orden_bench_cancelar() { return Json{{"bench_cancelar", true}}; }
Json orden_salir() { return Json{{"salir", true}}; }

}  // namespace potato_ui
