/*
 * Takes page calls by command name, finds their row in the sorted table and brings each to an
 * answer on its channel. Handlers sit in a vector parallel to that table, so a row's position is
 * also its handler's slot. A synchronous command runs on the calling thread; an asynchronous one
 * travels to the launcher inside a task that answers even if dropped. Both paths meet in one
 * routine that checks the declared arguments, runs the handler under protection and turns its
 * result into JSON or an error text. Handlers must be registered before their commands arrive, or
 * the call is answered as not built yet.
 */
#include "puente/despachador.hpp"


#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "puente/comandos_tabla.hpp"
#include "puente/formas_comprobar.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/caja_negra.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"

namespace puente {

namespace {

// The comparison is strict and works on whole milliseconds, so 50.9 ms counts as 50 and is not
// noted, while 51 ms is.
constexpr std::chrono::milliseconds kSincronoLento{50};

// What the default rejection names as the missing part of the application, by subsystem.
std::string_view nombre_area(std::uint8_t subsistema) {
    // These are Spanish source texts that texto_sin_construir passes through the translator. A
    // number without a case, 2 for instance, is described as the application as a whole.
    switch (subsistema) {
        case 1: return "arranque y ventanas";
        case 3: return "ajustes";
        case 5: return "tiendas y uso del disco";
        case 6: return "biblioteca de juegos";
        case 9: return "copias de partidas";
        case 10: return "sincronización en la nube";
        case 11: return "datos de juegos";
        case 12: return "ajustes gráficos de juegos";
        case 13: return "sensores e información del equipo";
        case 14: return "medición de rendimiento";
        case 15: return "grabación";
        case 17: return "directos, chat y voz";
        case 19: return "partidas de emuladores";
        case 21: return "benchmarks";
        case 22: return "HUD, mirilla y entrenador de puntería";
        case 24: return "contribuciones";
        case 25: return "comunidad y arreglos de juegos";
        case 26: return "ofertas y recompensas";
        case 27: return "mando desde el móvil";
        case 28: return "TV y envío a pantallas";
        default: return "la aplicación";
    }
}

Respuesta exito(const Json& valor) {
    Respuesta r;
    try {
        r.json = nucleo::json::escribir(valor);
        // Set only once writing has succeeded, so a value that throws while being written leaves
        // as a failure.
        r.exito = true;
    } catch (const std::exception& e) {
        // The result could not be serialised: the page gets the serialiser's message instead.
        r.error = e.what();
        r.json = nucleo::json::escribir(Json(r.error));
    }
    return r;
}

Respuesta error(std::string texto) {
    Respuesta r;
    r.error = std::move(texto);
    // The text travels twice: plain in error, and as a quoted JSON string in json, so json can be
    // parsed for failures too.
    r.json = nucleo::json::escribir(Json(r.error));
    return r;
}

void contestar(const Contestar& canal, const std::string& comando, Respuesta r) {
    if (!canal) {
        nucleo::diag("despacho", "{} sin canal de respuesta", comando);
        return;
    }
    // The shell's channel is outside code; a fault there must not take the caller with it.
    nucleo::ejecutar_protegido("respuesta " + comando, [&] { canal(std::move(r)); });
}

// Runs one call to its single answer, on whichever thread calls it.
void ejecutar(const formas::Declaraciones& formas, const EntradaComando& e, const Manejador& manejador,
              Invocacion inv) {
    // Empty until some branch decides the outcome. The order matters: a command without a handler
    // says so before its arguments are judged, and rejected arguments never reach the handler.
    std::optional<Resultado<Json>> resultado;
    std::optional<std::string> escrito;
    // The declared arguments are checked before the handler sees them; a bytes payload is left to
    // the handler, whose reading names it.
    const formas::Firma* firma = manejador && !inv.cuerpo_bytes ? formas.comando(e.nombre) : nullptr;
    std::optional<std::string> rechazo;
    if (firma) rechazo = formas::rechazo_argumentos(formas, *firma, inv.argumentos);
    if (!manejador) {
        resultado.emplace(nucleo::fallo(Despachador::texto_sin_construir(e)));
    } else if (rechazo) {
        resultado.emplace(nucleo::fallo(std::move(*rechazo)));
    } else {
        // Moves the arguments out of inv but leaves inv.contestar in place, because every answer
        // below still needs it.
        Llamada ll(std::move(inv.comando), std::move(inv.argumentos), inv.cuerpo_bytes, std::move(inv.webview),
                   std::move(inv.ventana));
        bool sano = nucleo::ejecutar_protegido(std::string(e.nombre), [&] { resultado.emplace(manejador(ll)); });
        // JSON text the handler may have written itself. It is taken out here because the call
        // object ends with this block.
        escrito = std::move(ll.escrito());
        // A handler that throws never reaches emplace, so resultado would still be empty when it
        // is read below. This gives the page a translated failure instead.
        if (!sano || !resultado) {
            resultado.emplace(nucleo::fallo(
                idioma::traducir("Ha fallado algo por dentro al hacer «{comando}». Se ha anotado para el informe de fallos.",
                                 {{"comando", e.nombre}})));
        }
    }
    // Taken from the table row, since inv.comando may already have been moved into the call
    // object.
    std::string nombre(e.nombre);
    // Text already written by the handler goes out as it is, without a second serialisation. If
    // the handler failed, that text is ignored and the error is sent.
    if (resultado->ok() && escrito) {
        Respuesta r;
        r.exito = true;
        r.json = std::move(*escrito);
        contestar(inv.contestar, nombre, std::move(r));
    } else if (resultado->ok())
        contestar(inv.contestar, nombre, exito(**resultado));
    else
        contestar(inv.contestar, nombre, error(texto_para_pagina(resultado->error())));
}

// An asynchronous call on its way to a worker. If the runtime drops the task without running it
// (the application is closing), the call still gets its one answer.
struct Pendiente {
    // Holds the declarations and the table row by pointer, so both must outlive the task; the
    // handler and the call are its own.
    Pendiente(const formas::Declaraciones* f, const EntradaComando* e, Manejador m, Invocacion inv)
        : f(f), e(e), m(std::move(m)), inv(std::move(inv)) {}
    // A copy would carry its own hecho flag, and its destructor could answer the same call again.
    Pendiente(const Pendiente&) = delete;
    Pendiente& operator=(const Pendiente&) = delete;

    void correr() {
        // Marked before the run, not after, so the destructor stays silent even if ejecutar leaves
        // by an exception, and a second correr does nothing.
        if (std::exchange(hecho, true)) return;
        ejecutar(*f, *e, m, std::move(inv));
    }

    ~Pendiente() {
        if (hecho) return;
        contestar(inv.contestar, std::string(e->nombre),
                  error(idioma::traducir("No se pudo terminar «{comando}»: la aplicación se está cerrando.",
                                         {{"comando", e->nombre}})));
    }

    const formas::Declaraciones* f;
    const EntradaComando* e;
    Manejador m;
    Invocacion inv;
    bool hecho = false;
};

}  // namespace

// ---- table -------------------------------------------------------------------------------------

const EntradaComando* buscar_comando(std::string_view nombre) {
    const auto& t = tabla_comandos();
    // Only the name takes part in the ordering; the mode and subsystem here are fillers.
    EntradaComando clave{nombre, Modo::sincrono, 0};
    auto it = std::lower_bound(t.begin(), t.end(), clave, generado::antes);
    // lower_bound gives the first row not ordered before the key, which may be a different name. A
    // missing five-letter name can land on a longer one, so equality is checked too.
    if (it == t.end() || it->nombre != nombre) return nullptr;
    return &*it;
}

// ---- bridge texts ------------------------------------------------------------------------------

std::string texto_no_encontrado(std::string_view comando) { return fmt::format("Command {} not found", comando); }

std::string texto_argumento_invalido(std::string_view clave, std::string_view comando, std::string_view descripcion) {
    // The description is often another of these texts. A missing key id of command abrir gives:
    // invalid args `id` for command `abrir`: command abrir missing required key id.
    return fmt::format("invalid args `{}` for command `{}`: {}", clave, comando, descripcion);
}

std::string texto_falta_clave(std::string_view comando, std::string_view clave) {
    return fmt::format("command {} missing required key {}", comando, clave);
}

std::string texto_cuerpo_bytes(std::string_view comando, std::string_view clave) {
    return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", comando, clave);
}

std::string clave_camel(std::string_view nombre) {
    std::string s;
    s.reserve(nombre.size());
    for (std::size_t i = 0; i < nombre.size(); ++i) {
        char c = nombre[i];
        // An underscore disappears only when a letter follows, and that letter becomes upper case:
        // juego_id gives juegoId. Before a digit, before another underscore or at the end it
        // stays, so fila_2 is unchanged and a__b gives a_B.
        if (c == '_' && i + 1 < nombre.size()) {
            char sig = nombre[i + 1];
            if ((sig >= 'a' && sig <= 'z') || (sig >= 'A' && sig <= 'Z')) {
                s.push_back(sig >= 'a' && sig <= 'z' ? static_cast<char>(sig - 'a' + 'A') : sig);
                // Skips the letter just written; the loop's own increment steps past the
                // underscore.
                ++i;
                continue;
            }
        }
        s.push_back(c);
    }
    return s;
}

std::string describir_tipo_erroneo(const Json& valor, std::string_view esperado) {
    return fmt::format("invalid type: {}, expected {}", nucleo::json::describir_valor(valor), esperado);
}

namespace detalle {

Resultado<bool> convertir_bool(const Json& v) {
    if (!v.is_boolean()) return nucleo::fallo(describir_tipo_erroneo(v, "a boolean"));
    return v.get<bool>();
}

Resultado<std::string> convertir_texto(const Json& v) {
    // No conversion is attempted: the number 5 is refused, not read as "5".
    if (!v.is_string()) return nucleo::fallo(describir_tipo_erroneo(v, "a string"));
    return v.get<std::string>();
}

Resultado<std::int64_t> convertir_entero(const Json& v, std::int64_t minimo, std::int64_t maximo) {
    // Accepts signed and unsigned integers, but not a number held as floating point, so 3.0 is
    // refused.
    if (!v.is_number_integer()) return nucleo::fallo(describir_tipo_erroneo(v, "an integer"));
    // Checked before the signed read, where a value above the signed range would wrap:
    // 18446744073709551615 would become -1 and could pass the range test.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(maximo))
        return nucleo::fallo(fmt::format("invalid value: {}, expected an integer from {} to {}", nucleo::json::describir_valor(v),
                                         minimo, maximo));
    auto n = v.get<std::int64_t>();
    if (n < minimo || n > maximo)
        return nucleo::fallo(fmt::format("invalid value: {}, expected an integer from {} to {}", nucleo::json::describir_valor(v),
                                         minimo, maximo));
    return n;
}

Resultado<std::uint64_t> convertir_natural(const Json& v, std::uint64_t maximo) {
    if (!v.is_number_integer()) return nucleo::fallo(describir_tipo_erroneo(v, "an integer"));
    // A negative value must be caught while still signed. Read as unsigned, -1 becomes
    // 18446744073709551615, which passes when maximo is that large.
    bool negativo = !v.is_number_unsigned() && v.get<std::int64_t>() < 0;
    if (negativo || v.get<std::uint64_t>() > maximo)
        return nucleo::fallo(
            fmt::format("invalid value: {}, expected an integer from 0 to {}", nucleo::json::describir_valor(v), maximo));
    return v.get<std::uint64_t>();
}

Resultado<double> convertir_real(const Json& v) {
    // Integers are accepted as well; beyond 2^53 a double may not hold them exactly.
    if (!v.is_number()) return nucleo::fallo(describir_tipo_erroneo(v, "a number"));
    return v.get<double>();
}

}  // namespace detalle

// ---- Llamada -----------------------------------------------------------------------------------

Llamada::Llamada(std::string comando, Json argumentos, bool cuerpo_bytes, std::string webview, std::string ventana)
    : comando_(std::move(comando)),
      argumentos_(std::move(argumentos)),
      cuerpo_bytes_(cuerpo_bytes),
      webview_(std::move(webview)),
      ventana_(std::move(ventana)) {}

// Has three outcomes: a pointer to the value, a null pointer for an absent optional key, or a
// failure. The pointer looks into argumentos_, so it is valid only while this call object lives.
Resultado<const Json*> Llamada::valor(const std::string& clave, bool opcional) const {
    if (cuerpo_bytes_)
        return nucleo::fallo(texto_argumento_invalido(clave, comando_, texto_cuerpo_bytes(comando_, clave)));
    if (argumentos_.is_object()) {
        auto it = argumentos_.find(clave);
        // A key present with JSON null is returned as a value, distinct from the null pointer that
        // means absent.
        if (it != argumentos_.end()) return &*it;
    }
    if (opcional) return static_cast<const Json*>(nullptr);
    return nucleo::fallo(texto_argumento_invalido(clave, comando_, texto_falta_clave(comando_, clave)));
}

// ---- Despachador -------------------------------------------------------------------------------

Despachador::Despachador()
    : Despachador([](std::string nombre, std::function<void()> tarea) {
          nucleo::lanzar(std::move(nombre), std::move(tarea));
      }) {}

Despachador::Despachador(Lanzador lanzador) : Despachador(std::move(lanzador), formas::declaradas()) {}

// Keeps the address of the declarations, which must therefore outlive the dispatcher and its
// pending tasks. The context current at construction is kept for every later call, and each table
// row starts with an empty handler.
Despachador::Despachador(Lanzador lanzador, const formas::Declaraciones& formas)
    : lanzador_(std::move(lanzador)),
      formas_(&formas),
      contexto_(nucleo::contexto_compartido()),
      manejadores_(NUMERO_COMANDOS) {}

Despachador::~Despachador() = default;

void Despachador::sincrono(std::string_view nombre, Manejador manejador) {
    registrar(nombre, Modo::sincrono, std::move(manejador));
}

void Despachador::asincrono(std::string_view nombre, Manejador manejador) {
    registrar(nombre, Modo::asincrono, std::move(manejador));
}

// Wiring mistakes throw here: an unknown name, a mode that differs from the table's, or an empty
// handler. Registering a name again replaces its handler.
void Despachador::registrar(std::string_view nombre, Modo modo, Manejador manejador) {
    const EntradaComando* e = buscar_comando(nombre);
    if (!e) throw std::logic_error(fmt::format("command {} is not in comandos.tsv", nombre));
    if (e->modo != modo)
        throw std::logic_error(fmt::format("command {} is {} in comandos.tsv", nombre,
                                           e->modo == Modo::sincrono ? "synchronous" : "asynchronous"));
    if (!manejador) throw std::logic_error(fmt::format("command {} registered without a handler", nombre));
    // The row's distance from the start of the table is the handler's index.
    manejadores_[static_cast<std::size_t>(e - tabla_comandos().data())] = std::move(manejador);
}

bool Despachador::registrado(std::string_view nombre) const {
    const EntradaComando* e = buscar_comando(nombre);
    return e && static_cast<bool>(manejadores_[static_cast<std::size_t>(e - tabla_comandos().data())]);
}

std::string Despachador::texto_sin_construir(const EntradaComando& e) {
    return idioma::traducir("«{comando}» todavía no está disponible: la parte de {area} aún no está construida.",
                            {{"comando", e.nombre}, {"area", idioma::traducir(nombre_area(e.subsistema))}});
}

// Affects only calls that arrive afterwards; those already past the check in atender_invocacion
// continue.
void Despachador::cerrar() { cerrado_.store(true); }

// Returns false only for a name outside the table, and then inv is still whole, so the caller can
// answer it. After true, inv may have been moved from.
bool Despachador::atender_invocacion(Invocacion& inv) {
    const EntradaComando* e = buscar_comando(inv.comando);
    if (!e) return false;
    // The report of a fault that ends the process names the last command.
    nucleo::caja_negra::comando(e->nombre.data());
    // Every command works for the application that built this dispatcher, whichever thread calls.
    nucleo::Ambito ambito(contexto_);
    // Comes after the lookup, so an unknown name is still reported as not found while closing.
    if (cerrado_.load()) {
        contestar(inv.contestar, inv.comando,
                  error(idioma::traducir("No se pudo terminar «{comando}»: la aplicación se está cerrando.",
                                         {{"comando", e->nombre}})));
        return true;
    }
    const Manejador& m = manejadores_[static_cast<std::size_t>(e - tabla_comandos().data())];
    if (e->modo == Modo::sincrono) {
        // A synchronous command holds the interface thread: a slow one freezes every window.
        const auto inicio = nucleo::reloj::monotono();
        ejecutar(*formas_, *e, m, std::move(inv));
        const auto duracion =
            std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::monotono() - inicio);
        if (duracion > kSincronoLento)
            nucleo::diag("despacho", "{} (síncrono) tardó {} ms", e->nombre, duracion.count());
        return true;
    }
    // The task owns a copy of the handler, not the dispatcher.
    auto p = std::make_shared<Pendiente>(formas_, e, m, std::move(inv));
    lanzador_(std::string(e->nombre), [p, c = contexto_] {
        nucleo::Ambito ambito(c);
        p->correr();
    });
    return true;
}

void Despachador::despachar(Invocacion inv) {
    if (atender_invocacion(inv)) return;
    contestar(inv.contestar, inv.comando, error(texto_no_encontrado(inv.comando)));
}

// Wraps a channel so that it carries exactly one answer. Copies of the returned function share one
// state, which answers for itself when the last copy disappears unused.
Contestar contestar_una_vez(Contestar canal, std::string comando, AnteRepeticion repeticion) {
    struct Estado {
        Contestar canal;
        std::string comando;
        AnteRepeticion repeticion;
        std::atomic<bool> contestada{false};

        void contestar(Respuesta r) {
            // The exchange is atomic, so if two threads answer at once only one sees false and
            // reaches the channel.
            if (contestada.exchange(true)) {
                nucleo::diag("despacho", "{}: segunda respuesta a una misma llamada, descartada", comando);
                if (repeticion == AnteRepeticion::parar) std::abort();
                return;
            }
            // Qualified because the member function of the same name hides the free one.
            puente::contestar(canal, comando, std::move(r));
        }
        ~Estado() {
            if (contestada.load()) return;
            nucleo::diag("despacho", "{}: la llamada se quedó sin respuesta", comando);
            puente::contestar(canal, comando, error(fmt::format("command {} ended without an answer", comando)));
        }
    };
    auto e = std::make_shared<Estado>();
    e->canal = std::move(canal);
    e->comando = std::move(comando);
    e->repeticion = repeticion;
    return [e](Respuesta r) { e->contestar(std::move(r)); };
}

std::string texto_para_pagina(const nucleo::Fallo& f) { return idioma::motivo(f); }

}  // namespace puente
