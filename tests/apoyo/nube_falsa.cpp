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

RespuestaFalsa NubeFalsa::atender(const std::string& proveedor, const PeticionRecibida& p) {
    std::lock_guard g(m_);
    const auto& prov = proveedores_[proveedor];
    auto autorizacion = p.cabecera("Authorization");
    bool vale = autorizacion.rfind("Bearer ", 0) == 0 &&
                std::find(prov.accesos.begin(), prov.accesos.end(), autorizacion.substr(7)) != prov.accesos.end();
    if (!vale) return json(401, Json{{"error", {{"code", "InvalidAuthenticationToken"}, {"message", "token no válido"}}}});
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

}  // namespace apoyo
