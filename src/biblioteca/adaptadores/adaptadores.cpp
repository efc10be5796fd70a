/*
 * Answers other areas' questions about library games by passing them to the library's own
 * functions, with the shared library and state as neighbours. Single questions go straight
 * through, while a round keeps one process listing for all its questions.
 */
#include "biblioteca/adaptadores/adaptadores.hpp"

#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/juegos/ocultar.hpp"

namespace biblioteca::adaptadores {

nucleo::Resultado<bool> JuegoEnMarcha::juego_en_ejecucion(const std::string& id) {
    biblioteca::Vecinos v;
    v.biblioteca = b_;
    v.estado = e_;
    return biblioteca::juego_en_ejecucion(v, id);
}

namespace {

// Its answers age with its listing, so a later check needs a new round.
class RondaDeLaBiblioteca final : public graficos::RondaEnEjecucion {
public:
    explicit RondaDeLaBiblioteca(biblioteca::Vecinos v) : v_(std::move(v)) {}
    nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) override {
        // Listed on the first question, so a round that asks nothing costs nothing.
        if (!programas_) programas_ = biblioteca::programas_en_marcha();
        return biblioteca::juego_en_ejecucion(v_, id, *programas_);
    }

private:
    biblioteca::Vecinos v_;
    std::optional<biblioteca::ProgramasEnMarcha> programas_;
};

}  // namespace

std::unique_ptr<graficos::RondaEnEjecucion> JuegoEnMarcha::ronda() {
    biblioteca::Vecinos v;
    v.biblioteca = b_;
    v.estado = e_;
    return std::make_unique<RondaDeLaBiblioteca>(std::move(v));
}

std::optional<replay::JuegoGrabable> BibliotecaParaGrabador::juego(const std::string& id) {
    auto j = biblioteca::juego_de_biblioteca(*b_, id);
    // A game without a folder is treated like an unknown id.
    if (!j || !j->carpeta) return std::nullopt;
    return replay::JuegoGrabable{j->nombre, *j->carpeta};
}

}  // namespace biblioteca::adaptadores
