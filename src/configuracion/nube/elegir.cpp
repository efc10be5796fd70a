// What the user decides about settings found in the cloud: the offer, the three choices (bring
// the ticked sections, upload this PC's, or only join the play history), and the welcome's
// recovery of everything the cloud holds.
#include <algorithm>
#include <map>
#include <mutex>

#include "configuracion/nube/ajustes_nube.hpp"
#include "idioma/idioma.hpp"
#include "nube/nube.hpp"

namespace configuracion {

namespace json = nucleo::json;

namespace {

// Judged by the token in the local state, without a network request.
bool conectada(nube::Estado& n) { return nube::local(n).token.has_value(); }

// The shared file and the machine file of this PC's system; another system's machine file is
// never read here, so a Linux PC does not take a Windows PC's paths and the other way round.
struct ArchivosNube {
    std::string este_sistema = sistema_de_este_pc();
    std::optional<Json> configuracion;
    std::optional<Json> del_sistema;
    // The shared file is preferred as the source of the PC name and date. The result is empty when
    // neither file exists, so check before dereferencing.
    const std::optional<Json>& cabecera() const { return configuracion ? configuracion : del_sistema; }
    PartesNube partes() const { return partes_de_nube(configuracion, del_sistema, este_sistema); }
};

// An error on either file ends the whole read, so callers do not decide on half of the cloud's
// settings. A file that does not exist just leaves its field empty.
Resultado<ArchivosNube> bajar_ajustes(nube::Estado& n) {
    ArchivosNube a;
    auto c = bajar_json_nube(n, "configuracion.json");
    if (!c) return c.error();
    a.configuracion = std::move(*c);
    auto w = bajar_json_nube(n, archivo_de_sistema(a.este_sistema));
    if (!w) return w.error();
    a.del_sistema = std::move(*w);
    return a;
}

// A missing key and a non-object source both give null, so callers need only one type check on the
// result.
Json clave_o_nulo(const Json& origen, const char* clave) {
    if (!origen.is_object()) return nullptr;
    auto it = origen.find(clave);
    return it == origen.end() ? Json(nullptr) : *it;
}

// Walks the table rather than the request: unknown section names add nothing and repeated ones do
// not duplicate files. {"hud","hud"} gives hud.json, mirilla.json and paneles.json once each.
std::vector<std::string> nombres_de(const std::vector<std::string>& apartados) {
    std::vector<std::string> r;
    for (const auto& a : tabla_apartados())
        if (std::find(apartados.begin(), apartados.end(), a.nombre) != apartados.end())
            r.insert(r.end(), a.nombres.begin(), a.nombres.end());
    return r;
}

// Picks the "gpu" text named by the largest number of games. `copia` must already have "archivos",
// as juntar_partes guarantees, because indexing a const object by a missing key is not allowed.
std::optional<std::string> grafica_de_la_nube(const Json& copia) {
    const Json& archivos = copia["archivos"];
    auto g = archivos.find("graficos_juegos.json");
    if (g == archivos.end() || !g->is_object()) return std::nullopt;
    std::map<std::string, int> cuenta;
    for (const auto& juego : *g) {
        if (!juego.is_object()) continue;
        auto gpu = juego.find("gpu");
        if (gpu != juego.end() && gpu->is_string() && !gpu->get_ref<const std::string&>().empty())
            ++cuenta[gpu->get<std::string>()];
    }
    std::optional<std::string> mejor;
    int maximo = 0;
    // The map goes in byte order, so among equal counts the last one seen wins.
    for (const auto& [texto, n] : cuenta)
        if (n >= maximo) {
            // With counts A=2, B=2, C=1, A is taken first, B replaces it on the tie and C is too
            // low, so B is the answer.
            maximo = n;
            mejor = texto;
        }
    return mejor;
}

// A failed read of the local files becomes an empty object instead of an error.
Json partes_locales_o_vacio(const Servicios& s) {
    auto c = archivos_de_copia(s.procesadores);
    return c ? std::move(*c) : Json::object();
}

}  // namespace

void to_json(Json& j, const OfertaNube& o) {
    j = Json::object();
    j["equipo"] = o.equipo;
    j["sistema"] = o.sistema;
    j["fecha"] = o.fecha;
    j["mismo_sistema"] = o.mismo_sistema;
    j["apartados"] = o.apartados;
    // The cloud's card goes first and this PC's second. The key is present either way, null when
    // there is no difference to show.
    if (o.otra_grafica) j["otra_grafica"] = Json::array({o.otra_grafica->first, o.otra_grafica->second});
    else j["otra_grafica"] = nullptr;
}

Resultado<std::optional<Aplicada>> elegir_nube(const ServiciosNube& s, std::string_view opcion,
                                               const std::optional<std::vector<std::string>>& apartados) {
    const bool traer = opcion == "traer";
    // An unknown option is refused before the network or any saved state is touched.
    if (!traer && opcion != "subir" && opcion != "horas")
        return nucleo::fallo_traducible("opción desconocida: {opcion}", {{"opcion", std::string(opcion)}});
    std::vector<std::string> nombres;
    if (traer) {
        std::vector<std::string> todos;
        for (const auto& a : tabla_apartados()) todos.push_back(a.nombre);
        // No list means every section, while an empty list means none. For the other two options
        // `nombres` stays empty.
        nombres = nombres_de(apartados ? *apartados : todos);
    }

    // The cloud's parts are read before anything changes, so a failed download leaves the choice
    // pending.
    auto archivos = bajar_ajustes(*s.nube);
    if (!archivos) return archivos.error();
    auto partes = archivos->partes();

    // All three options join the play history, in a forced pass that starts with the sync memory
    // cleared. If it fails, the function returns before the state is saved and the user can choose
    // again.
    nube::olvidar_sincronizacion_ajustes(*s.nube);
    if (auto r = sincronizar_nube(*s.nube, true, s.aplicar.horas, s.aplicar.personajes, s.aplicar.aimvyr); !r) return r.error();

    auto estado = leer_estado_nube(*s.nube->ajustes, *s.aplicar.estado, conectada(*s.nube));
    // Changed only in memory here. It reaches the disk at the save near the end, so an error in
    // between keeps the offer open.
    estado.pendiente = false;
    std::optional<Aplicada> aplicada;
    if (opcion == "subir") {
        // Dropping both bases leaves the push at the end with no earlier agreement to compare this
        // PC's parts against.
        estado.base_comun.reset();
        estado.base_sistema.reset();
    } else {
        if (traer) {
            Json copia = juntar_partes(partes.comun ? *partes.comun : Json(nullptr),
                                       partes.sistema ? *partes.sistema : Json(nullptr));
            // Keeps only the files of the ticked sections: with just "hud" ticked, savevyr.json is
            // left out and mirilla.json stays.
            Json filtrados = Json::object();
            for (auto it = copia["archivos"].begin(); it != copia["archivos"].end(); ++it)
                if (std::find(nombres.begin(), nombres.end(), it.key()) != nombres.end())
                    json::anadir_nueva(filtrados, it.key(), it.value());
            copia["archivos"] = std::move(filtrados);
            // These two sit beside "archivos", so the filter above does not reach them and they
            // are removed by name.
            for (const char* seccion : {"interfaz", "con_windows"})
                if (std::find(nombres.begin(), nombres.end(), seccion) == nombres.end()) json::quitar_clave(copia, seccion);
            if (const auto& fuente = archivos->cabecera()) {
                copia["equipo"] = clave_o_nulo(*fuente, "equipo");
                copia["fecha"] = clave_o_nulo(*fuente, "fecha");
            }
            auto r = aplicar_copia(copia, s.aplicar);
            if (!r) return r.error();
            aplicada = std::move(*r);
        }
        // Read after the copy is applied, so the new bases are worked out from what this PC holds
        // now. Secrets are stripped here as they were from the cloud's parts, keeping them out of
        // the bases.
        auto locales = separar_copia(partes_locales_o_vacio(s.aplicar));
        quitar_secretos_copia(locales.comun);
        quitar_secretos_copia(locales.equipo);
        estado.base_comun = actualizar_base(partes.comun, locales.comun, nombres);
        estado.base_sistema = actualizar_base(partes.sistema, locales.equipo, nombres);
    }
    if (auto r = nube::guardar_configuracion_nube(*s.nube->ajustes, estado); !r) return r.error();
    // Must follow the save, because the push sends nothing while a choice is pending. Bringing
    // settings does not push here.
    if (!traer) sincronizar_con_nube(*s.nube, *s.aplicar.estado, partes_locales_o_vacio(s.aplicar));
    return aplicada;
}

Resultado<std::optional<OfertaNube>> pendiente_nube(const ServiciosNube& s) {
    std::lock_guard bloqueo(bloqueo_nube(*s.nube->ajustes));
    // Returns before any download when nothing is pending.
    if (!leer_estado_nube(*s.nube->ajustes, *s.aplicar.estado, conectada(*s.nube)).pendiente) return std::optional<OfertaNube>();
    if (!conectada(*s.nube)) return std::optional<OfertaNube>();
    auto archivos = bajar_ajustes(*s.nube);
    if (!archivos) return archivos.error();
    // With no settings in the cloud there is nothing to choose, so this PC's are uploaded and no
    // offer is shown. The lock elegir_nube requires is already held.
    if (!archivos->configuracion && !archivos->del_sistema) {
        auto r = elegir_nube(s, "subir", std::nullopt);
        if (!r) return r.error();
        return std::optional<OfertaNube>();
    }
    auto partes = archivos->partes();
    Json copia = juntar_partes(partes.comun ? *partes.comun : Json(nullptr),
                               partes.sistema ? *partes.sistema : Json(nullptr));
    OfertaNube o;
    for (const auto& a : tabla_apartados())
        if (copia_tiene_apartado(copia, a.nombres)) o.apartados.push_back(a.nombre);
    if (auto nube = grafica_de_la_nube(copia)) {
        // An unknown card on this PC gives an empty text, which is not reported as a difference.
        auto aqui = s.grafica->grafica_de_este_pc();
        if (!aqui.empty() && aqui != *nube) o.otra_grafica.emplace(*nube, aqui);
    }
    // One of the two files exists at this point, since the empty case returned above, so the
    // optional holds a value.
    const Json& fuente = *archivos->cabecera();
    if (auto e = clave_o_nulo(fuente, "equipo"); e.is_string()) o.equipo = e.get<std::string>();
    o.sistema = sistema_de_copia(fuente);
    // Only non-negative integers are taken. A date of -5, a fraction or a text leaves `fecha` at
    // 0.
    if (auto f = clave_o_nulo(fuente, "fecha"); f.is_number_unsigned() || (f.is_number_integer() && f.get<std::int64_t>() >= 0))
        o.fecha = f.get<std::uint64_t>();
    // True when a machine part was found for this system, whether in its own file or inside the
    // shared one.
    o.mismo_sistema = partes.sistema.has_value();
    return std::optional<OfertaNube>(std::move(o));
}

Resultado<std::optional<Aplicada>> recuperar_de_nube(const ServiciosNube& s) {
    std::lock_guard bloqueo(bloqueo_nube(*s.nube->ajustes));
    auto archivos = bajar_ajustes(*s.nube);
    if (!archivos) return archivos.error();
    std::optional<Json> historial;
    // The history is optional here: a failed download or unreadable JSON counts as no history,
    // while the same problem in a settings file ends the recovery.
    if (auto h = nube::bajar_de_nube_conectada(*s.nube, "historial.json"); h && *h)
        if (auto j = json::analizar(**h)) historial = std::move(*j);

    // With nothing to recover, a fresh state is still written and the result is empty, not an
    // error.
    if (!archivos->configuracion && !archivos->del_sistema && !historial) {
        if (auto r = nube::guardar_configuracion_nube(*s.nube->ajustes, EstadoNube{}); !r) return r.error();
        return std::optional<Aplicada>();
    }
    auto partes = archivos->partes();
    Json copia = juntar_partes(partes.comun ? *partes.comun : Json(nullptr),
                               partes.sistema ? *partes.sistema : Json(nullptr));
    // The name and date come from the first file present: shared, then machine, then history. The
    // last dereference holds because the case with none of them returned above.
    const Json& fuente = archivos->configuracion ? *archivos->configuracion
                         : archivos->del_sistema ? *archivos->del_sistema
                                                   : *historial;
    copia["equipo"] = clave_o_nulo(fuente, "equipo");
    copia["fecha"] = clave_o_nulo(fuente, "fecha");
    // The history travels inside the copy, so aplicar_copia receives it together with the
    // settings.
    if (historial) copia["historial"] = clave_o_nulo(*historial, "archivos");
    auto r = aplicar_copia(copia, s.aplicar);
    if (!r) return r.error();
    // Everything was brought, so the cloud's parts become the bases whole, with no merge by
    // section as in elegir_nube. They are saved only once the copy has been applied.
    EstadoNube e;
    e.base_comun = partes.comun;
    e.base_sistema = partes.sistema;
    if (auto g = nube::guardar_configuracion_nube(*s.nube->ajustes, e); !g) return g.error();
    return std::optional<Aplicada>(std::move(*r));
}

}  // namespace configuracion
