#include "hud/superposicion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hud {

const Ajustes& refrescar_ajustes(CacheAjustes& c, bool cambiado, std::uint64_t ahora,
                                 const std::function<Ajustes()>& leer) {
    const std::uint64_t pasado = ahora >= c.leido ? ahora - c.leido : 0;
    if (cambiado || !c.ajustes || pasado >= kRelecturaAjustes) {
        c.ajustes = leer();
        c.leido = ahora;
    }
    return *c.ajustes;
}

namespace {

bool contiene(const std::vector<std::string>& lista, const std::string& id) {
    return std::find(lista.begin(), lista.end(), id) != lista.end();
}

// The small HUD that still carries the warnings and the recorder's line when no layout is due.
std::optional<Eleccion> hud_pequeno(const Ajustes& a, const Elemento& replay, const Entorno& e, bool escritorio) {
    const auto textos = e.textos_replay ? e.textos_replay(replay.datos) : std::nullopt;
    const bool aviso = e.aviso && e.aviso();
    if (!textos && !aviso) return std::nullopt;
    Hud h = ajustes_por_defecto();
    h.posicion = "arriba_centro";
    h.elementos.clear();
    if (textos) {
        auto s = replay;
        s.activo = true;
        h.elementos.push_back(std::move(s));
    }
    if (aviso) {
        h.tam = 22;
        h.color_fondo = "#2a0006";
        h.fondo = 85;
    } else {
        h.tam = 18;
    }
    return Eleccion{std::move(h), escritorio, a.pantalla};
}

}  // namespace

std::optional<Eleccion> hud_a_mostrar(const Ajustes& a, const std::optional<Hud>& prueba, const Entorno& e) {
    if (prueba) return Eleccion{*prueba, true, a.pantalla};

    const bool en_juego = !e.juegos.empty();
    std::optional<Hud> del_perfil;
    bool permitido = true;
    if (en_juego && e.hud_perfil) {
        if (e.hud_perfil->empty()) {
            permitido = false;
        } else {
            for (const auto& g : a.guardados)
                if (g.nombre == *e.hud_perfil) {
                    del_perfil = g.hud;
                    break;
                }
        }
    }
    if (e.plus && !del_perfil && !e.extra_hud) return std::nullopt;
    const bool siempre_vale = a.siempre && permitido && (!e.plus || e.extra_hud);
    const auto replay = seccion_replay(a.hud.elementos);

    bool escritorio = false;
    if (!en_juego) {
        escritorio = contiene(replay.datos, "escritorio");
        if (!escritorio && !siempre_vale) return std::nullopt;
    }

    if (!del_perfil) {
        bool debido = siempre_vale;
        if (a.activo && permitido) {
            const bool para_todos = !a.juegos && en_juego;
            const bool en_lista = a.juegos && std::any_of(e.juegos.begin(), e.juegos.end(),
                                                          [&](const std::string& id) { return contiene(*a.juegos, id); });
            debido = debido || para_todos || en_lista;
        }
        if (debido && !e.oculto) return Eleccion{a.hud, siempre_vale, a.pantalla};
    } else if (!e.oculto && (en_juego || siempre_vale)) {
        return Eleccion{completar_secciones(*del_perfil), siempre_vale, a.pantalla};
    }
    return hud_pequeno(a, replay, e, escritorio);
}

namespace {

template <class T>
T redondear_saturado(double v) {
    const double r = std::round(v);  // halves away from zero
    if (std::isnan(r)) return 0;
    if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

}  // namespace

Hud escalar(const Hud& h, double f) {
    Hud r = h;
    if (f == 1.0) return r;
    r.tam = std::max<std::uint32_t>(8, redondear_saturado<std::uint32_t>(h.tam * f));
    r.margen_x = redondear_saturado<std::int32_t>(h.margen_x * f);
    r.margen_y = redondear_saturado<std::int32_t>(h.margen_y * f);
    if (h.radio > 0) r.radio = redondear_saturado<std::int32_t>(h.radio * f);
    return r;
}

plataforma::Punto posicion(const Hud& h, const plataforma::Rectangulo& m, std::int32_t ancho, std::int32_t alto) {
    const std::int64_t izq = m.x, arriba = m.y, der = m.derecha(), abajo = m.abajo();
    const std::int64_t mx = h.margen_x, my = h.margen_y;
    const std::int64_t centro = izq + (der - izq - ancho) / 2;
    std::int64_t x = izq + mx, y = arriba + my;
    const auto& p = h.posicion;
    if (p == "arriba_centro" || p == "abajo_centro") x = centro;
    else if (p == "arriba_der" || p == "abajo_der") x = der - ancho - mx;
    if (p == "abajo_izq" || p == "abajo_centro" || p == "abajo_der") y = abajo - alto - my;
    auto cabe = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                   std::numeric_limits<std::int32_t>::max()));
    };
    return {cabe(x), cabe(y)};
}

std::chrono::milliseconds periodo_refresco(const Hud& h) {
    return std::chrono::milliseconds{std::clamp<std::uint32_t>(h.intervalo_ms, 250, 5000)};
}

}  // namespace hud
