/*
 * Connects the contribution module to the library, the catalogue, the stored sessions and the
 * hardware and network readings. Pasadas turns the various triggers into two kinds of call:
 * lanzar_envio, or enviar_contribuciones where the caller needs the result. The other classes are
 * thin adapters that supply sessions, the hardware profile, activity and measurements. por_enviar
 * picks the sessions to send, and marcar_enviadas later flags them by the same id and date so that
 * they are not picked again.
 */
#include "app/contribucion.hpp"

#include <algorithm>
#include <iostream>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "contribuir/metricas.hpp"
#include "contribuir/pasada.hpp"
#include "contribuir/servidor.hpp"
#include "fps/capacidades.hpp"
#include "fps/entrada_sesion.hpp"
#include "fps/red.hpp"
#include "fps/sesion.hpp"
#include "hw/hw.hpp"

namespace app {

void Pasadas::poner(std::shared_ptr<const contribuir::Vecinos> v, std::shared_ptr<biblioteca::Biblioteca> biblioteca,
                    std::shared_ptr<catalogo::Catalogo> catalogo) {
    v_ = std::move(v);
    biblioteca_ = std::move(biblioteca);
    catalogo_ = std::move(catalogo);
}

std::shared_ptr<const contribuir::Vecinos> Pasadas::vecinos() { return v_.lock(); }

std::vector<biblioteca::Juego> Pasadas::todos() {
    auto b = biblioteca_.lock();
    if (!b) return {};
    return b->copia().value_or(std::vector<biblioteca::Juego>{});
}

void Pasadas::enviar_en_hilo() {
    if (contribuir::leer_metricas().bench) contribuir::lanzar_envio(vecinos(), {}, true);
}

void Pasadas::contribuir(biblioteca::Lista juegos, bool ahora) {
    // A null list is sent as an empty one.
    contribuir::lanzar_envio(vecinos(), juegos ? *juegos : std::vector<biblioteca::Juego>{}, ahora);
}

void Pasadas::contribuir_juego(const biblioteca::Juego& j) { contribuir::lanzar_envio(vecinos(), {j}, true); }

void Pasadas::contribuir_primer_perfil() { contribuir::lanzar_envio(vecinos(), {}, true); }

// The sessions watcher has already waited its 30 seconds and found nothing running.
void Pasadas::contribuir() {
    // Calls enviar_contribuciones directly and waits for its text. The local shared pointer keeps
    // the neighbours alive until the pass ends.
    auto v = vecinos();
    if (!v) return;
    const auto r = contribuir::enviar_contribuciones(*v, todos(), true);
    std::cerr << "[contribuir] al cerrar el juego: " << r << '\n';
    // The catalogue is scheduled after the send, whatever the send answered.
    if (auto c = catalogo_.lock()) c->programar(true);
}

void Pasadas::pasada_contribucion(std::vector<biblioteca::Juego> juegos) { contribuir::lanzar_envio(vecinos(), std::move(juegos), false); }

// The contribution server takes what the sharing choice lets go, and the backend its usage and
// fault records.
bool Pasadas::hay_destino() { return contribuir::hay_servidor() || !supabase::direccion_base().empty(); }

void Pasadas::contribuir_en_segundo_plano(std::vector<biblioteca::Juego> juegos) {
    contribuir::lanzar_envio(vecinos(), std::move(juegos), true);
}

std::optional<std::string> Pasadas::enviar_contribuciones(const std::vector<biblioteca::Juego>& juegos) {
    auto v = vecinos();
    // Nothing comes back only when the neighbours are gone; otherwise the caller gets the pass's
    // own text.
    if (!v) return std::nullopt;
    return contribuir::enviar_contribuciones(*v, juegos, true);
}

std::optional<std::string> Pasadas::enviar_contribuciones() {
    auto v = vecinos();
    if (!v) return std::nullopt;
    // Unlike the overload with a list, this one passes no games and false as the last argument.
    return contribuir::enviar_contribuciones(*v, {}, false);
}

void Pasadas::pasada_aimvyr() {
    if (contribuir::leer_metricas().aimvyr) contribuir::lanzar_envio(vecinos(), {}, true);
}

std::optional<std::string> Pasadas::enviar_ahora(const std::vector<biblioteca::Juego>& juegos) {
    auto v = vecinos();
    if (!v) return std::nullopt;
    return contribuir::enviar_contribuciones(*v, juegos, true);
}

std::vector<contribuir::SesionPorEnviar> SesionesParaContribuir::por_enviar(const Json& perfil, bool pantallas,
                                                                            std::size_t maximo) {
    hw::Hw reducido;
    try {
        reducido = perfil.get<hw::Hw>();
    } catch (const std::exception&) {
        // A profile the reader refuses travels as the empty one.
    }
    std::vector<contribuir::SesionPorEnviar> r;
    for (auto& s : fps::leer_sesiones()) {
        // Checked before the filters, so only accepted sessions count towards the maximum and
        // skipped ones take no place.
        if (r.size() >= maximo) break;
        // Leaves out sessions already sent, those under a minute (59 seconds is out, 60 is in) and
        // those whose id starts with "emuvyr:".
        if (s.enviada || s.segundos < 60 || s.id.starts_with("emuvyr:")) continue;
        // Copied first because the session is moved into the next call, and marcar_enviadas needs
        // both values to find it again.
        const auto id = s.id;
        const auto fecha = s.fecha;
        auto e = fps::graficos_de_sesion(std::move(s), reducido, pantallas);
        r.push_back({id, fecha, std::move(e.datos)});
    }
    return r;
}

void SesionesParaContribuir::marcar_enviadas(const std::vector<std::pair<std::string, std::uint64_t>>& enviadas) {
    fps::cambiar_sesiones([&](std::vector<fps::Sesion>& lista) {
        for (auto& s : lista)
            if (std::find(enviadas.begin(), enviadas.end(), std::pair{s.id, s.fecha}) != enviadas.end()) s.enviada = true;
    });
}

void SesionesParaContribuir::olvidar_enviadas() {
    fps::cambiar_sesiones([](std::vector<fps::Sesion>& lista) {
        // Makes every stored session eligible again for por_enviar, subject to its other filters.
        for (auto& s : lista) s.enviada = false;
    });
}

std::optional<Json> PerfilParaContribuir::perfil() {
    auto h = hw::leer_hw(*hw_);
    if (!h) return std::nullopt;
    return Json(*h);
}

// Without a source to ask, the answer is no; the same holds for the test below.
bool ActividadParaContribuir::juego_abierto() { return juegos_ && juegos_->juego_abierto(); }
bool ActividadParaContribuir::prueba_en_curso() { return prueba_ && prueba_->prueba_en_curso(); }

void MedicionParaContribuir::actualizar_hw() { hw::actualizar(hw_); }

std::optional<std::uint64_t> MedicionParaContribuir::fecha_red() {
    // The pointer is tested before it is dereferenced, so a missing hardware state and an unread
    // profile both end as no date.
    auto h = hw_.estado ? hw::leer_hw(*hw_.estado) : std::nullopt;
    if (!h) return std::nullopt;
    return h->red_fecha;
}

void MedicionParaContribuir::medir() {
    // The measurement's result is dropped on purpose of the cast, and without a network object
    // nothing is measured.
    if (red_) (void)red::medir_velocidad(*red_);
}

}  // namespace app
