#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"

namespace savevyr::huecos {

namespace {

seguro::Raices raices_con_huecos(VecinosJuego& v, const biblioteca::Juego& j, const fs::path& carpeta) {
    return seguro::raices_de_huecos(*v.estado, carpeta, seguro::raices_permitidas(v, j));
}

}  // namespace

Json estado_huecos(VecinosJuego& v, const biblioteca::Juego& j) {
    Estado& e = *v.estado;
    const fs::path carpeta = carpeta_huecos(e, j);
    const auto raices = raices_con_huecos(v, j, carpeta);
    // A switch that cannot be finished now is finished (or refused) by the next slot command,
    // which starts with the same step and stops on its error; the page still shows the slots.
    if (auto r = terminar_cambio(e, carpeta, raices); !r)
        nucleo::diag("savevyr", "huecos de {}: cambio pendiente sin terminar: {}", j.id, r.mensaje());
    Archivo a = por_defecto();
    Json aviso = nullptr;
    if (auto leido = leer_o_defecto(carpeta); !leido) {
        // The damaged file is the user's to look at; the page says so instead of slot 1 alone.
        aviso = leido.mensaje();
    } else {
        a = std::move(*leido);
        if (auto p = seguro::comprobar_ubicaciones_seguras(v, j, a.rutas, raices); !p) aviso = p.mensaje();
    }
    Json r = Json::object();
    r["activo"] = a.activo;
    r["lista"] = a.lista;
    r["aviso"] = aviso;
    r["maximo"] = kMaximo;
    return r;
}

Resultado<void> renombrar_hueco(VecinosJuego& v, std::string_view id, std::uint32_t n, std::string_view nombre) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    Estado& e = *v.estado;
    std::lock_guard g(e.candado_copias());
    const fs::path carpeta = carpeta_huecos(e, *j);
    auto a = leer_o_defecto(carpeta);
    if (!a) return a.error();
    const std::string limpio = limpiar_nombre(nombre);
    Hueco* h = nullptr;
    for (auto& x : a->lista)
        if (x.n == n) h = &x;
    if (!h) return nucleo::fallo(idioma::traducir("Ese hueco no existe"));
    h->nombre = limpio.empty() ? nombre_por_defecto(n) : limpio;
    if (auto w = guardar_huecos(carpeta, *a); !w) return w;
    nucleo::emitir("savevyr", Json{{"id", j->id}});
    return nucleo::hecho();
}

namespace {
// Only locations inside the game's safe roots take part in a slot change.
class UbicacionesSeguras final : public Precondicion {
public:
    UbicacionesSeguras(VecinosJuego& v, const biblioteca::Juego& j, seguro::Raices raices)
        : v_(v), j_(j), raices_(std::move(raices)) {}
    Resultado<std::vector<std::string>> lista_de_cambio(const std::vector<std::string>& rutas) override {
        return seguro::comprobar_ubicaciones_seguras(v_, j_, rutas, raices_);
    }

private:
    VecinosJuego& v_;
    const biblioteca::Juego& j_;
    seguro::Raices raices_;
};
}  // namespace

Resultado<void> cambiar_hueco(VecinosJuego& v, const biblioteca::Juego& j, std::uint32_t n, std::uint8_t modo) {
    Cambio c;
    c.carpeta = carpeta_huecos(*v.estado, j);
    c.raices = raices_con_huecos(v, j, c.carpeta);
    c.juego = j.nombre;
    c.id = j.id;
    c.n = n;
    c.modo = modo == 1 ? Modo::vacio : modo == 2 ? Modo::copia : Modo::cargar;
    c.precondicion = std::make_shared<UbicacionesSeguras>(v, j, c.raices);
    return cambiar_con(*v.estado, c);
}

}  // namespace savevyr::huecos
