#include "mirilla/comandos.hpp"

#include <algorithm>
#include <stdexcept>

#include "mirilla/codigo.hpp"
#include "mirilla/cs2.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"
#include "tiendas/steam.hpp"

namespace mirilla {

namespace {

constexpr std::size_t kMaxNombre = 40;

std::vector<Guardada>& lista_de(Ajustes& a, std::string_view lista) {
    return lista == "guardadas" ? a.guardadas : a.anteriores;
}

}  // namespace

std::string nombre_guardado(std::string_view nombre) {
    const std::string t(nucleo::texto::recortar(nombre));
    return nucleo::utf8::caracteres(t) > kMaxNombre ? nucleo::utf8::primeros(t, kMaxNombre) : t;
}

nucleo::Resultado<Ajustes> guardar_cambios(Estado& e, const Mirilla& m, bool activa,
                                           std::optional<std::vector<std::string>> juegos) {
    auto r = cambiar_config([&](Ajustes& a) {
        if (distinta(m, a.mirilla) && distinta(a.mirilla, por_defecto())) {
            std::erase_if(a.anteriores, [&](const Guardada& g) { return g.mirilla == a.mirilla; });
            a.anteriores.insert(a.anteriores.begin(), Guardada{"", a.mirilla, fecha_ahora()});
            if (a.anteriores.size() > kMaxAnteriores) a.anteriores.resize(kMaxAnteriores);
        }
        a.mirilla = m;
        a.activa = activa;
        a.juegos = std::move(juegos);
    });
    if (r) avisar_cambio(e);
    return r;
}

nucleo::Resultado<Ajustes> guardar_nombre(std::string_view nombre, const Mirilla& m) {
    const std::string n = nombre_guardado(nombre);
    return cambiar_config([&](Ajustes& a) {
        std::erase_if(a.guardadas, [&](const Guardada& g) { return g.nombre == n; });
        a.guardadas.insert(a.guardadas.begin(), Guardada{n, m, fecha_ahora()});
    });
}

nucleo::Resultado<Ajustes> borrar(std::string_view lista, std::uint64_t indice) {
    return cambiar_config([&](Ajustes& a) {
        auto& l = lista_de(a, lista);
        if (indice < l.size()) l.erase(l.begin() + static_cast<std::ptrdiff_t>(indice));
    });
}

nucleo::Resultado<Ajustes> renombrar(std::string_view lista, std::uint64_t indice, std::string_view nombre) {
    const std::string n = nombre_guardado(nombre);
    return cambiar_config([&](Ajustes& a) {
        auto& l = lista_de(a, lista);
        if (indice < l.size()) l[indice].nombre = n;
    });
}

void probar(Estado& e, std::optional<Mirilla> m) {
    *e.prueba.bloquear() = std::move(m);
    avisar_cambio(e);
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e, std::function<void()> uso_cambiado) {
    if (!uso_cambiado) throw std::logic_error("the crosshair's commands need its shortcut's keeper");
    const auto avisar = std::move(uso_cambiado);
    using puente::Llamada;
    using R = nucleo::Resultado<Json>;
    d.sincrono("mirilla_estado", [](Llamada&) -> R { return escribir_config(leer_config()); });
    d.sincrono("mirilla_guardar", [e, avisar](Llamada& ll) -> R {
        auto m = ll.argumento<Mirilla>("mirilla");
        if (!m) return m.error();
        auto activa = ll.argumento<bool>("activa");
        if (!activa) return activa.error();
        auto juegos = ll.opcional<std::vector<std::string>>("juegos");
        if (!juegos) return juegos.error();
        auto r = guardar_cambios(*e, *m, *activa, std::move(*juegos));
        if (r) avisar();
        return escribir_config(r);
    });
    d.sincrono("mirilla_probar", [e, avisar](Llamada& ll) -> R {
        auto m = ll.opcional<Mirilla>("mirilla");
        if (!m) return m.error();
        probar(*e, std::move(*m));
        // The keeper asks whether the preview still wants the shortcut; the overlay thread may
        // not see a change of its own (a preview while the main window is hidden shows nothing).
        avisar();
        return Json(nullptr);
    });
    d.sincrono("mirilla_guardar_nombre", [](Llamada& ll) -> R {
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto m = ll.argumento<Mirilla>("mirilla");
        if (!m) return m.error();
        return escribir_config(guardar_nombre(*nombre, *m));
    });
    d.sincrono("mirilla_borrar", [](Llamada& ll) -> R {
        auto lista = ll.argumento<std::string>("lista");
        if (!lista) return lista.error();
        auto indice = ll.argumento<std::uint64_t>("indice");
        if (!indice) return indice.error();
        return escribir_config(borrar(*lista, *indice));
    });
    d.sincrono("mirilla_renombrar", [](Llamada& ll) -> R {
        auto lista = ll.argumento<std::string>("lista");
        if (!lista) return lista.error();
        auto indice = ll.argumento<std::uint64_t>("indice");
        if (!indice) return indice.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        return escribir_config(renombrar(*lista, *indice, *nombre));
    });
    d.sincrono("mirilla_exportar", [](Llamada& ll) -> R {
        auto m = ll.argumento<Mirilla>("mirilla");
        if (!m) return m.error();
        return Json(exportar_codigo(*m));
    });
    d.sincrono("mirilla_importar", [](Llamada& ll) -> R {
        auto codigo = ll.argumento<std::string>("codigo");
        if (!codigo) return codigo.error();
        auto m = importar_codigo(*codigo);
        if (!m) return m.error();
        return Json(*m);
    });
    // Runs on the task runtime, where file work may block.
    d.asincrono("mirilla_de_cs2", [](Llamada&) -> R {
        Json r = Json::object();
        try {
            for (auto& [clave, valor] : convars_cs2(tiendas::steam::carpeta_steam())) r[clave] = valor;
        } catch (const std::exception& x) {
            nucleo::diag("mirilla", "convars de CS2: {}", x.what());
            return Json::object();
        }
        return r;
    });
}

}  // namespace mirilla
