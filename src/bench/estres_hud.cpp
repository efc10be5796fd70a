#include "bench/estres_hud.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "nucleo/reloj.hpp"
#include "plataforma/ventana_activa.hpp"

namespace bench::estres_hud {

namespace {

using namespace std::chrono_literals;

constexpr auto kPaso = 200ms;
constexpr auto kBusqueda = 1s;
constexpr std::uint8_t kFondo = 62;
constexpr std::uint32_t kRefrescoEncima = 10;

// The client area of that window now; nothing when it is gone or its area does not read.
std::optional<plataforma::Rectangulo> area_de(std::uint32_t id, bool& existe) {
    existe = false;
    auto lista = plataforma::lista_ventanas()->ventanas();
    if (!lista) return std::nullopt;
    for (const auto& v : *lista)
        if (v.id == id) {
            existe = true;
            return v.area;
        }
    return std::nullopt;
}

struct Dibujo {
    std::vector<FilaPantalla> filas;
    plataforma::Rectangulo area;
    plataforma::Rectangulo capa;
    Mapa mapa;
};

}  // namespace

std::vector<FilaPantalla> preparar_filas(const std::vector<estres::FilaTexto>& filas) {
    std::vector<FilaPantalla> r;
    r.reserve(filas.size());
    for (const auto& f : filas) r.push_back({f.nombre, f.color, f.texto});
    return r;
}

std::optional<std::uint32_t> buscar_ventana(std::uint32_t pid) {
    if (pid == 0) return std::nullopt;
    auto lista = plataforma::lista_ventanas()->ventanas();
    if (!lista) return std::nullopt;
    for (const auto& v : *lista)
        if (v.pid == pid && v.visible) return v.id;
    return std::nullopt;
}

std::uint32_t tam_texto(std::int32_t alto) {
    const double t = std::round(static_cast<double>(alto) / 45.0);
    return static_cast<std::uint32_t>(std::clamp(t, 11.0, 32.0));
}

void hilo_hud(const std::shared_ptr<FilasHud>& filas, const std::atomic<bool>& parar, std::uint32_t pid,
              Superposicion& superposicion) {
    auto capa = superposicion.crear_ventana_capa(kClase);
    if (!capa) return;
    std::uint32_t objetivo = 0;  // the scene's window; 0: none (no window has that id)
    auto ultima_busqueda = nucleo::reloj::monotono() - 10s;
    std::optional<Dibujo> dibujo;
    bool mostrada = false;
    bool empujado = false;
    std::uint64_t pasadas = 0;

    auto ocultar = [&] {
        if (mostrada) capa->ocultar();
        mostrada = false;
    };
    auto mostrar = [&] {
        if (!mostrada) capa->mostrar();
        mostrada = true;
    };

    while (!parar.load()) {
        capa->atender_mensajes();
        // The target: kept while its window lives; otherwise searched at most once a second.
        std::optional<plataforma::Rectangulo> area;
        bool existe = false;
        if (objetivo != 0) area = area_de(objetivo, existe);
        if (objetivo == 0 || !existe) {
            objetivo = 0;
            area.reset();
            if (nucleo::reloj::monotono() - ultima_busqueda >= kBusqueda) {
                ultima_busqueda = nucleo::reloj::monotono();
                objetivo = buscar_ventana(pid).value_or(0);
                if (objetivo != 0) area = area_de(objetivo, existe);
            }
        }
        std::vector<FilaPantalla> pantalla;
        {
            auto g = filas->bloquear();
            pantalla = preparar_filas(*g);
        }
        if (objetivo == 0 || pantalla.empty() || !area || area->alto <= 0) {
            ocultar();
            nucleo::reloj::esperar({}, kPaso);
            continue;
        }

        bool seguir_mostrada = false;
        if (dibujo && dibujo->filas == pantalla && dibujo->area == *area) {
            const bool visible = superposicion.ventana_visible(objetivo, dibujo->capa);
            if (visible && !empujado) {
                capa->pintar(dibujo->capa.x, dibujo->capa.y, dibujo->mapa.ancho, dibujo->mapa.alto, dibujo->mapa);
                empujado = true;
                mostrar();
            } else if (visible != mostrada) {
                if (visible) mostrar();
                else ocultar();
            }
            seguir_mostrada = mostrada;
        } else {
            const std::uint32_t tam = tam_texto(area->alto);
            auto mapa = superposicion.dibujar(tam, kFondo, pantalla);
            if (!mapa) {
                dibujo.reset();
            } else {
                const plataforma::Rectangulo r{area->x + static_cast<std::int32_t>(tam),
                                               area->y + static_cast<std::int32_t>(tam),
                                               static_cast<std::int32_t>(mapa->ancho),
                                               static_cast<std::int32_t>(mapa->alto)};
                dibujo = Dibujo{pantalla, *area, r, std::move(*mapa)};
            }
            if (!dibujo || !superposicion.ventana_visible(objetivo, dibujo->capa)) {
                ocultar();
                empujado = false;
            } else {
                capa->pintar(dibujo->capa.x, dibujo->capa.y, dibujo->mapa.ancho, dibujo->mapa.alto, dibujo->mapa);
                empujado = true;
                mostrar();
                seguir_mostrada = true;
            }
        }
        if (seguir_mostrada) {
            if (++pasadas % kRefrescoEncima == 0) capa->encima();
        }
        nucleo::reloj::esperar({}, kPaso);
    }
    capa.reset();
}

}  // namespace bench::estres_hud
