#include "contribuir/servidor.hpp"

#include <chrono>
#include <vector>

#include "contribuir_config.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/confianza.hpp"
#include "plataforma/entorno.hpp"
#include "supabase/supabase.hpp"

namespace contribuir {

namespace {

using namespace std::chrono_literals;
namespace http = nucleo::http;

// No answer this program reads is allowed to grow without bound.
constexpr std::size_t kMaxCuerpo = 8u << 20;
constexpr auto kTiempoDescriptor = 10s;
constexpr auto kTiempoScript = 20s;

std::string ajuste_servidor(const char* nombre, const char* de_serie) {
    if (auto v = plataforma::entorno()->variable(nombre)) return *v;
    return de_serie;
}

}  // namespace

bool hay_servidor() {
    return !ajuste_servidor("KESTRUN_CONTRIBUCIONES_SITIO", kContribucionesSitio).empty() ||
           !ajuste_servidor("KESTRUN_CONTRIBUCIONES_REPOSITORIO", kContribucionesRepositorio).empty() ||
           !ajuste_servidor("KESTRUN_SERVIDOR_CONTRIBUCIONES", kServidorContribuciones).empty();
}

namespace {

std::vector<std::string> lista_ajuste(const char* nombre, const char* de_serie) {
    std::vector<std::string> r;
    const std::string texto = ajuste_servidor(nombre, de_serie);
    std::size_t inicio = 0;
    while (inicio <= texto.size()) {
        std::size_t fin = texto.find(',', inicio);
        if (fin == std::string::npos) fin = texto.size();
        auto v = nucleo::texto::recortar(std::string_view(texto).substr(inicio, fin - inicio));
        if (!v.empty()) r.push_back(nucleo::texto::minusculas(v));
        inicio = fin + 1;
    }
    return r;
}

http::Peticion peticion_servidor(std::string metodo, const std::string& url, std::chrono::milliseconds tiempo) {
    http::Peticion p;
    p.metodo = std::move(metodo);
    p.url = url;
    p.tiempo_total = tiempo;
    p.tamano_maximo = kMaxCuerpo;
    p.autoridades = std::string(plataforma::confianza::autoridades()->pem());
    return p;
}

bool interruptor_remoto(supabase::Estado& envio, const char* nombre) {
    auto v = supabase::valor_remoto(envio, {"envios", nombre});
    return !(v && v->is_boolean() && !v->get<bool>());
}

std::optional<std::string> por_script(const std::string& url, const Json& sobre) {
    auto p = peticion_servidor("POST", url, kTiempoScript);
    p.redirecciones = 0;
    p.cabeceras = {{"Content-Type", "application/json"}};
    p.cuerpo = nucleo::json::escribir(sobre);
    auto r = http::enviar(p);
    if (!r) return "red: " + r.mensaje();
    std::string cuerpo = std::move(r->cuerpo);
    if (r->estado == 301 || r->estado == 302 || r->estado == 303) {
        auto destino = r->cabeceras.find("location");
        if (destino == r->cabeceras.end()) return std::string("redirección sin destino");
        // The envelope's answer is read wherever the script sends it, so only over https.
        auto d = http::leer_direccion(destino->second);
        if (!d || d->esquema != "https") return std::string("redirección no segura");
        auto g = peticion_servidor("GET", destino->second, kTiempoScript);
        g.redirecciones = 0;
        auto seguida = http::enviar(g);
        if (!seguida) return "red: " + seguida.mensaje();
        if (seguida->estado == 404) return std::nullopt;
        if (seguida->estado >= 400) return "respuesta " + std::to_string(seguida->estado);
        cuerpo = std::move(seguida->cuerpo);
    }
    return respuesta_script(cuerpo);
}

}  // namespace

std::optional<std::string> direcciones_remotas(supabase::Estado& envio, std::string_view nombre) {
    auto v = supabase::valor_remoto(envio, {"direcciones", std::string(nombre)});
    if (!v || !v->is_string()) return std::nullopt;
    std::string url(nucleo::texto::recortar(v->get_ref<const std::string&>()));
    auto d = http::leer_direccion(url);
    if (!d || d->esquema != "https" || d->host.empty()) return std::nullopt;
    if (url.back() != '/') url.push_back('/');
    return url;
}

std::optional<Json> pedir_json(const std::string& url) {
    auto r = http::enviar(peticion_servidor("GET", url, kTiempoDescriptor));
    if (!r || r->estado >= 400) return std::nullopt;
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return std::nullopt;
    return std::move(*j);
}

bool host_permitido(std::string_view url) {
    auto d = http::leer_direccion(url);
    if (!d || d->esquema != "https" || d->host.empty()) return false;
    for (const auto& h : lista_ajuste("KESTRUN_CONTRIBUCIONES_HOSTS", kContribucionesHosts))
        if (d->host == h) return true;
    for (const auto& dominio : lista_ajuste("KESTRUN_CONTRIBUCIONES_DOMINIOS", kContribucionesDominios))
        if (d->host.size() > dominio.size() + 1 && d->host.ends_with("." + dominio)) return true;
    return false;
}

std::optional<Servidor> comprobar_servidor(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto url = j.find("url");
    if (url == j.end() || !url->is_string()) return std::nullopt;
    Servidor s;
    s.url = std::string(nucleo::texto::recortar(url->get_ref<const std::string&>()));
    auto verdadero = [&](const char* clave) {
        auto it = j.find(clave);
        return it != j.end() && it->is_boolean() && it->get<bool>();
    };
    s.hardware = verdadero("hardware");
    s.partidas = verdadero("partidas");
    if (auto b = j.find("bench"); b != j.end() && b->is_boolean()) s.bench = b->get<bool>();
    if (!host_permitido(s.url)) return std::nullopt;
    return s;
}

std::optional<Servidor> leer_servidor(supabase::Estado& envio) {
    std::vector<std::string> direcciones;
    for (auto d : {ajuste_servidor("KESTRUN_CONTRIBUCIONES_SITIO", kContribucionesSitio),
                   ajuste_servidor("KESTRUN_CONTRIBUCIONES_REPOSITORIO", kContribucionesRepositorio)})
        if (!d.empty()) direcciones.push_back(std::move(d));
    if (auto base = direcciones_remotas(envio, "contribuciones")) direcciones.push_back(*base + "servidor.json");
    for (const auto& d : direcciones)
        if (auto j = pedir_json(d)) return comprobar_servidor(*j);
    Json de_serie = Json::object();
    de_serie["url"] = ajuste_servidor("KESTRUN_SERVIDOR_CONTRIBUCIONES", kServidorContribuciones);
    de_serie["hardware"] = true;
    de_serie["partidas"] = true;
    return comprobar_servidor(de_serie);
}

std::optional<std::string> respuesta_script(std::string_view cuerpo) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return "respuesta no válida: " + j.mensaje();
    if (j->is_object()) {
        auto ok = j->find("ok");
        if (ok != j->end() && ok->is_boolean() && ok->get<bool>()) return std::nullopt;
        auto e = j->find("error");
        if (e != j->end() && e->is_string()) return e->get<std::string>();
    }
    return std::string("respuesta no válida");
}

std::optional<std::string> enviar_lote(supabase::Estado& envio, const std::string& url, Json sobre) {
    const bool por_backend = interruptor_remoto(envio, "supabase");
    const bool por_app = interruptor_remoto(envio, "apps_script") || !por_backend;
    std::optional<std::string> primero = "apagado";
    if (por_backend) {
        auto r = supabase::enviar_envio(sobre);
        primero = r ? std::nullopt : std::optional<std::string>(r.mensaje());
    }
    std::optional<std::string> segundo = "apagado";
    if (por_app) segundo = por_script(url, sobre);
    if (!primero || !segundo) return std::nullopt;
    nucleo::diag("contribuir", "supabase: {}", *primero);
    return *segundo == "apagado" ? primero : segundo;
}

}  // namespace contribuir
