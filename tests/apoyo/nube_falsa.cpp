#include "apoyo/nube_falsa.hpp"

#include <algorithm>

#include "nucleo/http.hpp"

namespace apoyo {

namespace {

RespuestaFalsa json(int estado, const Json& cuerpo) {
    return RespuestaFalsa{estado, {{"Content-Type", "application/json"}}, nucleo::json::escribir(cuerpo)};
}

std::map<std::string, std::string> formulario(std::string_view cuerpo) {
    std::map<std::string, std::string> r;
    while (!cuerpo.empty()) {
        auto fin = cuerpo.find('&');
        auto par = cuerpo.substr(0, fin);
        auto igual = par.find('=');
        auto clave = nucleo::http::decodificar(par.substr(0, igual)).value_or("");
        auto valor = igual == std::string_view::npos ? std::string()
                                                      : nucleo::http::decodificar(par.substr(igual + 1)).value_or("");
        r[clave] = valor;
        if (fin == std::string_view::npos) break;
        cuerpo.remove_prefix(fin + 1);
    }
    return r;
}

}  // namespace

NubeFalsa::NubeFalsa() {
    for (const char* p : {"google", "onedrive", "dropbox"}) proveedores_[p];
    cuerpos_[{"GET", "/v1.0/me"}] = Json{{"displayName", "Ana Pérez"}, {"mail", "ana@ejemplo.com"},
                                         {"userPrincipalName", "ana@ejemplo.onmicrosoft.com"}};
    cuerpos_[{"GET", "/v1.0/me/drive"}] = Json{{"quota", {{"used", 1000}, {"total", 5000}, {"state", "normal"}}}};
    cuerpos_[{"GET", "/drive/v3/about"}] =
        Json{{"user", {{"displayName", "Ana Pérez"}, {"emailAddress", "ana@gmail.com"}}},
             {"storageQuota", {{"usage", "2000"}, {"limit", "16106127360"}}}};
    cuerpos_[{"POST", "/2/users/get_current_account"}] =
        Json{{"email", "ana@dropbox.com"}, {"name", {{"display_name", "Ana Pérez"}}}};
    cuerpos_[{"POST", "/2/users/get_space_usage"}] = Json{{"used", 300}, {"allocation", {{"allocated", 2147483648}}}};

    ruta_api("onedrive", "GET", "/v1.0/me");
    ruta_api("onedrive", "GET", "/v1.0/me/drive");
    ruta_api("google", "GET", "/drive/v3/about");
    ruta_api("dropbox", "POST", "/2/users/get_current_account");
    ruta_api("dropbox", "POST", "/2/users/get_space_usage");
    servidor.prefijo("*", "/drive/v3/files", [this](const PeticionRecibida& p) {
        if (auto f = fallo_previsto(p)) return *f;
        return drive(p);
    });
    for (auto [proveedor, camino] : {std::pair{"google", "/token"}, std::pair{"onedrive", "/common/oauth2/v2.0/token"},
                                     std::pair{"dropbox", "/oauth2/token"}}) {
        std::string prov = proveedor;
        servidor.ruta("POST", camino, [this, prov](const PeticionRecibida& p) {
            if (auto f = fallo_previsto(p)) return *f;
            return token(prov, p);
        });
    }
}

void NubeFalsa::ruta_api(const std::string& proveedor, const std::string& metodo, const std::string& camino) {
    servidor.ruta(metodo, camino, [this, proveedor](const PeticionRecibida& p) {
        if (auto f = fallo_previsto(p)) return *f;
        return atender(proveedor, p);
    });
}

std::map<std::string, std::string> NubeFalsa::variables(std::string_view sin_id) const {
    std::map<std::string, std::string> v;
    for (const char* n : {"KESTRUN_NUBE_GOOGLE_API", "KESTRUN_NUBE_GOOGLE_TOKEN", "KESTRUN_NUBE_ONEDRIVE_API",
                          "KESTRUN_NUBE_ONEDRIVE_TOKEN", "KESTRUN_NUBE_DROPBOX_API", "KESTRUN_NUBE_DROPBOX_CONTENIDO",
                          "KESTRUN_NUBE_DROPBOX_TOKEN"})
        v[n] = servidor.base();
    v["KESTRUN_NUBE_GOOGLE_ID"] = sin_id == "google" ? "" : "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example";
    v["KESTRUN_NUBE_GOOGLE_SECRETO"] = "secreto-google-de-prueba";
    v["KESTRUN_NUBE_ONEDRIVE_ID"] = sin_id == "onedrive" ? "" : "00000000-1111-2222-3333-444444444444";
    v["KESTRUN_NUBE_DROPBOX_ID"] = sin_id == "dropbox" ? "" : "clavedropbox123";
    return v;
}

void NubeFalsa::cuenta(const std::string& proveedor, const std::string& acceso, const std::string& renovar) {
    std::lock_guard g(m_);
    auto& p = proveedores_[proveedor];
    p.accesos = {acceso};
    p.renovar = renovar;
    p.revocado = false;
}

std::vector<std::string> NubeFalsa::accesos(const std::string& proveedor) const {
    std::lock_guard g(m_);
    return proveedores_.at(proveedor).accesos;
}

void NubeFalsa::renovacion(const std::string& proveedor, bool con_renovar, std::optional<Json> expira_en) {
    std::lock_guard g(m_);
    auto& p = proveedores_[proveedor];
    p.con_renovar = con_renovar;
    p.expira_en = std::move(expira_en);
}

void NubeFalsa::revocar(const std::string& proveedor) {
    std::lock_guard g(m_);
    proveedores_[proveedor].revocado = true;
}

void NubeFalsa::codigo(const std::string& proveedor, const std::string& c) {
    std::lock_guard g(m_);
    proveedores_[proveedor].codigo = c;
}

void NubeFalsa::cuerpo(const std::string& metodo, const std::string& camino, Json c) {
    std::lock_guard g(m_);
    cuerpos_[{metodo, camino}] = std::move(c);
}

void NubeFalsa::fallar(const std::string& metodo, const std::string& camino, RespuestaFalsa r, int veces) {
    std::lock_guard g(m_);
    auto& cola = fallos_[{metodo, camino}];
    for (int i = 0; i < veces; ++i) cola.push_back(r);
}

std::vector<PeticionRecibida> NubeFalsa::peticiones(std::string_view camino) const {
    auto todas = servidor.peticiones();
    if (camino.empty()) return todas;
    std::vector<PeticionRecibida> r;
    for (auto& p : todas)
        if (p.camino == camino) r.push_back(std::move(p));
    return r;
}

std::optional<RespuestaFalsa> NubeFalsa::fallo_previsto(const PeticionRecibida& p) {
    std::lock_guard g(m_);
    auto it = fallos_.find({p.metodo, p.camino});
    if (it == fallos_.end() || it->second.empty()) return std::nullopt;
    auto r = it->second.front();
    it->second.erase(it->second.begin());
    return r;
}

bool NubeFalsa::autorizada(const std::string& proveedor, const PeticionRecibida& p) const {
    auto it = proveedores_.find(proveedor);
    if (it == proveedores_.end()) return false;
    auto autorizacion = p.cabecera("Authorization");
    return autorizacion.rfind("Bearer ", 0) == 0 &&
           std::find(it->second.accesos.begin(), it->second.accesos.end(), autorizacion.substr(7)) != it->second.accesos.end();
}

RespuestaFalsa NubeFalsa::atender(const std::string& proveedor, const PeticionRecibida& p) {
    std::lock_guard g(m_);
    if (!autorizada(proveedor, p)) return json(401, Json{{"error", {{"code", "InvalidAuthenticationToken"}, {"message", "token no válido"}}}});
    if (proveedor == "dropbox" && (p.cabecera("Content-Type") != "application/json" || p.cuerpo != "null"))
        return RespuestaFalsa{400, {{"Content-Type", "text/plain"}}, "Error in call: bad body"};
    return json(200, cuerpos_[{p.metodo, p.camino}]);
}

RespuestaFalsa NubeFalsa::token(const std::string& proveedor, const PeticionRecibida& p) {
    std::lock_guard g(m_);
    auto& prov = proveedores_[proveedor];
    auto form = formulario(p.cuerpo);
    bool valido = false;
    if (form["grant_type"] == "refresh_token") valido = !prov.revocado && !prov.renovar.empty() && form["refresh_token"] == prov.renovar;
    else if (form["grant_type"] == "authorization_code") valido = !prov.codigo.empty() && form["code"] == prov.codigo;
    if (!valido || form["client_id"].empty()) return json(400, Json{{"error", "invalid_grant"}});
    ++prov.emitidos;
    std::string acceso = proveedor + "-acceso-" + std::to_string(prov.emitidos);
    prov.accesos = {acceso};
    Json r{{"access_token", acceso}, {"token_type", "bearer"}};
    if (prov.con_renovar) {
        prov.renovar = proveedor + "-renovar-" + std::to_string(prov.emitidos);
        r["refresh_token"] = prov.renovar;
    }
    if (prov.expira_en) r["expires_in"] = *prov.expira_en;
    return json(200, r);
}

namespace {

std::map<std::string, std::string> consulta(std::string_view q) {
    std::map<std::string, std::string> r;
    while (!q.empty()) {
        auto fin = q.find('&');
        auto par = q.substr(0, fin);
        auto igual = par.find('=');
        r[nucleo::http::decodificar(par.substr(0, igual)).value_or("")] =
            igual == std::string_view::npos ? "" : nucleo::http::decodificar(par.substr(igual + 1)).value_or("");
        if (fin == std::string_view::npos) break;
        q.remove_prefix(fin + 1);
    }
    return r;
}

// A quoted text of Drive's query language at `i`, unescaped; `i` moves past its closing quote.
std::optional<std::string> citado(std::string_view q, std::size_t& i) {
    if (i >= q.size() || q[i] != '\'') return std::nullopt;
    std::string r;
    for (++i; i < q.size(); ++i) {
        if (q[i] == '\\' && i + 1 < q.size()) r += q[++i];
        else if (q[i] == '\'') return ++i, r;
        else r += q[i];
    }
    return std::nullopt;
}

bool sigue(std::string_view q, std::size_t& i, std::string_view texto) {
    if (q.substr(i, texto.size()) != texto) return false;
    i += texto.size();
    return true;
}

constexpr const char* kTipoCarpeta = "application/vnd.google-apps.folder";

}  // namespace

std::string NubeFalsa::drive_crear(const std::string& nombre, const std::string& padre, bool carpeta) {
    std::lock_guard g(m_);
    ItemDrive it{"id" + std::to_string(++siguiente_id_), nombre, carpeta, {padre}, std::string("1")};
    items_.push_back(it);
    return it.id;
}

std::vector<NubeFalsa::ItemDrive> NubeFalsa::drive_items() const {
    std::lock_guard g(m_);
    return items_;
}

std::vector<NubeFalsa::ItemDrive> NubeFalsa::drive_hijos(const std::string& padre) const {
    std::lock_guard g(m_);
    std::vector<ItemDrive> r;
    for (const auto& i : items_)
        if (std::find(i.padres.begin(), i.padres.end(), padre) != i.padres.end()) r.push_back(i);
    return r;
}

RespuestaFalsa NubeFalsa::drive(const PeticionRecibida& p) {
    std::lock_guard g(m_);
    if (!autorizada("google", p)) return json(401, Json{{"error", {{"code", 401}, {"message", "Invalid Credentials"}}}});
    auto args = consulta(p.consulta);
    auto no_vale = [](std::string m) { return json(400, Json{{"error", {{"code", 400}, {"message", m}}}}); };
    if (p.camino == "/drive/v3/files" && p.metodo == "GET") {
        // The two forms the application asks: by name in a folder, and a folder's children.
        std::string_view q = args["q"];
        std::size_t i = 0;
        std::optional<std::string> nombre;
        if (sigue(q, i, "name = ")) {
            nombre = citado(q, i);
            if (!nombre || !sigue(q, i, " and ")) return no_vale("consulta");
        }
        auto padre = citado(q, i);
        if (!padre || !sigue(q, i, " in parents and trashed = false")) return no_vale("consulta");
        bool solo_carpetas = sigue(q, i, std::string(" and mimeType = '") + kTipoCarpeta + "'");
        if (i != q.size()) return no_vale("consulta");
        std::size_t maximo = std::stoul(args.count("pageSize") ? args["pageSize"] : "100");
        Json files = Json::array();
        for (const auto& it : items_) {
            if (files.size() >= maximo) break;
            if (std::find(it.padres.begin(), it.padres.end(), *padre) == it.padres.end()) continue;
            if (nombre && it.nombre != *nombre) continue;
            if (solo_carpetas && !it.carpeta) continue;
            files.push_back(Json{{"id", it.id}, {"name", it.nombre},
                                 {"mimeType", it.carpeta ? kTipoCarpeta : "application/zip"}});
        }
        return json(200, Json{{"files", files}});
    }
    if (p.camino == "/drive/v3/files" && p.metodo == "POST") {
        auto cuerpo = nucleo::json::analizar(p.cuerpo);
        if (!cuerpo || !cuerpo->is_object() || !cuerpo->contains("name")) return no_vale("cuerpo");
        ItemDrive it{"id" + std::to_string(++siguiente_id_), (*cuerpo)["name"].get<std::string>(),
                     cuerpo->value("mimeType", "") == kTipoCarpeta, {}, std::string("1")};
        for (const auto& padre : cuerpo->value("parents", Json::array())) it.padres.push_back(padre.get<std::string>());
        items_.push_back(it);
        return json(200, Json{{"id", it.id}});
    }
    auto id = nucleo::http::decodificar(std::string_view(p.camino).substr(std::string_view("/drive/v3/files/").size())).value_or("");
    auto item = std::find_if(items_.begin(), items_.end(), [&](const ItemDrive& x) { return x.id == id; });
    if (item == items_.end()) return json(404, Json{{"error", {{"code", 404}, {"message", "File not found"}}}});
    if (p.metodo == "PATCH") {
        std::erase(item->padres, args["removeParents"]);
        if (!args["addParents"].empty()) item->padres.push_back(args["addParents"]);
        return json(200, Json{{"id", item->id}});
    }
    if (p.metodo == "GET" && args["fields"] == "version") {
        Json r = Json::object();
        if (item->version) r["version"] = *item->version;
        return json(200, r);
    }
    return no_vale("ruta");
}

}  // namespace apoyo
