#pragma once
// The command dispatcher: the one routine through which every page reaches the native side.
//
// The table of command names, their mode and owning area is fixed at build time (generated from
// src/puente/comandos.tsv). Every name starts bound to a rejection saying its area is not built yet;
// each area replaces its names from its own module:
//
//     void registrar_comandos(puente::Despachador& d) {
//         d.asincrono("savevyr_respaldar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
//             auto id = ll.argumento<std::string>("id");
//             if (!id) return id.error();
//             return respaldar(*biblioteca, *id, Motivo::manual);
//         });
//     }
//
// Every registration happens while the shell is built, before any window loads: registering
// and dispatching are not meant to run at the same time.
//
// The shell hands each page call to `atender_invocacion` on its main thread. A synchronous
// command runs there and has answered before the call returns; an asynchronous one is moved into
// a task of the runtime (nucleo::lanzar) and answers from that worker. Every call taken is
// answered exactly once, through the call's `Contestar` channel, which may be invoked from any
// thread: the shell must post the answer back to its own loop if it needs to. What a handler
// needs of the application (the library, the shell, neighbour areas) it captures when its area
// registers it: the application object hands each area what it needs. A task holds its
// handler, so it still answers after the dispatcher is gone;
// a task the runtime drops unrun answers with a rejection rather than never. A handler that
// throws is answered with an error sentence and the fault is recorded for the fault report.
// A synchronous command that holds the calling thread longer than 50 ms (by nucleo::reloj) is
// named with its duration in a diagnostic line: on the shell's thread it froze the windows.
//
// Arguments are read by the parameter's snake_case name; the dispatcher looks it up under the
// camelCase key the front end sends ("con_windows" → "conWindows"). Only top-level keys are
// converted: records passed as values keep their own snake_case fields. A missing, mistyped or
// bytes-payload argument gives the bridge's own English texts, which the handler returns as is.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"

namespace nucleo {
class Contexto;
}

namespace puente {

namespace formas {
struct Declaraciones;
}

using nucleo::Resultado;

enum class Modo : std::uint8_t { sincrono, asincrono };

// One row of the generated table.
struct EntradaComando {
    std::string_view nombre;
    Modo modo;
    std::uint8_t subsistema;  // owning subsystem number (1, 3, 5, ... 28)
};

// The whole generated table, in matching order (by length, then bytes).
inline constexpr std::size_t NUMERO_COMANDOS = 423;
const std::array<EntradaComando, NUMERO_COMANDOS>& tabla_comandos();

// Exact, allocation-free lookup: the whole name, byte for byte, case-sensitive.
const EntradaComando* buscar_comando(std::string_view nombre);

// The answer that travels back to the calling page.
struct Respuesta {
    bool exito = false;
    // JSON text for the page: the result on success ("null" for nothing), or on failure the
    // error as a JSON string.
    std::string json;
    // On failure, the error sentence itself (not JSON-quoted); empty on success.
    std::string error;
};

// The answer channel of one call. The dispatcher calls it exactly once per call it takes,
// possibly from a worker thread.
using Contestar = std::function<void(Respuesta)>;

// What a channel made by contestar_una_vez does with a second answer to its call. The test build
// stops there, so the fault fails the test that met it; the shipped program drops the answer
// with one diagnostic line.
enum class AnteRepeticion : std::uint8_t { parar, descartar };
#ifdef NDEBUG
inline constexpr AnteRepeticion kAnteRepeticion = AnteRepeticion::descartar;
#else
inline constexpr AnteRepeticion kAnteRepeticion = AnteRepeticion::parar;
#endif

// A page call's channel that keeps the exactly-once promise whatever its callers do: only the
// first answer reaches `canal` (a shell hands each answer to the web engine with the engine's own
// reply object, which a second answer would free twice), and a call whose every copy of the
// channel is dropped unanswered gets an error rather than never hearing back. Any thread.
Contestar contestar_una_vez(Contestar canal, std::string comando, AnteRepeticion repeticion = kAnteRepeticion);

// A call as the shell hands it over.
struct Invocacion {
    std::string comando;
    Json argumentos = Json::object();
    bool cuerpo_bytes = false;       // the page sent raw bytes instead of a JSON object
    std::string webview;             // label of the calling web view
    std::string ventana;             // label of that web view's window
    Contestar contestar;
};

// ---- bridge texts (exact, English, shared with the shell) ------------------------------------
std::string texto_no_encontrado(std::string_view comando);  // "Command {} not found"
std::string texto_argumento_invalido(std::string_view clave, std::string_view comando,
                                     std::string_view descripcion);
std::string texto_falta_clave(std::string_view comando, std::string_view clave);
std::string texto_cuerpo_bytes(std::string_view comando, std::string_view clave);

// A failure's sentence as the page shows it: a sentence made below the language tables
// (nucleo::fallo_traducible) in the current language, any other as it is.
std::string texto_para_pagina(const nucleo::Fallo& f);

// A command that answers nothing: null on success, the failure otherwise.
inline Resultado<Json> nulo(const Resultado<void>& r) {
    if (!r) return r.error();
    return Json(nullptr);
}

// "con_windows" → "conWindows": every underscore followed by a letter becomes that letter
// in upper case.
std::string clave_camel(std::string_view nombre);

// Describes why `valor` does not convert to the expected kind ("invalid type: string \"a\",
// expected a boolean").
std::string describir_tipo_erroneo(const Json& valor, std::string_view esperado);

namespace detalle {
template <class T> struct es_optional : std::false_type {};
template <class T> struct es_optional<std::optional<T>> : std::true_type {};
// Converts one argument value; the text is the converter's description on failure.
template <class T>
Resultado<T> convertir(const Json& v) {
    try {
        T destino{};
        nucleo::json::leer_estricto(v, destino);
        return destino;
    } catch (const nucleo::json::ErrorJson& e) {
        return nucleo::fallo(e.what());
    } catch (const std::exception& e) {
        return nucleo::fallo(e.what());
    }
}
Resultado<bool> convertir_bool(const Json& v);
Resultado<std::string> convertir_texto(const Json& v);
Resultado<std::int64_t> convertir_entero(const Json& v, std::int64_t minimo, std::int64_t maximo);
Resultado<std::uint64_t> convertir_natural(const Json& v, std::uint64_t maximo);
Resultado<double> convertir_real(const Json& v);
}  // namespace detalle

// What a handler sees of its call: the arguments, the calling view and the managed state.
class Llamada {
public:
    Llamada(std::string comando, Json argumentos, bool cuerpo_bytes, std::string webview, std::string ventana);

    const std::string& comando() const { return comando_; }
    const std::string& webview() const { return webview_; }
    const std::string& ventana() const { return ventana_; }
    const Json& argumentos() const { return argumentos_; }

    // A required argument by its snake_case parameter name. With T = std::optional<U> the
    // argument is optional: absent or null gives an empty value, a wrong type is still an
    // error. Records (types with from_json) are read with the strict JSON rules.
    template <class T>
    Resultado<T> argumento(std::string_view parametro) const;

    // Shorthand for argumento<std::optional<T>>.
    template <class T>
    Resultado<std::optional<T>> opcional(std::string_view parametro) const {
        return argumento<std::optional<T>>(parametro);
    }

    // For answers too large to build as a value first: the JSON text the handler wrote itself,
    // sent as it is when the handler succeeds (its returned value is then ignored).
    void responder_escrito(std::string json) { escrito_ = std::move(json); }
    std::optional<std::string>& escrito() { return escrito_; }

private:
    // Finds the value under the camelCase key; the failure is the bridge's text.
    Resultado<const Json*> valor(const std::string& clave, bool opcional) const;

    std::string comando_;
    Json argumentos_;
    bool cuerpo_bytes_;
    std::string webview_;
    std::string ventana_;
    std::optional<std::string> escrito_;
};

using Manejador = std::function<Resultado<Json>(Llamada&)>;

class Despachador {
public:
    // How asynchronous calls reach the task runtime: (task name, body). Defaults to
    // nucleo::lanzar; tests may run them on their own threads.
    using Lanzador = std::function<void(std::string, std::function<void()>)>;

    Despachador();
    explicit Despachador(Lanzador lanzador);
    // With the shapes its calls' arguments are checked against before a handler runs; the others
    // take the program's own (formas::declaradas). `formas` must outlive every call.
    Despachador(Lanzador lanzador, const formas::Declaraciones& formas);
    Despachador(const Despachador&) = delete;
    Despachador& operator=(const Despachador&) = delete;
    ~Despachador();

    // Binds a handler to a name of the table. The name must be in the table with that mode:
    // anything else is a fault of the program itself and throws std::logic_error at start-up
    // (each area's tests register its commands, so it never ships).
    void sincrono(std::string_view nombre, Manejador manejador);
    void asincrono(std::string_view nombre, Manejador manejador);

    // From now on every call is refused with the closing sentence; calls in flight still answer.
    void cerrar();

    // The routine the shell calls for every application command (names without "plugin:").
    // True: the call is taken (and `inv` moved from); it is answered now (synchronous) or
    // later (asynchronous), exactly once. False: no such name; `inv` is left as it was and the
    // shell answers it with texto_no_encontrado. Never blocks on an asynchronous command.
    bool atender_invocacion(Invocacion& inv);

    // atender_invocacion plus the not-found answer: every call is answered exactly once.
    void despachar(Invocacion inv);

    // Whether an area has replaced the name's default rejection.
    bool registrado(std::string_view nombre) const;

    // The default rejection's sentence for a command of an area that is not built yet.
    static std::string texto_sin_construir(const EntradaComando& e);

private:
    void registrar(std::string_view nombre, Modo modo, Manejador manejador);

    Lanzador lanzador_;
    const formas::Declaraciones* formas_;
    // The context current where the dispatcher was built: its commands run with it set.
    std::shared_ptr<nucleo::Contexto> contexto_;
    std::vector<Manejador> manejadores_;  // by table position; empty = area not built
    std::atomic<bool> cerrado_{false};
};

// ---- templates -----------------------------------------------------------------------------

namespace detalle {
template <class T>
Resultado<T> convertir_argumento(const Json& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return convertir_bool(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return convertir_texto(v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        auto r = convertir_entero(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        if (!r) return r.error();
        return static_cast<T>(*r);
    } else if constexpr (std::is_integral_v<T>) {
        auto r = convertir_natural(v, std::numeric_limits<T>::max());
        if (!r) return r.error();
        return static_cast<T>(*r);
    } else if constexpr (std::is_floating_point_v<T>) {
        auto r = convertir_real(v);
        if (!r) return r.error();
        return static_cast<T>(*r);
    } else if constexpr (std::is_same_v<T, Json>) {
        return v;
    } else {
        return convertir<T>(v);
    }
}
}  // namespace detalle

template <class T>
Resultado<T> Llamada::argumento(std::string_view parametro) const {
    const std::string clave = clave_camel(parametro);
    constexpr bool opcional = detalle::es_optional<T>::value;
    auto v = valor(clave, opcional);
    if (!v) return v.error();
    if constexpr (opcional) {
        if (*v == nullptr || (*v)->is_null()) return T{};
        auto r = detalle::convertir_argumento<typename T::value_type>(**v);
        if (!r) return nucleo::fallo(texto_argumento_invalido(clave, comando_, r.mensaje()));
        return T{std::move(*r)};
    } else {
        auto r = detalle::convertir_argumento<T>(**v);
        if (!r) return nucleo::fallo(texto_argumento_invalido(clave, comando_, r.mensaje()));
        return std::move(*r);
    }
}

}  // namespace puente
