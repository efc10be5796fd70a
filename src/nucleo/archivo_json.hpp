#pragma once
// Typed records in data files, read under the common load rules and written with escribir_atomico.
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace nucleo {

template <class T>
struct Cargado {
    T valor{};
    Carga estado = Carga::ausente;
};

// Any JSON value. A text that does not parse is set aside as damaged and `destino` is left alone.
Carga cargar_json(const fs::path& ruta, Json& destino);

// A record with the strict rules; every failure gives `defecto`.
template <class T>
Cargado<T> cargar_registro(const fs::path& ruta, T defecto = T{}) {
    auto b = leer_bytes(ruta);
    if (b.estado != Carga::leido) return {std::move(defecto), b.estado};
    auto r = json::registro_de_texto<T>(b.datos);
    if (!r) {
        apartar_danado(ruta, r.mensaje());
        return {std::move(defecto), Carga::danado};
    }
    return {std::move(*r), Carga::leido};
}

bool guardar_json(const fs::path& ruta, const Json& valor, json::Formato formato = json::Formato::bonito);

template <class T>
bool guardar_registro(const fs::path& ruta, const T& registro, json::Formato formato = json::Formato::bonito) {
    Json j = registro;
    return guardar_json(ruta, j, formato);
}

}  // namespace nucleo
