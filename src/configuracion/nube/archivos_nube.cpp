// The settings files in the cloud: reading one, taking the shared and machine parts from them,
// joining the parts into one copy, and the sections the user picks from.
#include <algorithm>

#include "configuracion/nube/ajustes_nube.hpp"
#include "idioma/idioma.hpp"
#include "nube/nube.hpp"
#include "plataforma/entorno.hpp"

namespace configuracion {

namespace json = nucleo::json;

// The order here is also the order of the offered sections and of the names elegir_nube filters
// by. Most names are keys under the copy's "archivos", but interfaz and con_windows are keys of
// the copy itself, so code that walks the files has to handle those two separately.
const std::vector<Apartado>& tabla_apartados() {
    static const std::vector<Apartado> tabla{
        {"opciones",
         {"general.json", "chat.json", "metricas.json", "contribuir.json", "clasificados.json", "bench_ajustes.json",
          "aimvyr_ajustes.json", "gratis/ajustes.json", "social/canales.json", "social/juegos.json", "interfaz",
          "con_windows"}},
        {"hud", {"hud.json", "mirilla.json", "paneles.json"}},
        {"savevyr", {"savevyr.json"}},
        {"replayvyr", {"replayvyr.json"}},
        {"juegos", {"sin_launcher.json"}},
        {"graficos", {"graficos_juegos.json", "graficos_perfiles.json"}},
        {"lanzar", {"opciones_lanzar.json"}},
        {"perfiles", {"perfiles_juego.json"}},
    };
    return tabla;
}

std::string sistema_de_copia(const Json& copia) {
    if (!copia.is_object()) return "linux";
    if (auto s = copia.find("sistema"); s != copia.end() && s->is_string()) return s->get<std::string>();
    // Without a "sistema" text, a non-empty "equipo" decides: {"equipo":"PC1"} gives "windows",
    // while {} or {"equipo":""} gives "linux".
    if (auto e = copia.find("equipo"); e != copia.end() && e->is_string() && !e->get_ref<const std::string&>().empty())
        return "windows";
    return "linux";
}

std::string sistema_de_este_pc() { return plataforma::entorno()->sistema(); }

std::string archivo_de_sistema(std::string_view sistema) { return "configuracion-" + std::string(sistema) + ".json"; }

Resultado<std::optional<Json>> json_de_nube(const std::optional<std::string>& bytes, std::uint64_t tope) {
    // A missing file is a success with no value, so callers can tell "nothing stored yet" from the
    // damaged error. The size is checked before parsing, and a file of exactly `tope` bytes still
    // passes.
    if (!bytes) return std::optional<Json>();
    const auto danada = [] { return nucleo::fallo(idioma::traducir("La configuración guardada en tu nube está dañada")); };
    if (bytes->size() > tope) return danada();
    auto j = json::analizar(*bytes);
    if (!j) return danada();
    return std::optional<Json>(std::move(*j));
}

Resultado<std::optional<Json>> bajar_json_nube(nube::Estado& n, std::string_view nombre) {
    auto bytes = nube::bajar_de_nube_conectada(n, nombre);
    if (!bytes) return bytes.error();
    return json_de_nube(*bytes);
}

PartesNube partes_de_nube(const std::optional<Json>& configuracion, const std::optional<Json>& del_sistema,
                          std::string_view este_sistema) {
    PartesNube p;
    if (configuracion) p.comun = separar_copia(*configuracion).comun;
    if (del_sistema) {
        // The system's own machine file wins. The machine half of the shared file is only a
        // fallback, used when that file came from the same system.
        p.sistema = separar_copia(*del_sistema).equipo;
    } else if (configuracion && sistema_de_copia(*configuracion) == este_sistema) {
        auto equipo = separar_copia(*configuracion).equipo;
        // A half with no files counts as no machine part, and pendiente_nube then reports
        // mismo_sistema as false.
        if (!equipo["archivos"].empty()) p.sistema = std::move(equipo);
    }
    // Whoever wrote them, the parts never bring a secret to this PC.
    if (p.comun) quitar_secretos_copia(*p.comun);
    if (p.sistema) quitar_secretos_copia(*p.sistema);
    return p;
}

// Starts from the shared part and lays the machine part over it. The result is an object with an
// "archivos" object even when both inputs are null, which callers rely on when they index it.
Json juntar_partes(const Json& comun, const Json& sistema) {
    Json r = comun.is_object() ? comun : Json::object();
    if (auto a = r.find("archivos"); a == r.end() || !a->is_object()) r["archivos"] = Json::object();
    if (!sistema.is_object()) return r;
    if (auto a = sistema.find("archivos"); a != sistema.end() && a->is_object()) {
        Json& destino = r["archivos"];
        json::Indice indice(destino);
        for (auto it = a->begin(); it != a->end(); ++it) {
            Json* ya = indice.buscar(it.key());
            if (ya && ya->is_object() && it->is_object()) {
                // Two objects under one file name merge one level deep, the machine value winning:
                // {"a":1,"b":2} with {"b":3} gives {"a":1,"b":3}. Any other pairing replaces the
                // whole entry.
                for (auto c = it->begin(); c != it->end(); ++c) (*ya)[c.key()] = c.value();
            } else {
                indice[it.key()] = it.value();
            }
        }
    }
    if (auto w = sistema.find("con_windows"); w != sistema.end()) r["con_windows"] = *w;
    return r;
}

bool copia_tiene_apartado(const Json& copia, const std::vector<std::string>& nombres) {
    if (!copia.is_object()) return false;
    const Json* archivos = nullptr;
    if (auto a = copia.find("archivos"); a != copia.end() && a->is_object()) archivos = &*a;
    return std::any_of(nombres.begin(), nombres.end(), [&](const std::string& n) {
        // A null key at the top level does not count as present, whereas a file listed under
        // "archivos" counts whatever its value.
        if (auto v = copia.find(n); v != copia.end() && !v->is_null()) return true;
        return archivos && archivos->contains(n);
    });
}

}  // namespace configuracion
