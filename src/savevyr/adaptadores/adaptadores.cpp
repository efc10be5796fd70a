/*
 * Answers the cloud's and the session end's requests by forwarding them to the save engine. The
 * adapters keep nothing but the shared neighbours object, and each method takes from it what its
 * call needs: the library, the running games, the engine's state or the whole object. Failed
 * results go back to the caller with the engine's own error.
 */
#include "savevyr/adaptadores/adaptadores.hpp"

#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "savevyr/partes.hpp"
#include "savevyr/seguro.hpp"

namespace savevyr::adaptadores {

nucleo::Resultado<biblioteca::Juego> PartidasParaLaNube::juego(std::string_view id) {
    return savevyr::juego_de_biblioteca(*v_->biblioteca, id);
}

// Matches on the id alone against a list asked for at each call, so the answer holds only for that
// moment.
bool PartidasParaLaNube::abierto(const biblioteca::Juego& j) {
    const auto ids = v_->en_marcha->juegos_en_marcha();
    return std::find(ids.begin(), ids.end(), j.id) != ids.end();
}

std::filesystem::path PartidasParaLaNube::carpeta_copias(const biblioteca::Juego& j) {
    return savevyr::carpeta_copias_juego(*v_->estado, j);
}

std::vector<nube::PartidasDeJuego::Lugar> PartidasParaLaNube::lugares(const biblioteca::Juego& j) {
    std::vector<Lugar> r;
    for (auto& u : savevyr::bd::ubicaciones_de_juego(*v_->contexto, j))
        r.push_back({std::move(u.ruta), u.tipo == savevyr::bd::TipoUbicacion::config});
    return r;
}

nucleo::Resultado<void> PartidasParaLaNube::comprobar_ajena(const biblioteca::Juego& j,
                                                            const std::filesystem::path& copia) {
    // The first check that fails ends the method, so the later ones can count on a verified copy.
    if (auto d = savevyr::copias::verificar_copia(*v_->estado, copia); !d) return d.error();
    const auto raices = savevyr::seguro::raices_permitidas(*v_, j);
    // Only the error matters here; the parts themselves are dropped.
    auto partes = savevyr::partes_de_copia(*v_->estado, copia, raices);
    if (!partes) return partes.error();
    return savevyr::comprobar_copia_entera(*v_->estado, copia, raices);
}

nucleo::Resultado<void> PartidasParaLaNube::terminar_cambio_huecos(const biblioteca::Juego& j) {
    return savevyr::huecos::terminar_cambio(*v_->estado, savevyr::huecos::carpeta_huecos(*v_->estado, j),
                                            savevyr::seguro::raices_permitidas(*v_, j));
}

nucleo::Resultado<bool> PartidasParaLaNube::restaurar(const biblioteca::Juego& j, std::string_view archivo) {
    return savevyr::restaurar_copia(*v_, j, archivo);
}

void CopiaDeSesion::copia_al_cerrar(const biblioteca::Juego& juego, std::uint64_t segundos) {
    // Hands over the shared pointer itself, so the engine can keep the neighbours alive after this
    // adapter is gone.
    savevyr::programar_copia_al_cerrar(v_, juego, segundos);
}

}  // namespace savevyr::adaptadores
