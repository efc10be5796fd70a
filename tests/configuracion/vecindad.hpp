/*
 * Lets tests of the general commands run without the real neighbouring areas. A test fills the
 * functions it cares about in a shared set of answers, and one object that implements all the
 * capability interfaces forwards each call to its function. vecinos builds that object and puts it
 * in every capability slot, next to the library, the settings and the backend state the test
 * passes. The answers are looked up at each call, so a test can change them after the neighbours
 * are built.
 */
#pragma once
// The other areas as the general commands see them: one fake provider of every capability,
// answering from entries a test fills. An empty entry does nothing, answers "no", or, where the
// capability can refuse, refuses as an area not built does.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "configuracion/configuracion.hpp"
#include "fichas/personajes.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "supabase/supabase.hpp"

namespace prueba_configuracion {

// What the fake does for each capability. An empty function is a valid entry with its own default,
// so a test names only the calls it wants to watch or steer.
struct Respuestas {
    std::function<void()> despertar_vigilante;
    std::function<void()> actualizar_menu_bandeja;
    std::function<void(std::vector<biblioteca::Juego>)> contribuir_en_segundo_plano;
    std::function<bool()> copias_en_marcha;
    std::function<void()> parar_estres;
    std::function<void()> guardar_ventanas;
    std::function<void(int)> terminar_aplicacion;
    std::function<nucleo::Resultado<void>()> reiniciar;
    std::function<nucleo::Resultado<void>()> entrar_potato;
    std::function<Json()> descubiertos_pendientes;
    std::function<nucleo::Resultado<std::optional<std::string>>(const configuracion::Dialogo&)> elegir_archivo;
    std::function<void()> sincronizar_graficos;
};

// The one object stands for all the neighbours, so calls to different capabilities end up in the
// same Respuestas and a test can follow their order across areas.
class Vecindad final : public configuracion::Shell,
                       public configuracion::Presencia,
                       public configuracion::Contribucion,
                       public configuracion::CopiasEnMarcha,
                       public configuracion::Estres,
                       public configuracion::EntrarPotato,
                       public configuracion::Descubiertos,
                       public configuracion::Graficos,
                       public configuracion::LectoresDatos,
                       public puente::DeArea {
public:
    explicit Vecindad(std::shared_ptr<Respuestas> r) : DeArea("prueba"), r_(std::move(r)) {}

    // Every capability from one set of answers, over this library and this settings state.
    static configuracion::Vecinos vecinos(std::shared_ptr<Respuestas> r, std::shared_ptr<biblioteca::Biblioteca> b,
                                          std::shared_ptr<configuracion::Estado> e = std::make_shared<configuracion::Estado>(),
                                          std::shared_ptr<supabase::Estado> s = std::make_shared<supabase::Estado>()) {
        // Shared by all nine capability slots below, which keep it alive together once this local
        // pointer is gone.
        auto v = std::make_shared<Vecindad>(std::move(r));
        // The values go by position, so their order has to match the fields of Vecinos. The
        // characters store is new on each call. The settings and backend states are also new
        // unless passed in, so a test that wants to look at them afterwards has to hand over its
        // own pointers.
        return {std::move(e), std::move(b), nullptr, v, v, v, v, v, v, v, v, v, std::make_shared<personajes::Almacen>(),
                std::move(s), nullptr};
    }

    void actualizar_menu_bandeja() override { hacer(r_->actualizar_menu_bandeja); }
    void guardar_ventanas() override { hacer(r_->guardar_ventanas); }
    void terminar_aplicacion(int codigo) override {
        if (r_->terminar_aplicacion) r_->terminar_aplicacion(codigo);
    }
    nucleo::Resultado<void> reiniciar() override { return intentar(r_->reiniciar, "reiniciar_kestrun"); }
    nucleo::Resultado<std::optional<std::string>> elegir_archivo(const configuracion::Dialogo& d) override {
        // An empty entry is a success with no path, as when a dialog closes without a choice, and
        // not a failure.
        return r_->elegir_archivo ? r_->elegir_archivo(d) : std::optional<std::string>{};
    }
    void despertar_vigilante() override { hacer(r_->despertar_vigilante); }
    // No other area's owner judges a file here: the copy tests bring their own readers.
    std::optional<bool> lee(std::string_view, const Json&) override { return std::nullopt; }
    void contribuir_en_segundo_plano(std::vector<biblioteca::Juego> juegos) override {
        if (r_->contribuir_en_segundo_plano) r_->contribuir_en_segundo_plano(std::move(juegos));
    }
    // The check on the function itself comes first, so an empty entry answers false without being
    // called.
    bool copias_en_marcha() override { return r_->copias_en_marcha && r_->copias_en_marcha(); }
    void parar_estres() override { hacer(r_->parar_estres); }
    nucleo::Resultado<void> entrar_potato() override { return intentar(r_->entrar_potato, "potato_entrar"); }
    Json descubiertos_pendientes() override {
        // The default is an empty list rather than null, so a caller can go through it as usual.
        return r_->descubiertos_pendientes ? r_->descubiertos_pendientes() : Json::array();
    }
    void sincronizar_graficos() override { hacer(r_->sincronizar_graficos); }

private:
    static void hacer(const std::function<void()>& f) {
        // Calling an empty std::function throws std::bad_function_call, hence the check.
        if (f) f();
    }
    // For the capabilities that return a result. With no function it fails with the dispatcher's
    // own text for a command that is not built, so tests see the same message as callers do. The
    // name must be one that buscar_comando knows, as its result is dereferenced with no check.
    static nucleo::Resultado<void> intentar(const std::function<nucleo::Resultado<void>()>& f, const char* comando) {
        if (f) return f();
        return nucleo::fallo(puente::Despachador::texto_sin_construir(*puente::buscar_comando(comando)));
    }
    std::shared_ptr<Respuestas> r_;
};

}  // namespace prueba_configuracion
