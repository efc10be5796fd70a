#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (or another loopback address) and a free port, standing in
// for an outside service in tests. It answers from routes, records every request, and stops and joins when destroyed.
//
//   apoyo::ServidorHttp s;
//   s.ruta("GET", "/x", [](const apoyo::PeticionRecibida&) {
//       return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}}, "{}"};
//   });
//   auto r = nucleo::http::enviar({.url = s.url("/x")});
//   s.peticiones();
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace apoyo {

struct PeticionRecibida {
    std::string metodo;
    std::string objetivo;  // path and query as sent: "/x?a=1"
    std::string camino;    // the path alone: "/x"
    std::string consulta;  // the query without "?": "a=1"
    std::map<std::string, std::string> cabeceras;  // names in lower case
    std::string cuerpo;
    std::uint64_t largo = 0;  // bytes of the body received (also when it was only counted)
    bool contado = false;     // the body was counted and dropped, `cuerpo` is empty

    // A header's value by any-case name; "" when absent.
    std::string cabecera(std::string_view nombre) const;
};

struct RespuestaFalsa {
    int estado = 200;
    std::vector<std::pair<std::string, std::string>> cabeceras;  // Content-Length added unless it or Transfer-Encoding is given
    std::string cuerpo;
    std::chrono::milliseconds demora{0};  // wait before answering; cut short when the server stops
    bool cortar = false;                  // close the connection without answering
    // Keep the connection open this long after the answer is sent (cut short when the server
    // stops): with a Content-Length above the body, a client is left waiting halfway through.
    std::chrono::milliseconds retener{0};
};

using Manejador = std::function<RespuestaFalsa(const PeticionRecibida&)>;

class ServidorHttp {
public:
    // `hilos` threads answer requests: with more than one, a handler that waits (a channel
    // waiting for a command's answer) does not hold the requests behind it. `direccion` is the
    // loopback address it listens on: a second one (127.0.0.2) is another site to a browser.
    explicit ServidorHttp(int hilos = 1, std::string direccion = "127.0.0.1");
    ~ServidorHttp();
    ServidorHttp(const ServidorHttp&) = delete;
    ServidorHttp& operator=(const ServidorHttp&) = delete;

    // A route for one exact path (the query is not part of it). Method "*" matches any method.
    // An exact route wins over a prefix; among prefixes the longest wins; a later route wins a tie.
    void ruta(std::string metodo, std::string camino, Manejador m);
    void prefijo(std::string metodo, std::string prefijo, Manejador m);

    // Shorthands for the common answers.
    void responder(std::string metodo, std::string camino, int estado, std::string cuerpo,
                   std::string tipo = "application/json");
    void redirigir(std::string metodo, std::string camino, std::string destino, int estado = 302);
    void estancar(std::string metodo, std::string camino, std::chrono::milliseconds demora);

    std::uint16_t puerto() const;
    std::string base() const;                          // "http://<direccion>:<puerto>"
    std::string url(std::string_view objetivo) const;  // base() + objetivo

    std::vector<PeticionRecibida> peticiones() const;
    std::size_t cuantas() const;
    // Waits (bounded) until at least `n` requests have arrived. The bound only matters when they
    // never come: a loaded machine takes more than ten seconds for a few exchanges.
    bool esperar_peticiones(std::size_t n, std::chrono::milliseconds limite = std::chrono::seconds{30}) const;
    void olvidar_peticiones();

    // The biggest request body accepted (16 MiB by default); a bigger one gets 413.
    void fijar_tamano_maximo(std::size_t bytes);
    // Bodies above `bytes` are read and counted, never kept, whatever their size: large
    // transfers are tested without holding them.
    void contar_cuerpos_desde(std::size_t bytes);

    struct Estado;

private:
    std::shared_ptr<Estado> e_;
};

}  // namespace apoyo
