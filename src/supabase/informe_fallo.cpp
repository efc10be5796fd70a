/*
 * Records the engine's faults along three routes: a failing thread, std::terminate, and the file
 * that a fatal fault left behind in an earlier run. The first two pass through
 * crear_informe_fallo, which gathers the thread, the application's state, the recent steps and the
 * trace; the third is parsed by fallo_de_informe_fatal into the same layout. Each route anonymises
 * and shortens its text before it is noted in the data folder. instalar sets all this up, and the
 * hooks find their data through one atomic pointer to a context that is not changed once
 * published.
 */
#include "supabase/informe_fallo.hpp"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <string_view>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fmt/core.h>

#include "nucleo/pasos.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/fallo_fatal.hpp"
#include "supabase/supabase.hpp"

namespace informe_fallo {

namespace {

// Limits both the converted live trace and the frames read from a fatal report.
constexpr std::size_t kMaxLineasTraza = 80;

// Besides what a report needs, it keeps the two hooks that were in place before these, so that a
// fault is still passed on to them.
struct Contexto {
    fs::path carpeta;
    std::string version;
    std::shared_ptr<Estado> estado;
    nucleo::ManejadorFallo anterior;
    std::terminate_handler terminar_anterior = nullptr;
};

// Installed once for the life of the process and read by failing threads without a lock, so a
// replaced context is never freed: every context installed stays owned by a list that is never
// destroyed (not even at exit, when a late fault may still read it).
std::atomic<const Contexto*> contexto{nullptr};
// Guards the list alone; threads that read the current context use the atomic pointer and take no
// lock.
std::mutex cerrojo_instalados;
auto& instalados = *new std::vector<std::unique_ptr<const Contexto>>();

// A fault while this thread is already building its report is not reported again.
thread_local bool informando = false;

std::string_view sin_blancos(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Runs `f` and falls back to `defecto` when it throws, so a state query that fails costs one field
// and not the whole report.
template <class F>
auto o(const F& f, decltype(f()) defecto) {
    try {
        return f();
    } catch (...) {
        return defecto;
    }
}

std::string nombre_hilo(const std::string& dado) {
    if (!dado.empty()) return dado;
    return plataforma::es_hilo_principal() ? "main" : "?";
}

// May throw; crear_informe_fallo catches whatever leaves it.
void informar(const Contexto& c, const InfoFallo& info) {
    std::int64_t minutos = 0;
    Estado& e = *c.estado;
    if (auto apertura = o([&] { return e.hora_de_apertura(); }, std::optional<nucleo::reloj::Mono::time_point>{})) {
        // Whole minutes, cut: 119 s is 1. A time that comes out negative counts as 0.
        auto s = std::chrono::duration_cast<std::chrono::seconds>(nucleo::reloj::monotono() - *apertura).count();
        minutos = s > 0 ? s / 60 : 0;
    }
    auto pantalla = o([&] { return e.pantalla(); }, std::optional<std::string>{}).value_or("");
    if (pantalla.empty()) pantalla = "?";
    auto estado = linea_estado(minutos, pantalla, o([&] { return e.potato_activo(); }, false),
                               o([&] { return e.potato_por_juego(); }, false), o([&] { return e.potato_bench_activo(); }, false));
    // A fault that brought no trace gets that of the current thread, taken at this point.
    auto traza = convertir_traza(info.traza.empty() ? plataforma::traza_actual() : info.traza, plataforma::modulo_en);
    auto texto = texto_informe(nombre_hilo(info.hilo), estado, nucleo::pasos_recientes(), traza);

    supabase::Fallo f;
    f.origen = "motor";
    // Anonymised first and shortened afterwards: a cut made earlier could split a piece of private
    // text so that it is no longer recognised, and the replacement could exceed the limit again.
    f.mensaje = nucleo::utf8::primeros(supabase::anonimizar(info.mensaje.value_or("panic")), supabase::kMaxMensaje);
    f.donde = nucleo::utf8::primeros(supabase::anonimizar(info.donde), supabase::kMaxDonde);
    f.detalle = nucleo::utf8::primeros(supabase::anonimizar(texto), supabase::kMaxDetalle);
    f.fecha = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H:%M");
    f.version = c.version;
    supabase::anotar_fallo_sin_esperar(c.carpeta, f);
}

void al_fallar_hilo(const nucleo::FalloHilo& f) {
    InfoFallo info;
    info.hilo = f.hilo;
    if (!f.donde.empty()) info.donde = f.donde;
    info.traza = f.traza;
    // The runtime's word for a fault that carried no text.
    if (f.mensaje != "excepción desconocida") info.mensaje = f.mensaje;
    crear_informe_fallo(info);
    // The pointer can still be null here, because instalar sets the hook before it publishes its
    // first context.
    if (auto c = contexto.load(); c && c->anterior) c->anterior(f);
}

[[noreturn]] void al_terminar() {
    // The first thread to arrive makes the report; a later one skips it and goes on to the end of
    // the process.
    static std::atomic<bool> una_vez{false};
    if (!una_vez.exchange(true)) {
        InfoFallo info;
        info.hilo = nucleo::nombre_hilo_actual();
        // The place and trace of the throw are an extra: if reading them throws, the report
        // continues with what was already filled in.
        try {
            if (auto l = plataforma::lanzamiento_actual()) {
                if (!l->donde.empty()) info.donde = std::move(l->donde);
                info.traza = std::move(l->traza);
            }
        } catch (...) {
        }
        // Rethrowing is the way to learn the type of an unknown exception. Terminate can also be
        // called with none, as when a joinable std::thread is destroyed; the message then stays
        // empty and informar writes "panic".
        if (auto e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                info.mensaje = x.what();
            } catch (const std::string& s) {
                info.mensaje = s;
            } catch (const char* s) {
                info.mensaje = s;
            } catch (...) {
            }
        }
        crear_informe_fallo(info);
    }
    // The abort below ends the process with a signal; this report covers it.
    plataforma::fallo_fatal_informado();
    auto c = contexto.load();
    // The earlier handler normally ends the process itself; the abort covers one that returns or
    // is missing.
    if (c && c->terminar_anterior) c->terminar_anterior();
    std::abort();
}

}  // namespace

std::string linea_estado(std::int64_t minutos, std::string_view pantalla, bool potato, bool al_jugar, bool bench) {
    return fmt::format("abierto: {} min · pantalla: {} · POTATO: {} · al jugar: {} · Benchvyr: {}", minutos, pantalla,
                       potato, al_jugar, bench);
}

// Keeps the lines that look like numbered frames and drops the rest. With a module `app.exe` at
// base 0x140000000, "3: 0x1400012ab - foo" becomes "app.exe+0x12ab foo".
std::string convertir_traza(std::string_view traza, const BuscarModulo& modulo) {
    std::vector<std::string> salida;
    std::size_t inicio = 0;
    while (inicio <= traza.size() && salida.size() < kMaxLineasTraza) {
        auto fin = traza.find('\n', inicio);
        auto linea = traza.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
        // One past the end marks that the last line was taken; the loop's `<=` would otherwise
        // repeat an empty line after it.
        inicio = fin == std::string_view::npos ? traza.size() + 1 : fin + 1;
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        linea = sin_blancos(linea);

        // A source position belongs to the frame above it, so one that comes before any kept frame
        // is dropped. Kept positions count towards the line limit as well.
        if (linea.substr(0, 3) == "at ") {
            if (!salida.empty()) salida.push_back("    en " + std::string(linea.substr(3)));
            continue;
        }
        auto dos_puntos = linea.find(':');
        if (dos_puntos == std::string_view::npos) continue;
        auto numero = linea.substr(0, dos_puntos);
        if (!numero.empty() && numero.front() == '+') numero.remove_prefix(1);
        if (numero.empty() || numero.find_first_not_of("0123456789") != std::string_view::npos) continue;
        auto resto = sin_blancos(linea.substr(dos_puntos + 1));
        if (resto.substr(0, 2) != "0x") continue;
        resto.remove_prefix(2);
        auto guion = resto.find(" - ");
        auto hex = resto.substr(0, guion);
        auto simbolo = guion == std::string_view::npos ? std::string_view{} : sin_blancos(resto.substr(guion + 3));
        std::uint64_t direccion = 0;
        // Sixteen hexadecimal digits fill 64 bits, so a longer number cannot be an address that
        // fits `direccion`.
        if (hex.empty() || hex.size() > 16) continue;
        auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), direccion, 16);
        // The digits must reach the end of the text; "12zz" is refused and not read as 0x12.
        if (ec != std::errc() || p != hex.data() + hex.size()) continue;

        std::string texto;
        // An offset within a module stays comparable between runs, while the absolute address
        // moves with the place where the module is loaded. Without a lookup function or a match
        // the absolute address is kept.
        auto m = modulo ? modulo(static_cast<std::uintptr_t>(direccion)) : std::nullopt;
        if (m) {
            // Keeps the file name alone, after either kind of slash, so the folders of the path
            // stay out of the report.
            auto barra = m->ruta.find_last_of("\\/");
            auto nombre = barra == std::string::npos ? m->ruta : m->ruta.substr(barra + 1);
            if (nombre.empty()) nombre = "?";
            texto = fmt::format("{}+0x{:x}", nombre, direccion - m->base);
        } else {
            texto = fmt::format("0x{:x}", direccion);
        }
        if (!simbolo.empty() && simbolo != "<unknown>") texto += " " + std::string(simbolo);
        salida.push_back(std::move(texto));
    }
    std::string r;
    for (const auto& l : salida) {
        if (!r.empty()) r += '\n';
        r += l;
    }
    return r;
}

std::string texto_informe(std::string_view hilo, std::string_view estado, std::string_view pasos,
                          std::string_view traza) {
    return fmt::format("hilo: {}\n{}\n-- últimos pasos --\n{}\n-- traza --\n{}", hilo, estado, pasos, traza);
}

// Lets no exception out, since it runs inside a fault hook and a terminate handler. Before the
// first instalar it does nothing.
void crear_informe_fallo(const InfoFallo& info) {
    auto c = contexto.load();
    if (!c || informando) return;
    informando = true;
    try {
        informar(*c, info);
    } catch (...) {
        // The report is lost; the fault itself goes on to the previous hook.
    }
    informando = false;
}

namespace {

// The list owns a context before its address is published. The address stays good while the vector
// grows, because the vector moves the owning pointers and not the contexts.
const Contexto* conservar(std::unique_ptr<const Contexto> c) {
    std::lock_guard g(cerrojo_instalados);
    instalados.push_back(std::move(c));
    return instalados.back().get();
}

}  // namespace

void instalar(fs::path carpeta, std::string version, std::shared_ptr<Estado> estado) {
    if (!estado) throw std::logic_error("the fault report needs the application's state");
    // The last run's file is collected before the handler is armed on the same path, so a new
    // fault cannot get in its way. Both steps need `carpeta` before it is moved into the context.
    recoger_fallo_fatal(carpeta);
    plataforma::armar_fallo_fatal(carpeta / kArchivoFatal, version);
    auto c = std::make_unique<Contexto>(Contexto{std::move(carpeta), std::move(version), std::move(estado), nullptr, nullptr});
    if (auto* viejo = contexto.load()) {
        // Installing again (tests) keeps the hooks that were there before the first installation.
        c->anterior = viejo->anterior;
        // Asking set_terminate again would return al_terminar itself as the earlier handler, and
        // it would then call itself without end.
        c->terminar_anterior = viejo->terminar_anterior;
    } else {
        c->anterior = nucleo::fijar_manejador_fallos(al_fallar_hilo);
        c->terminar_anterior = std::set_terminate(al_terminar);
    }
    contexto.store(conservar(std::move(c)));
}

namespace {

// Far more than a report holds (a few header lines and 64 frames).
constexpr std::size_t kMaxInformeFatal = 64 * 1024;

}  // namespace

bool recoger_fallo_fatal(const fs::path& carpeta) {
    const fs::path ruta = carpeta / kArchivoFatal;
    std::error_code ec;
    if (!fs::is_regular_file(ruta, ec)) return false;
    std::string texto;
    {
        std::ifstream f(ruta, std::ios::binary);
        // Reads at most the limit and then shrinks to what was really read; a file that cannot be
        // opened gives an empty text and a report full of "?".
        texto.resize(kMaxInformeFatal);
        f.read(texto.data(), static_cast<std::streamsize>(texto.size()));
        texto.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, f.gcount())));
    }
    // Noted before the file is removed: a stop between the two steps can repeat the report but not
    // lose it.
    supabase::anotar_fallo(carpeta, fallo_de_informe_fatal(texto));
    fs::remove(ruta, ec);
    return true;
}

// Expects lines of "key: value", then a line "traza:", then one frame on each line. Lines before
// the trace that do not fit are ignored.
supabase::Fallo fallo_de_informe_fatal(std::string_view texto) {
    texto = texto.substr(0, kMaxInformeFatal);
    std::map<std::string, std::string, std::less<>> campos;
    std::vector<std::string> marcos;
    bool en_traza = false;
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        auto fin = texto.find('\n', inicio);
        if (fin == std::string::npos) fin = texto.size();
        std::string_view linea = std::string_view(texto).substr(inicio, fin - inicio);
        inicio = fin + 1;
        // After the mark every line is a frame, even one that contains ": ".
        if (en_traza) {
            if (!linea.empty() && marcos.size() < kMaxLineasTraza) marcos.emplace_back(linea);
            continue;
        }
        if (linea == "traza:") {
            en_traza = true;
            continue;
        }
        // Split at the first ": ", so a value may contain another. When a key is repeated, emplace
        // keeps its first value.
        if (auto dos = linea.find(": "); dos != std::string_view::npos)
            campos.emplace(std::string(linea.substr(0, dos)), std::string(linea.substr(dos + 2)));
    }
    auto campo = [&](const char* k) {
        auto it = campos.find(k);
        // A missing key and an empty value read the same, "?".
        return it == campos.end() || it->second.empty() ? std::string("?") : it->second;
    };
    std::int64_t abierto = 0, hora = 0;
    // Text that is not a number, such as the "?" of a missing key, leaves the 0 set above.
    // `abierto` holds seconds: 7260 is shown as 121 min.
    for (auto [k, v] : {std::pair{"abierto", &abierto}, std::pair{"hora", &hora}}) {
        const std::string t = campo(k);
        std::from_chars(t.data(), t.data() + t.size(), *v);
    }
    std::string traza;
    for (const auto& m : marcos) traza += (traza.empty() ? "" : "\n") + m;
    const std::string estado = fmt::format("abierto: {} min · pantalla: {} · último comando: {}", abierto / 60,
                                           campo("pantalla"), campo("comando"));
    const std::string texto_informe_fatal =
        texto_informe(campo("hilo"), estado, "(una señal no los lee)", traza);

    supabase::Fallo f;
    f.origen = "motor";
    f.mensaje = nucleo::utf8::primeros(supabase::anonimizar("señal " + campo("senal")), supabase::kMaxMensaje);
    // The first frame stands for the place of the fault.
    f.donde = nucleo::utf8::primeros(supabase::anonimizar(marcos.empty() ? std::string("?") : marcos.front()),
                                     supabase::kMaxDonde);
    f.detalle = nucleo::utf8::primeros(supabase::anonimizar(texto_informe_fatal), supabase::kMaxDetalle);
    // The time of the fault itself when the file gives one, otherwise the time of collecting it.
    f.fecha = nucleo::reloj::hora_local(
        hora > 0 ? nucleo::reloj::Sistema::time_point(std::chrono::seconds(hora)) : nucleo::reloj::ahora(), "%Y-%m-%d %H:%M");
    // Taken from the file, since the program that collects the report may be a newer version than
    // the one that failed.
    f.version = campo("version");
    return f;
}

// Later reports no longer query the application's state, while folder, version and earlier hooks
// carry over. A thread that already loaded the old context can go on using it, because the list
// still owns it together with its share of the state.
void olvidar_estado() {
    auto* viejo = contexto.load();
    if (!viejo) return;
    contexto.store(conservar(std::make_unique<const Contexto>(
        Contexto{viejo->carpeta, viejo->version, std::make_shared<EstadoDesconocido>(), viejo->anterior,
                 viejo->terminar_anterior})));
}

}  // namespace informe_fallo
