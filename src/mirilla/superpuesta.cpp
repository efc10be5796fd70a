#include "mirilla/superpuesta.hpp"

#include <algorithm>

#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace superpuesta {

std::string nombre_guardado(std::string_view nombre) {
    const std::string t(nucleo::texto::recortar(nombre));
    return nucleo::utf8::caracteres(t) > kMaxNombre ? nucleo::utf8::primeros(t, kMaxNombre) : t;
}

std::uint64_t fecha_ahora() {
    const std::int64_t s = nucleo::reloj::segundos_utc();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

Capa::Capa(mirilla::Capas& capas, std::string clase) : capas_(capas), clase_(std::move(clase)) {}

bool Capa::iniciar() {
    // Read before the window is made: a change while it is being made replaces it at once.
    generacion_ = capas_.generacion_capturas.load(std::memory_order_acquire);
    ventana_ = mirilla::crear_ventana_capa(capas_, clase_);
    if (!ventana_) return false;
    mirilla::avisar_sin_compositor(capas_);
    return true;
}

bool Capa::atender(bool excluir) {
    ventana_->atender_mensajes();
    // The recorder keeps the user's choice; every overlay follows it within a pass.
    mirilla::fijar_excluir_capturas(capas_, excluir);
    return mirilla::renovar_ventana_capa(capas_, ventana_, generacion_, clase_);
}

bool Capa::juego_nuevo(const std::vector<std::string>& juegos) {
    const bool nuevo = std::any_of(juegos.begin(), juegos.end(), [&](const std::string& id) {
        return std::find(juegos_antes_.begin(), juegos_antes_.end(), id) == juegos_antes_.end();
    });
    juegos_antes_ = juegos;
    return nuevo;
}

void Capa::mantener_atajo(bool querido, std::atomic<bool>& bandera, const std::function<void()>& avisar) {
    using namespace std::chrono_literals;
    const auto ahora = nucleo::reloj::monotono();
    // The keeper registers at its first pass and after every change of the shortcuts by itself;
    // here it learns when the shortcut's use changes.
    if (querido_ != querido) {
        querido_ = querido;
        bandera.store(querido, std::memory_order_release);
        atajo_intento_ = ahora;
        avisar();
    } else if (querido && ahora - atajo_intento_ >= 5s) {
        atajo_intento_ = ahora;
        avisar();
    }
}

bool Capa::juego_delante(const mirilla::MonitorJuego& delante, const std::vector<std::string>& juegos,
                         const mirilla::DeJuego& de_juego) {
    return delante.pantalla_completa && mirilla::juego_en_primer_plano(capas_, juegos, de_juego);
}

void pasar_hasta(std::stop_token parada, nucleo::reloj::Despertador& despertador,
                 const std::function<std::optional<std::chrono::milliseconds>()>& pasada) {
    while (!parada.stop_requested())
        if (!despertador.esperar(parada, pasada().value_or(kReposo))) break;
}

}  // namespace superpuesta
