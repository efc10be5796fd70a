#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/rutas.hpp"
#include "savevyr/partes.hpp"

namespace savevyr::seguro {

namespace {

std::string normal_local(std::string_view texto) {
    auto r = plataforma::archivos::ruta_de_texto(texto);
    return rutas::normalizar_ruta(r ? r->string() : std::string(texto));
}

}  // namespace

std::vector<std::string> carpetas_sin_confirmar(VecinosJuego& v, const biblioteca::Juego& j) {
    const Ajustes a = v.estado->ajustes();
    auto it = a.manuales_importadas.find(j.id);
    return it == a.manuales_importadas.end() ? std::vector<std::string>{} : it->second;
}

Raices raices_permitidas(VecinosJuego& v, const biblioteca::Juego& j) {
    Raices sin_confirmar;
    for (const auto& c : carpetas_sin_confirmar(v, j)) sin_confirmar.push_back(normal_local(c));
    Raices r;
    for (const auto& u : bd::resolver_ubicaciones(*v.contexto, j)) {
        // A folder only a settings copy named is not this game's here until the user says so.
        if (u.tipo == bd::TipoUbicacion::manual &&
            std::find(sin_confirmar.begin(), sin_confirmar.end(), normal_local(u.ruta)) != sin_confirmar.end())
            continue;
        anadir_raiz(r, u.ruta);
    }
    if (j.tienda == biblioteca::Tienda::emuvyr)
        for (const auto& p : v.emuladores->rutas_emulador(j).carpetas) anadir_raiz(r, p.string());
    return r;
}

Resultado<void> lejos_de_copias(Estado& e, std::string_view lugar) {
    return lejos_de_copias(e, Ubicacion::de_texto(lugar));
}

Resultado<void> lejos_de_copias(Estado& e, const Ubicacion& lugar) {
    if (lugar.es_registro()) return nucleo::hecho();
    const std::string n = rutas::normalizar_ruta(lugar.local().string());
    if (n.empty()) return nucleo::hecho();
    for (const auto& c : e.carpetas_de_copias(fs::path(e.ajustes().carpeta))) {
        const std::string k = rutas::normalizar_ruta(c.string());
        if (k.empty()) continue;
        if (rutas::ruta_dentro_de(k, n) || rutas::ruta_dentro_de(n, k))
            return nucleo::fallo(idioma::traducir(
                "{ruta} contiene la carpeta de copias o está dentro de ella: no se toca por seguridad.",
                {{"ruta", nucleo::utf8::con_sustitucion(lugar.texto)}}));
    }
    return nucleo::hecho();
}

Resultado<std::vector<std::string>> comprobar_ubicaciones_seguras(VecinosJuego& v, const biblioteca::Juego& j,
                                                                  const std::vector<std::string>& rutas,
                                                                  const Raices& raices) {
    using T = bd::TipoUbicacion;
    const auto ubicaciones = bd::ubicaciones_de_juego(*v.contexto, j);
    // Only folders found by the game's name are a guess: a rule, a folder learned here or one the
    // user gave says where the game saves, and the guesses beside it take no part in a switch.
    const auto sabida = [](const bd::UbicacionResuelta& u) {
        return u.tipo == T::partida || u.tipo == T::manual || u.tipo == T::aprendida;
    };
    const bool se_sabe = std::any_of(ubicaciones.begin(), ubicaciones.end(), sabida);
    const auto vista = partidas_de_juego(v, j, true);  // the slot change holds the lock
    if (!se_sabe && std::any_of(ubicaciones.begin(), ubicaciones.end(), [](const auto& u) { return u.tipo == T::probable; })) {
        // The same page lists these folders and, once the game has been played, the copies made of
        // them: the refusal speaks of what was found instead of saying nothing is known.
        if (!vista.copias.empty())
            return nucleo::fallo(idioma::traducir(
                "Las carpetas de «Dónde guarda» se han encontrado por el nombre del juego y ya se copian, pero aún no se ha "
                "visto al juego guardar en ellas: para cambiar de hueco hay que saber seguro que son suyas. Añade su carpeta "
                "de partidas a mano."));
        return nucleo::fallo(idioma::traducir(
            "Las carpetas de «Dónde guarda» se han encontrado solo por el nombre del juego: para cambiar de hueco hay que "
            "saber seguro que son suyas. Juega una vez con Kestrun abierto o añade su carpeta de partidas a mano."));
    }
    for (const auto& u : vista.ubicaciones)
        if (u.copiar && u.compartida && u.tipo != "config" && u.tipo != "probable")
            return nucleo::fallo(idioma::traducir(
                "Este juego guarda en una carpeta que usan también otros juegos: cambiar de hueco cambiaría también sus partidas."));
    std::vector<std::string> lista;
    for (const auto& u : ubicaciones)
        if (u.tipo != T::config && u.tipo != T::probable) lista.push_back(u.ruta);
    for (const auto& r : rutas) {
        const bool ya = std::any_of(lista.begin(), lista.end(), [&](const std::string& x) {
            return componentes_ruta(x) == componentes_ruta(r);
        });
        if (!ya && dentro_de_raices(raices, r)) lista.push_back(r);
    }
    if (lista.empty()) return nucleo::fallo(copias::error_sin_partidas());
    // Setting a place aside that holds the backups would move the slot copies with it.
    for (const auto& r : lista)
        if (auto c = lejos_de_copias(*v.estado, r); !c) return c.error();
    return lista;
}

}  // namespace savevyr::seguro
