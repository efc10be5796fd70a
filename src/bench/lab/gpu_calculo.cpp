/*
 * Runs the graphics compute test in a child process and reads its progress and results as lines of
 * JSON. The same message reader serves a quick probe, which only asks whether the card can run the
 * tests, and the full run, which follows one repetition to its result, failure or cancellation.
 * Both start the child and end by killing it or waiting for it. The probe is also offered as the
 * asynchronous command "bench_vulkan".
 */
#include "bench/lab/gpu_calculo.hpp"

#include <array>

#include "bench/grafica.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/despachador.hpp"

namespace bench::lab {

namespace {

using nucleo::json::campo_leido;

// The child's lines are only ever read.
constexpr std::array kCamposInfo{
    campo_leido<&Info::adaptador>("adaptador"),
    campo_leido<&Info::version>("version"),
    campo_leido<&Info::driver>("driver"),
    campo_leido<&Info::tipo>("tipo"),
};

constexpr std::array kCamposCalculo{
    campo_leido<&Calculo::lectura>("lectura"),
    campo_leido<&Calculo::escritura>("escritura"),
    campo_leido<&Calculo::copia>("copia"),
    campo_leido<&Calculo::errores_vram>("errores_vram"),
    campo_leido<&Calculo::tflops>("tflops"),
    campo_leido<&Calculo::subida>("subida"),
    campo_leido<&Calculo::bajada>("bajada"),
    campo_leido<&Calculo::visible_mb>("visible_mb"),
    campo_leido<&Calculo::vram_mb>("vram_mb"),
    campo_leido<&Calculo::curva>("curva"),
};

// A line may carry several of these at once, and ejecutar_calculo looks at each in turn.
constexpr std::array kCamposMensajeCalculo{
    campo_leido<&MensajeCalculo::error>("error"),
    campo_leido<&MensajeCalculo::calculo>("calculo"),
    campo_leido<&MensajeCalculo::info>("info"),
    campo_leido<&MensajeCalculo::avance>("avance"),
};

}  // namespace

void from_json(const Json& j, Info& i) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("info: expected an object");
    nucleo::json::leer_campos(j, i, kCamposInfo);
}

// A curve point travels as a pair, so [32, 95.5] gives bloque 32 and ns 95.5. Any other length is
// rejected, not cut or padded.
void from_json(const Json& j, PuntoCurva& p) {
    if (!j.is_array() || j.size() != 2) throw nucleo::json::ErrorJson("curva: expected two numbers");
    nucleo::json::leer_estricto(j[0], p.bloque);
    nucleo::json::leer_estricto(j[1], p.ns);
}

void from_json(const Json& j, Calculo& c) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("calculo: expected an object");
    nucleo::json::leer_campos(j, c, kCamposCalculo);
}

void from_json(const Json& j, MensajeCalculo& m) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("expected an object");
    nucleo::json::leer_campos(j, m, kCamposMensajeCalculo);
}

// Gives nullopt for a line that does not yield a message, leaving each caller to decide: the probe
// treats it as a closed channel, while the full run skips it.
std::optional<MensajeCalculo> leer_mensaje_calculo(std::string_view linea) {
    auto m = nucleo::json::registro_de_texto<MensajeCalculo>(linea);
    if (!m) return std::nullopt;
    return std::move(*m);
}

// Returns nullopt when the child's first message carries no error, and otherwise the code or text
// that says why the tests cannot run.
std::optional<std::string> sondear_gpu() {
    auto h = grafica::arrancar({std::string(kModoCalculo), std::string(kSonda)});
    // The child could not even start: the tests could not either.
    if (!h) return std::string(kCodigoNoArranca);
    std::optional<std::string> respuesta;
    // The deadline is fixed once and each wait gets only what is left of it, so waking up without
    // a line does not extend the total.
    const auto limite = nucleo::reloj::monotono() + kEsperaSonda;
    for (;;) {
        const auto ahora = nucleo::reloj::monotono();
        if (ahora >= limite) {
            respuesta = std::string(kCodigoSinRespuesta);
            break;
        }
        auto r = h->lineas.recibir(std::chrono::duration_cast<std::chrono::milliseconds>(limite - ahora));
        if (std::holds_alternative<grafica::CanalLineas::Cerrado>(r)) {
            respuesta = std::string(kCodigoCerrada);
            break;
        }
        if (auto* linea = std::get_if<std::string_view>(&r)) {
            // A first line that does not read tells nothing about the card: as good as none.
            if (auto m = leer_mensaje_calculo(*linea)) respuesta = m->error;
            else respuesta = std::string(kCodigoCerrada);
            break;
        }
    }
    // Every way out of the loop passes here, so the child does not outlive the probe even after it
    // has answered.
    grafica::matar_hijo(*h->hijo);
    return respuesta;
}

// Runs one repetition in a child of its own and blocks until it ends. repeticion counts from 0
// and, with repeticiones, only places the progress inside the share given by inicio and tramo.
SalidaCalculo ejecutar_calculo(std::size_t repeticion, std::size_t repeticiones, double inicio, double tramo,
                               const std::atomic<bool>& parar, const AvisoFase& avisar) {
    static const std::string kFase = "lab_gpu_calculo";
    if (avisar) avisar(kFase, inicio);
    auto h = grafica::arrancar({std::string(kModoCalculo)});
    if (!h) return ErrorCalculo{h.error().mensaje};
    // A stop requested while the child was starting is caught here, before the first wait for a
    // line.
    if (parar.load()) {
        grafica::matar_hijo(*h->hijo);
        return CalculoCancelado{};
    }
    std::optional<Info> info;
    auto ultima = nucleo::reloj::monotono();
    // Avoids a division by zero when no repetitions are given.
    const double n = static_cast<double>(repeticiones == 0 ? 1 : repeticiones);
    for (;;) {
        // Waiting in short turns lets the stop flag and the silence limit be checked even when the
        // child writes nothing.
        auto r = h->lineas.recibir(kTurno);
        if (std::holds_alternative<grafica::CanalLineas::Cerrado>(r)) {
            grafica::esperar_hijo(*h->hijo);
            return ErrorCalculo{std::string(kCodigoCerrada)};
        }
        if (auto* linea = std::get_if<std::string_view>(&r)) {
            // Any line counts as a sign of life, even one that does not parse. The limit is
            // therefore on silence, not on the length of the test.
            ultima = nucleo::reloj::monotono();
            if (auto m = leer_mensaje_calculo(*linea)) {
                // Adapter details may come in an earlier line than the result, so they are kept
                // until it arrives. Taking them first also covers a line that brings both.
                if (m->info) info = std::move(m->info);
                if (m->avance && avisar)
                    avisar(kFase, inicio + tramo * (static_cast<double>(repeticion) + *m->avance) / n);
                // A result is final and is looked at before the error, so a line with both counts
                // as done. After a final message the child is waited for, not killed, since it has
                // finished its work.
                if (m->calculo) {
                    grafica::esperar_hijo(*h->hijo);
                    return CalculoHecho{std::move(*m->calculo), std::move(info)};
                }
                if (m->error) {
                    grafica::esperar_hijo(*h->hijo);
                    return ErrorCalculo{std::move(*m->error)};
                }
            }
        } else if (nucleo::reloj::monotono() - ultima >= kSilencioMaximo) {
            grafica::matar_hijo(*h->hijo);
            return ErrorCalculo{std::string(kCodigoSinRespuesta)};
        }
        // Checked after the line is handled, so a result that has already arrived is returned even
        // if a stop was requested meanwhile.
        if (parar.load()) {
            grafica::matar_hijo(*h->hijo);
            return CalculoCancelado{};
        }
    }
}

// The answer is JSON null when the probe found no problem, or a string with its code. An error
// result means the task itself failed, not the card.
void registrar_vulkan(puente::Despachador& d) {
    d.asincrono("bench_vulkan", [](puente::Llamada&) -> nucleo::Resultado<Json> {
        // The probe waits for a child for up to 20 s: on the blocking pool, not on a worker.
        auto r = nucleo::lanzar_con_respuesta<std::optional<std::string>>(
                     "bench_vulkan", [] { return nucleo::Resultado<std::optional<std::string>>(sondear_gpu()); },
                     idioma::traducir("La tarea se interrumpió"))
                     .get();
        if (!r) return r.error();
        return *r ? Json(**r) : Json(nullptr);
    });
}

}  // namespace bench::lab
