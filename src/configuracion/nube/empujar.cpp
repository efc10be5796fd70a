// This PC's settings changes pushed over what the other PCs left in the cloud: a three-way merge
// against the value this PC pushed last, so another PC's change is never undone by this one's
// stale copy, and the cloud's previous version kept beside the new one.
#include "configuracion/nube/ajustes_nube.hpp"
#include "nube/nube.hpp"
#include "nucleo/diag.hpp"

namespace configuracion {

namespace json = nucleo::json;

namespace {

bool camino_fusionable(const std::vector<std::string>& c) {
    switch (c.size()) {
        case 0: return true;
        case 1: return c[0] == "archivos" || c[0] == "interfaz";
        case 2: return c[0] == "archivos";
        case 3:
            if (c[0] != "archivos") return false;
            return (c[1] == "clasificados.json" && c[2] == "marcas") ||
                   (c[1] == "opciones_lanzar.json" && (c[2] == "juegos" || c[2] == "cpu")) ||
                   (c[1] == "graficos_perfiles.json" && c[2] == "juegos") ||
                   (c[1] == "perfiles_juego.json" && c[2] == "juegos");
        default: return false;
    }
}

struct Destino {
    std::string nombre;
    std::string anterior;
    bool comun;
};

std::vector<Destino> destinos() {
    auto sistema = archivo_de_sistema(sistema_de_este_pc());
    auto anterior = sistema.substr(0, sistema.size() - 5) + ".anterior.json";
    return {{"configuracion.json", "configuracion.anterior.json", true}, {std::move(sistema), std::move(anterior), false}};
}

}  // namespace

void juntar_cambios(Json& destino, const Json& base, const Json& local, const std::vector<std::string>& camino) {
    if (local.is_object() && camino_fusionable(camino)) {
        if (!destino.is_object()) destino = Json::object();
        json::Indice indice(destino);
        auto siguiente = camino;
        siguiente.emplace_back();
        for (auto it = local.begin(); it != local.end(); ++it) {
            static const Json nulo;
            const Json* b = &nulo;
            if (base.is_object())
                if (auto f = base.find(it.key()); f != base.end()) b = &*f;
            if (json::equivalentes(*b, *it)) continue;
            siguiente.back() = it.key();
            juntar_cambios(indice[it.key()], *b, *it, siguiente);
        }
        return;
    }
    if (!json::equivalentes(base, local)) destino = local;
}

bool sincronizar_con_nube(nube::Estado& n, Estado& general, Json copia) {
    const auto leido = estado_nube(*n.ajustes, general, nube::local(n).token.has_value());
    if (leido->pendiente) return false;
    // The bases this pass ends with; copied from the read state only when one changes.
    std::optional<Json> nueva_comun, nueva_sistema;
    // A link or disconnect during the pass: the bases belong to an account that is gone.
    const std::uint64_t generacion = nube::generacion(n, nube::Ranura::principal);
    auto partes = separar_copia(std::move(copia));
    // Nothing secret leaves this PC, whatever the files hold.
    quitar_secretos_copia(partes.comun);
    quitar_secretos_copia(partes.equipo);
    bool cambiada = false;

    for (const auto& d : destinos()) {
        const Json& local = d.comun ? partes.comun : partes.equipo;
        const auto& base = d.comun ? leido->base_comun : leido->base_sistema;
        auto& nueva = d.comun ? nueva_comun : nueva_sistema;
        if (base && json::equivalentes(*base, local)) continue;

        auto bytes = nube::bajar_de_nube_conectada(n, d.nombre);
        if (!bytes) {
            nucleo::diag("configuracion", "no se pudo bajar {}: {}", d.nombre, bytes.mensaje());
            continue;
        }
        Json destino = Json::object();
        if (*bytes) {
            auto j = json_de_nube(*bytes);
            if (!j) {
                nucleo::diag("configuracion", "{} de la nube está dañado: no se sube", d.nombre);
                continue;
            }
            auto separadas = separar_copia(**j);
            destino = d.comun ? std::move(separadas.comun) : std::move(separadas.equipo);
            quitar_secretos_copia(destino);
        }
        const Json remota = destino;
        // A file the cloud does not hold gets this PC's whole part: a base agreed with another
        // file (or with a copy since deleted) would leave every unchanged section out of it.
        juntar_cambios(destino, base && *bytes ? *base : Json(nullptr), local, {});
        if (*bytes && json::equivalentes(destino, remota)) {
            nueva = local;
            cambiada = true;
            continue;
        }
        if (nube::generacion(n, nube::Ranura::principal) != generacion) return true;
        if (*bytes) {
            if (auto r = nube::subir_a_nube_conectada(n, d.anterior, **bytes); !r) {
                nucleo::diag("configuracion", "no se pudo guardar la anterior de {}: {}", d.nombre, r.mensaje());
                continue;
            }
        }
        const std::string texto = json::escribir(cabecera(destino), json::Formato::bonito);
        if (auto r = nube::subir_a_nube_conectada(n, d.nombre, texto); !r) {
            nucleo::diag("configuracion", "no se pudo subir {}: {}", d.nombre, r.mensaje());
            continue;
        }
        nueva = local;
        cambiada = true;
    }
    if (!cambiada) return true;

    // Bases recorded only for the account and the decision this pass started with, so a newly
    // linked account is never taken as agreeing with the old one's settings.
    auto ahora = leer_estado_nube(*n.ajustes, general, nube::local(n).token.has_value());
    if (ahora.pendiente || nube::generacion(n, nube::Ranura::principal) != generacion) return true;
    ahora.base_comun = nueva_comun ? std::move(nueva_comun) : leido->base_comun;
    ahora.base_sistema = nueva_sistema ? std::move(nueva_sistema) : leido->base_sistema;
    // The pushed settings are in the cloud already; the writer has logged why the base is not kept.
    (void)nube::guardar_configuracion_nube(*n.ajustes, ahora);
    return true;
}

}  // namespace configuracion
