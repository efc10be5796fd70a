/*
 * Converts the state of followed channels between its map in memory and the JSON text on disk.
 * Reading is strict about kinds and lenient about absence: a missing member keeps its default,
 * while one of the wrong kind throws. leer_estado turns that exception into a failed load, so a
 * single bad channel discards the whole map. Writing puts out every member of a state, with null
 * for an empty optional, so a saved state reads back equal.
 */
#include "comunidad/socialvyr_estado.hpp"

#include <stdexcept>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"

namespace socialvyr {

namespace {

constexpr const char* kArchivoEstado = "estado.json";

[[noreturn]] void mal(const char* miembro, const char* tipo) {
    throw std::runtime_error(std::string("\"") + miembro + "\" is not " + tipo);
}

// The overloads share one rule: an absent member leaves the destination as it was, a present one
// must have the exact kind. Null is accepted only by the overload for optional text.
void leer(const Json& o, const char* m, bool& d) {
    if (auto it = o.find(m); it != o.end()) {
        if (!it->is_boolean()) mal(m, "a boolean");
        d = it->get<bool>();
    }
}
void leer(const Json& o, const char* m, std::string& d) {
    if (auto it = o.find(m); it != o.end()) {
        if (!it->is_string()) mal(m, "a string");
        d = it->get<std::string>();
    }
}
void leer(const Json& o, const char* m, std::optional<std::string>& d) {
    if (auto it = o.find(m); it != o.end() && !it->is_null()) {
        if (!it->is_string()) mal(m, "a string or null");
        d = it->get<std::string>();
    }
}
void leer(const Json& o, const char* m, std::int64_t& d) {
    if (auto it = o.find(m); it != o.end()) {
        // An unsigned value above INT64_MAX would turn negative when read as signed, so it is
        // refused. A number with a fraction part, even 1.0, is not an integer here.
        if (it->is_number_integer() && !(it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX))
            d = it->get<std::int64_t>();
        else
            mal(m, "a 64-bit integer");
    }
}

Json opcional(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

}  // namespace

// The platform prefix keeps equal identifiers of two platforms apart.
std::string clave_estado(std::string_view plataforma, std::string_view id) {
    return std::string(plataforma) + ":" + std::string(id);
}

std::vector<Video> leer_videos(const Json& j) {
    if (!j.is_array()) mal("videos", "an array");
    std::vector<Video> r;
    r.reserve(j.size());
    for (const auto& v : j) {
        // One element of another kind rejects the list, and with it the state being read.
        if (!v.is_object()) mal("videos", "an array of objects");
        Video x;
        leer(v, "id", x.id);
        leer(v, "titulo", x.titulo);
        leer(v, "fecha", x.fecha);
        r.push_back(std::move(x));
    }
    return r;
}

void escribir_videos(Json& objeto, const std::vector<Video>& videos) {
    Json lista = Json::array();
    for (const auto& v : videos) lista.push_back(Json{{"id", v.id}, {"titulo", v.titulo}, {"fecha", v.fecha}});
    objeto["videos"] = std::move(lista);
}

EstadoCanal leer_estado_canal(const Json& j) {
    if (!j.is_object()) throw std::runtime_error("a channel's state is not an object");
    EstadoCanal e;
    leer(j, "directo", e.directo);
    leer(j, "titulo", e.titulo);
    leer(j, "juego", e.juego);
    leer(j, "miniatura", e.miniatura);
    leer(j, "video_directo", e.video_directo);
    if (auto it = j.find("videos"); it != j.end()) e.videos = leer_videos(*it);
    leer(j, "mirado", e.mirado);
    leer(j, "mirado_videos", e.mirado_videos);
    leer(j, "fallo", e.fallo);
    leer(j, "mirado_directo", e.mirado_directo);
    leer(j, "fin", e.fin);
    return e;
}

Json a_json(const EstadoCanal& e) {
    Json j = Json::object();
    j["directo"] = e.directo;
    j["titulo"] = e.titulo;
    j["juego"] = e.juego;
    j["miniatura"] = opcional(e.miniatura);
    j["video_directo"] = opcional(e.video_directo);
    escribir_videos(j, e.videos);
    j["mirado"] = e.mirado;
    j["mirado_videos"] = e.mirado_videos;
    j["fallo"] = e.fallo;
    j["mirado_directo"] = e.mirado_directo;
    j["fin"] = e.fin;
    return j;
}

MapaEstados leer_estado(const fs::path& carpeta) {
    return nucleo::cargar_con<MapaEstados>(
               carpeta / kArchivoEstado,
               [](const Json& j) -> nucleo::Resultado<MapaEstados> {
                   if (!j.is_object()) return nucleo::fallo("the state is not an object");
                   MapaEstados m;
                   m.reserve(j.size());
                   // Nothing may escape this reader: the exception becomes a failure, which lets
                   // the loader treat the file as damaged.
                   try {
                       for (const auto& [clave, valor] : j.items()) m[clave] = leer_estado_canal(valor);
                   } catch (const std::exception& ex) {
                       return nucleo::fallo(ex.what());
                   }
                   return m;
               },
               nucleo::SiDanado::apartar)
        .valor;
}

std::string texto_estado(const MapaEstados& m) {
    Json j = Json::object();
    // The keys come from a map, so none of them repeats.
    for (const auto& [clave, e] : m) nucleo::json::anadir_nueva(j, clave, a_json(e));
    return nucleo::json::escribir(j);
}

void escribir_estado(const fs::path& carpeta, const MapaEstados& m) {
    std::error_code ec;
    // The error is not looked at: if the folder could not be made, the write below has nowhere to
    // go and fails too.
    fs::create_directories(carpeta, ec);
    (void)nucleo::escribir_atomico(carpeta / kArchivoEstado, texto_estado(m));
}

}  // namespace socialvyr
