#pragma once
// Typed records in data files, read under the common load rules and written with escribir_atomico.
#include <functional>
#include <optional>
#include <utility>

#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace nucleo {

template <class T>
struct Cargado {
    T valor{};
    Carga estado = Carga::ausente;
};

// What the reader does with a file it read but cannot use (not JSON, or refused by the caller).
enum class SiDanado {
    apartar,  // logged and set aside now as "dañado", listed for the front end
    dejar,    // left in place, silently, and remembered as unread: the next write sets it aside as "sinleer"
};

// The one reader of data files: the bytes under the common read rules, the JSON, then `usar`;
// a text that does not parse or that `usar` refuses is damaged and handled as `si_danado` says.
// `usar` runs only on a file that parsed and may take the value; nothing else changes on a failure.
// The lists `topes` names are read up to their bounds (a longer one is said in the log).
Carga cargar(const fs::path& ruta, const std::function<Resultado<void>(Json&)>& usar,
             SiDanado si_danado = SiDanado::apartar, std::span<const json::TopeLista> topes = {});

// The same with a conversion to a value (Json → Resultado<T>); every failure gives `defecto`.
template <class T, class Convertir>
Cargado<T> cargar_con_topes(const fs::path& ruta, Convertir&& convertir, SiDanado si_danado,
                            std::span<const json::TopeLista> topes, T defecto = T{}) {
    Cargado<T> r{std::move(defecto), Carga::ausente};
    r.estado = cargar(
        ruta,
        [&](Json& j) -> Resultado<void> {
            Resultado<T> v = convertir(std::as_const(j));
            if (!v) return v.error();
            r.valor = std::move(*v);
            return hecho();
        },
        si_danado, topes);
    return r;
}
template <class T, class Convertir>
Cargado<T> cargar_con(const fs::path& ruta, Convertir&& convertir, SiDanado si_danado, T defecto = T{}) {
    return cargar_con_topes<T>(ruta, std::forward<Convertir>(convertir), si_danado, {}, std::move(defecto));
}

// Any JSON value; `destino` is left alone unless the file was read.
Carga cargar_json(const fs::path& ruta, Json& destino);

// A record with the strict rules; every failure gives `defecto`.
template <class T>
Cargado<T> cargar_registro(const fs::path& ruta, T defecto = T{}, SiDanado si_danado = SiDanado::apartar) {
    return cargar_con<T>(ruta, [](const Json& j) { return json::a_registro<T>(j); }, si_danado, std::move(defecto));
}

[[nodiscard]] Resultado<void> guardar_json(const fs::path& ruta, const Json& valor,
                                           json::Formato formato = json::Formato::bonito);

// A settings file of the data folder written whole, pretty (`ruta` nothing: no data folder): its
// folder made when missing, then one atomic replace. "sin carpeta de datos", the system's text
// when the folder cannot be made, or "no se pudo guardar".
[[nodiscard]] Resultado<void> guardar_ajustes(const std::optional<fs::path>& ruta, const Json& valor);

template <class T>
[[nodiscard]] Resultado<void> guardar_registro(const fs::path& ruta, const T& registro,
                                               json::Formato formato = json::Formato::bonito) {
    Json j = registro;
    return guardar_json(ruta, j, formato);
}

}  // namespace nucleo
