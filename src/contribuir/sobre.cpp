#include "contribuir/sobre.hpp"

#include <sodium.h>

#include "contribuir_config.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/hex.hpp"
#include "plataforma/entorno.hpp"
#include "supabase/supabase.hpp"

namespace contribuir {

namespace {

// The item's text under `clave`; "" when it is missing or not text.
std::string texto_item(const Json& item, const char* clave) {
    if (!item.is_object()) return {};
    auto it = item.find(clave);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const char* origen_guardado(std::string_view origen) {
    if (origen == "motor") return "engine";
    if (origen == "proceso") return "process";
    if (origen == "manual") return "manual";
    if (origen == "observada") return "observed";
    return "candidate";
}

const char* origen_config(std::string_view origen) {
    if (origen == "motor") return "engine";
    if (origen == "proceso") return "process";
    return "candidate";
}

const char* codigo_informe(std::string_view estado) {
    if (estado == "marcado_juego") return "marked_game";
    if (estado == "marcado_no_juego") return "marked_not_game";
    return "no_save_path";
}

Json copia_o_nulo(const std::optional<Json>& v) { return v ? *v : Json(nullptr); }

void anadir_ubicacion(Json& entradas, const Json& item) {
    const std::size_t i = entrada_juego(entradas, item);
    const std::string tipo = texto_item(item, "tipo");
    Json e = Json::object();
    if (tipo == "registro") {
        e["key"] = texto_item(item, "plantilla");
        e["origin"] = "process";
        anadir_a_lista(entradas, i, "registry_keys", std::move(e));
        return;
    }
    if (tipo == "quitada") {
        e["kind"] = texto_item(item, "clase");
        e["template"] = texto_item(item, "plantilla");
        e["how"] = texto_item(item, "origen");
        anadir_a_lista(entradas, i, "removed_paths", std::move(e));
        return;
    }
    const bool config = tipo == "config";
    const std::string origen = texto_item(item, "origen");
    e["template"] = texto_item(item, "plantilla");
    e["origin"] = config ? origen_config(origen) : origen_guardado(origen);
    if (item.is_object())
        if (auto c = item.find("contenido"); c != item.end()) e["contents"] = *c;
    anadir_a_lista(entradas, i, config ? "config_paths" : "save_paths", std::move(e));
}

void anadir_juego(Json& entradas, const Json& item) {
    Json& e = entradas[entrada_juego(entradas, item)];
    for (const char* clave : {"install_dir", "main_exe", "exes"}) {
        auto it = item.is_object() ? item.find(clave) : item.end();
        e[clave] = item.is_object() && it != item.end() ? *it : Json(nullptr);
    }
    for (const char* clave : {"console", "serial", "region", "official_name"})
        if (auto t = texto_item(item, clave); !t.empty()) e[clave] = std::move(t);
}

void anadir_informe(Json& entradas, const Json& item) {
    Json& informes = entradas[entrada_juego(entradas, item)]["reports"];
    const Json codigo = codigo_informe(texto_item(item, "estado"));
    for (const auto& c : informes)
        if (c == codigo) return;
    informes.push_back(codigo);
}

std::string hmac(std::string_view mensaje) { return supabase::huella_contribucion(mensaje); }

}  // namespace

std::size_t entrada_juego(Json& entradas, const Json& item) {
    const std::string nombre = texto_item(item, "juego");
    const std::string tienda = texto_item(item, "launcher");
    const std::string id = texto_item(item, "id_tienda");
    auto igual = [](const Json& e, const char* clave, const std::string& valor) {
        auto it = e.find(clave);
        return it != e.end() && it->is_string() && it->get_ref<const std::string&>() == valor;
    };
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        const Json& e = entradas[i];
        if (e.is_object() && igual(e, "name", nombre) && igual(e, "store", tienda) && igual(e, "store_id", id)) return i;
    }
    Json e = Json::object();
    e["name"] = nombre;
    e["store"] = tienda;
    e["store_id"] = id;
    e["save_paths"] = Json::array();
    e["reports"] = Json::array();
    entradas.push_back(std::move(e));
    return entradas.size() - 1;
}

void anadir_a_lista(Json& entradas, std::size_t indice, const char* clave, Json valor) {
    Json& e = entradas[indice];
    auto it = e.find(clave);
    if (it == e.end() || !it->is_array()) e[clave] = Json::array();
    e[clave].push_back(std::move(valor));
}

Json lista_json(const std::vector<Json>& valores) {
    Json r = Json::array();
    for (const auto& v : valores) r.push_back(v);
    return r;
}

std::string canal_version(std::string_view version) {
    return version.find("beta") != std::string_view::npos ? "beta" : "stable";
}

Json armar_sobre(const PartesSobre& p, const std::vector<Json>& ubicaciones, const std::vector<Json>& informes,
                 const std::vector<Json>& juegos, const std::vector<Json>& sesiones, const std::vector<Json>& benchmarks,
                 const std::vector<Json>& benchlabs, const std::vector<Json>& aimvyr) {
    Json s = Json::object();
    s["format"] = "vornelle.contribution";
    s["v"] = 2;
    s["id"] = p.id;
    s["created_at"] = p.creado;
    s["installation"] = p.instalacion;
    s["machine"] = p.maquina;
    Json app = Json::object();
    app["version"] = p.version;
    app["channel"] = canal_version(p.version);
    app["os"] = plataforma::entorno()->sistema();
    s["app"] = std::move(app);
    s["hardware"] = copia_o_nulo(p.hardware);
    s["network"] = copia_o_nulo(p.red);

    Json entradas = Json::array();
    for (const auto& j : juegos) anadir_juego(entradas, j);
    for (const auto& u : ubicaciones) anadir_ubicacion(entradas, u);
    for (const auto& i : informes) anadir_informe(entradas, i);
    for (const auto& i : p.marcas) anadir_informe(entradas, i);
    s["games"] = std::move(entradas);
    s["sessions"] = lista_json(sesiones);
    s["benchmarks"] = lista_json(benchmarks);
    s["benchlabs"] = lista_json(benchlabs);
    s["aimvyr"] = lista_json(aimvyr);
    return s;
}

std::string instalacion_enviada(std::string_view instalacion) { return supabase::instalacion_enviada(instalacion); }

std::string maquina_enviada() {
    auto id = plataforma::entorno()->id_maquina();
    if (!id || id->empty()) return {};
    return hmac("maquina\n" + *id);
}

}  // namespace contribuir
