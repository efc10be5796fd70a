#include "bench/lab/estres_prueba.hpp"

#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "bench/estado.hpp"
#include "bench/estres_fin.hpp"
#include "bench/estres_historial.hpp"
#include "bench/estres_limites.hpp"
#include "bench/estres_pasar.hpp"
#include "hw/estado.hpp"
#include "hw/hw.hpp"
#include "nucleo/contexto.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace bench::estres {

namespace {

constexpr auto kEsperaSalida = std::chrono::seconds(5);
constexpr auto kPasoSalida = std::chrono::milliseconds(50);

class MotorDelEquipo final : public Motor, public puente::DeArea {
public:
    MotorDelEquipo() : DeArea("bench") {}
    nucleo::Resultado<Estres> correr(Estado& estado, const hw::Hw& h, const Opciones& o) override {
        return pasar(estado, h, o);
    }
};

// The engine on a thread of its own; nothing when it ended abnormally (it threw, or the thread
// could not be started).
std::optional<nucleo::Resultado<Estres>> correr_en_hilo(Motor& motor, Estado& e, const hw::Hw& h,
                                                        const Opciones& o) {
    std::optional<nucleo::Resultado<Estres>> r;
    try {
        // The engine's events and files are this application's.
        std::thread hilo([&, contexto = nucleo::contexto_compartido()] {
            nucleo::Ambito ambito(contexto);
            try {
                r.emplace(motor.correr(e, h, o));
            } catch (const std::exception& ex) {
                nucleo::diag("bench", "la prueba de estrés ha fallado: {}", ex.what());
            } catch (...) {
                nucleo::diag("bench", "la prueba de estrés ha fallado");
            }
        });
        hilo.join();
    } catch (const std::system_error& ex) {
        nucleo::diag("bench", "la prueba de estrés no ha podido empezar: {}", ex.what());
    }
    return r;
}

}  // namespace

std::shared_ptr<Motor> motor_del_equipo() { return std::make_shared<MotorDelEquipo>(); }

nucleo::Resultado<Estres> pasar_prueba(const Opciones& o, const VecinosPrueba& v) {
    Estado& e = *v.estado;
    // Each check refuses before anything is changed, so a refused call leaves a running test as it was.
    if (!o.cpu && !o.ram && !o.gpu && !o.potencia) return nucleo::fallo(idioma::traducir("Elige qué quieres probar"));
    if (v.juego->juego_abierto()) return nucleo::fallo(idioma::traducir("Cierra el juego antes de pasar la prueba"));
    if (!temperatura_disponible(*e.lecturas))
        return nucleo::fallo(idioma::traducir(
            "Sin la temperatura del procesador no se puede vigilar el calor: activa los sensores avanzados (abajo) y "
            "vuelve a empezar."));
    {
        // Under the history's lock, so a history read sees the flag and the in-progress file together:
        // it never takes the file of a run that starts while it reads for one that hung.
        auto cerrojo = bloqueo_historial();
        if (e.prueba_en_curso.exchange(true)) return nucleo::fallo(idioma::traducir("Ya se está pasando una prueba"));
    }

    e.estres_en_marcha.store(true);
    // Every way out from here frees both flags, so a failed run never blocks the next one.
    struct Libre {
        Estado& e;
        ~Libre() {
            e.prueba_en_curso.store(false);
            e.estres_en_marcha.store(false);
        }
    } libre{e};
    e.parada_por_salida.store(false);
    e.parar.store(false);
    e.cargar_limites();
    const hw::Hw h = hw::leer_hw(*v.hw).value_or(hw::Hw{});

    auto r = correr_en_hilo(*v.motor, e, h, o);

    // The in-progress file goes while the test still counts as running: a history read in between
    // must not take the live test's file in as one that hung.
    {
        auto cerrojo = bloqueo_historial();
        if (auto ruta = ruta_en_curso()) {
            std::error_code ec;
            std::filesystem::remove(*ruta, ec);
        }
        e.prueba_en_curso.store(false);
    }
    if (!r) return nucleo::fallo(idioma::traducir("La prueba de estrés ha fallado"));
    if (!*r) return std::move(*r);

    Estres& res = **r;
    res.kestrun = v.version;
    {
        auto cerrojo = bloqueo_historial();
        guardar_resultado(res);
    }
    try {
        nucleo::emitir("estres_fin", Json(res));
    } catch (const std::exception& ex) {
        nucleo::diag("bench", "estres_fin no se ha podido enviar: {}", ex.what());
    }
    const bool por_salida = e.parada_por_salida.load();
    if (o.aviso && !por_salida) texto_final(res);
    if ((o.al_acabar == "apagar" || o.al_acabar == "suspender") && res.fin != "cancelada" && !por_salida && e.apagado)
        e.apagado->apagar_al_acabar(o.al_acabar);
    return std::move(*r);
}

void parar_al_salir(Estado& e) {
    if (e.apagado) e.apagado->no_apagar();
    if (!e.estres_en_marcha.load()) return;
    e.parada_por_salida.store(true);
    e.parar.store(true);
    const auto hasta = nucleo::reloj::monotono() + kEsperaSalida;
    while (e.estres_en_marcha.load() && nucleo::reloj::monotono() < hasta) nucleo::reloj::dormir(kPasoSalida);
    if (e.estres_en_marcha.load()) nucleo::diag("bench", "la prueba de estrés no ha parado en 5 s");
}

void conectar_prueba(puente::Despachador& d, puente::Conexiones& c, VecinosPrueba v) {
    c.anotar("bench", "juego_abierto_estres", v.juego);
    c.anotar("bench", "motor_estres", v.motor);
    d.asincrono("estres_pasar", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto o = ll.argumento<Opciones>("opciones");
        if (!o) return o.error();
        auto r = nucleo::esperar_en_bloqueante<Estres>(
            "estres_pasar", [v, o = std::move(*o)]() { return pasar_prueba(o, v); },
            idioma::traducir("La tarea se interrumpió"));
        if (!r) return r.error();
        return Json(*r);
    });
}

}  // namespace bench::estres
