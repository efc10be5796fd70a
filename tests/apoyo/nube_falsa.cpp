/*
 * Answers, from memory, the HTTP calls an application makes to Google Drive, OneDrive and Dropbox:
 * sign-in tokens, account data, listings, uploads, downloads and deletions. The constructor binds
 * each path of `servidor` to a handler, and a request first meets any scripted answer, then the
 * handler, which checks the bearer token against `proveedores_` and works on the stored files.
 * Drive's files live in `items_` as a tree of ids and parents, while the other two share
 * `archivos_`, a map from provider and full path to contents and version. Uploads in pieces go
 * through `subidas_` until their last byte arrives. Test calls and request handlers meet on the
 * same state, so both take `m_`; the helpers that take no lock expect their caller to hold it.
 */
#include "apoyo/nube_falsa.hpp"

#include <algorithm>
#include <set>

#include <sodium.h>

#include "nucleo/aleatorio.hpp"
#include "nucleo/http.hpp"

namespace apoyo {

namespace {

// One fixed instant for every Drive item, so listings come out the same on each run. The OneDrive
// and Dropbox listings give this same instant in their own formats: 10:30 at +01:00 is 09:30 UTC.
constexpr const char* kCreado = "2026-01-10T09:30:00.000Z";

RespuestaFalsa json(int estado, const Json& cuerpo) {
    return RespuestaFalsa{estado, {{"Content-Type", "application/json"}}, nucleo::json::escribir(cuerpo)};
}

// Splits a form body into decoded pairs: "a=1&b" gives a → "1" and b → "". A repeated key keeps
// its last value, and text that can't be decoded becomes an empty string instead of failing the
// request.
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

// The S256 challenge of a verifier, worked out here on its own so the client's is checked.
std::string reto_de(std::string_view verificador) {
    nucleo::iniciar_sodium();
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(verificador.data()), verificador.size());
    // A SHA-256 hash is 32 bytes, which take 43 characters in unpadded base64 plus the closing
    // null, so 64 is room enough.
    char b[64];
    sodium_bin2base64(b, sizeof b, h, sizeof h, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return b;
}

}  // namespace

NubeFalsa::NubeFalsa() {
    // Indexing creates the three entries up front, so that accesos(), which uses at(), finds a
    // provider even before cuenta() has been called for it.
    for (const char* p : {"google", "onedrive", "dropbox"}) proveedores_[p];
    // Default account answers, which a test replaces through cuerpo() with the same method and
    // path as the key. atender() sends them as they stand.
    cuerpos_[{"GET", "/v1.0/me"}] = Json{{"displayName", "Ana Pérez"}, {"mail", "ana@ejemplo.com"},
                                         {"userPrincipalName", "ana@ejemplo.onmicrosoft.com"}};
    cuerpos_[{"GET", "/v1.0/me/drive"}] = Json{{"quota", {{"used", 1000}, {"total", 5000}, {"state", "normal"}}}};
    // Drive writes its byte counts as JSON strings where OneDrive and Dropbox write numbers, and
    // the bodies keep that difference so the client's reading of both is exercised. The limit here
    // is 15 GiB.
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
    // These Drive routes take scripted failures but never call interferencia(), so a change
    // scheduled with interferir() on a path under /drive/v3/files stays in its queue. Drive's
    // upload paths below do run it.
    servidor.prefijo("*", "/drive/v3/files", [this](const PeticionRecibida& p) {
        if (auto f = fallo_previsto(p)) return *f;
        return drive(p);
    });
    // Wraps a handler with the scripted steps in a fixed order: a planned answer replaces
    // everything, otherwise a change due before the handler, the handler itself, then a change due
    // after it. Each step takes and releases `m_` by itself, so this wrapper must not hold it. A
    // request answered by a planned failure uses up no interference.
    auto con_fallos = [this](RespuestaFalsa (NubeFalsa::*f)(const PeticionRecibida&)) {
        // The returned function copies `this` and `f`, because `con_fallos` and its parameter are
        // gone once the constructor ends while the routes stay in use.
        return [this, f](const PeticionRecibida& p) {
            if (auto x = fallo_previsto(p)) return *x;
            interferencia(p, false);
            auto r = (this->*f)(p);
            interferencia(p, true);
            return r;
        };
    };
    servidor.prefijo("*", "/upload/drive/v3/files", con_fallos(&NubeFalsa::drive_subida));
    servidor.prefijo("*", "/subida/", con_fallos(&NubeFalsa::sesion_subida));
    servidor.prefijo("*", "/v1.0/me/drive/special/approot:", con_fallos(&NubeFalsa::onedrive));
    servidor.prefijo("POST", "/2/files/", con_fallos(&NubeFalsa::dropbox));
    for (auto [proveedor, camino] : {std::pair{"google", "/token"}, std::pair{"onedrive", "/common/oauth2/v2.0/token"},
                                     std::pair{"dropbox", "/oauth2/token"}}) {
        // An owned string for the handler to capture by value, as it outlives this loop.
        std::string prov = proveedor;
        servidor.ruta("POST", camino, [this, prov](const PeticionRecibida& p) {
            if (auto f = fallo_previsto(p)) return *f;
            return token(prov, p);
        });
    }
    rutas_revocar();
}

// Neither revocation route changes the account: the tokens are still accepted afterwards, and only
// revocar() makes renewals fail. Google's takes the token in the form and needs no authorisation
// header, while Dropbox's revokes the bearer token that authorises the call.
void NubeFalsa::rutas_revocar() {
    servidor.ruta("POST", "/revoke", [this](const PeticionRecibida& p) {
        if (auto f = fallo_previsto(p)) return *f;
        if (formulario(p.cuerpo)["token"].empty()) return json(400, Json{{"error", "invalid_request"}});
        return RespuestaFalsa{200, {{"Content-Type", "application/json"}}, "{}"};
    });
    servidor.ruta("POST", "/2/auth/token/revoke", [this](const PeticionRecibida& p) {
        if (auto f = fallo_previsto(p)) return *f;
        // Taken after fallo_previsto(), which locks `m_` too, and needed because autorizada()
        // reads the accounts without locking.
        std::lock_guard g(m_);
        if (!autorizada("dropbox", p)) return json(401, Json{{"error_summary", "invalid_access_token/"}});
        return RespuestaFalsa{200, {{"Content-Type", "application/json"}}, "null"};
    });
}

// Binds one exact path to the canned body that atender() looks up by the request's own method and
// path, so the route needs to remember the provider alone.
void NubeFalsa::ruta_api(const std::string& proveedor, const std::string& metodo, const std::string& camino) {
    servidor.ruta(metodo, camino, [this, proveedor](const PeticionRecibida& p) {
        if (auto f = fallo_previsto(p)) return *f;
        return atender(proveedor, p);
    });
}

// The environment that sends the application to this server: every endpoint gets the same base
// address, since the paths of the three services don't clash. `sin_id` names a provider whose
// client id is left blank, to try a build with that service not configured; any other text blanks
// none.
std::map<std::string, std::string> NubeFalsa::variables(std::string_view sin_id) const {
    std::map<std::string, std::string> v;
    for (const char* n : {"KESTRUN_NUBE_GOOGLE_API", "KESTRUN_NUBE_GOOGLE_TOKEN", "KESTRUN_NUBE_ONEDRIVE_API",
                          "KESTRUN_NUBE_ONEDRIVE_TOKEN", "KESTRUN_NUBE_DROPBOX_API", "KESTRUN_NUBE_DROPBOX_CONTENIDO",
                          "KESTRUN_NUBE_DROPBOX_TOKEN", "KESTRUN_NUBE_GOOGLE_AUTORIZAR", "KESTRUN_NUBE_DROPBOX_AUTORIZAR"})
        v[n] = servidor.base();
    v["KESTRUN_NUBE_GOOGLE_ID"] = sin_id == "google" ? "" : "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example";
    v["KESTRUN_NUBE_GOOGLE_SECRETO"] = "secreto-google-de-prueba";
    v["KESTRUN_NUBE_ONEDRIVE_ID"] = sin_id == "onedrive" ? "" : "00000000-1111-2222-3333-444444444444";
    v["KESTRUN_NUBE_DROPBOX_ID"] = sin_id == "dropbox" ? "" : "clavedropbox123";
    return v;
}

// Starts the account afresh with one valid access token and one renewal token, and lifts an
// earlier revocar(). Access tokens issued before stop being accepted, as the list is replaced and
// not extended.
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

// Sets what later token answers carry: whether a new renewal token comes with them, and the
// "expires_in" value. That value is any JSON, so a test can send a string or a negative number;
// without one the field is left out.
void NubeFalsa::renovacion(const std::string& proveedor, bool con_renovar, std::optional<Json> expira_en) {
    std::lock_guard g(m_);
    auto& p = proveedores_[proveedor];
    p.con_renovar = con_renovar;
    p.expira_en = std::move(expira_en);
}

// Only renewals are refused from here on. Access tokens already issued still pass autorizada(),
// and an authorisation code can still be exchanged.
void NubeFalsa::revocar(const std::string& proveedor) {
    std::lock_guard g(m_);
    proveedores_[proveedor].revocado = true;
}

// Registers the code that token() will accept and the S256 challenge its verifier must meet. With
// an empty `reto` the exchange checks neither the verifier nor the redirect address.
void NubeFalsa::codigo(const std::string& proveedor, const std::string& c, const std::string& reto) {
    std::lock_guard g(m_);
    proveedores_[proveedor].codigo = c;
    proveedores_[proveedor].reto = reto;
}

void NubeFalsa::cuerpo(const std::string& metodo, const std::string& camino, Json c) {
    std::lock_guard g(m_);
    cuerpos_[{metodo, camino}] = std::move(c);
}

// Queues `veces` copies of an answer for one exact method and path, used up one per request in
// order. It shares the queue with pasar(): pasar once and then fallar once lets the first request
// through and fails the second.
void NubeFalsa::fallar(const std::string& metodo, const std::string& camino, RespuestaFalsa r, int veces) {
    std::lock_guard g(m_);
    auto& cola = fallos_[{metodo, camino}];
    for (int i = 0; i < veces; ++i) cola.push_back(r);
}

void NubeFalsa::pasar(const std::string& metodo, const std::string& camino, int veces) {
    std::lock_guard g(m_);
    auto& cola = fallos_[{metodo, camino}];
    // An empty entry takes its turn in the queue but yields no answer, so the request that draws
    // it reaches its real handler.
    for (int i = 0; i < veces; ++i) cola.push_back(std::nullopt);
}

// The requests received, in the server's order; a path keeps those that match it exactly, without
// the query, and an empty one returns them all. Requests answered by a planned failure are
// included, since the record is the server's and not the handlers'.
std::vector<PeticionRecibida> NubeFalsa::peticiones(std::string_view camino) const {
    auto todas = servidor.peticiones();
    if (camino.empty()) return todas;
    std::vector<PeticionRecibida> r;
    for (auto& p : todas)
        if (p.camino == camino) r.push_back(std::move(p));
    return r;
}

// Takes the next scripted entry for this method and path, if there is one. An empty result means
// "carry on" both when nothing is queued and when pasar() queued a free pass, and the second is
// still used up. It locks `m_` itself, so handlers call it before taking the lock.
std::optional<RespuestaFalsa> NubeFalsa::fallo_previsto(const PeticionRecibida& p) {
    std::lock_guard g(m_);
    auto it = fallos_.find({p.metodo, p.camino});
    if (it == fallos_.end() || it->second.empty()) return std::nullopt;
    auto r = it->second.front();
    it->second.erase(it->second.begin());
    return r;
}

// True when the header is "Bearer " and one of the provider's current access tokens, compared
// exactly. The caller must hold `m_`, as this reads `proveedores_` without locking.
bool NubeFalsa::autorizada(const std::string& proveedor, const PeticionRecibida& p) const {
    auto it = proveedores_.find(proveedor);
    if (it == proveedores_.end()) return false;
    auto autorizacion = p.cabecera("Authorization");
    // "Bearer " is seven characters long, so what follows position 7 is the token alone.
    return autorizacion.rfind("Bearer ", 0) == 0 &&
           std::find(it->second.accesos.begin(), it->second.accesos.end(), autorizacion.substr(7)) != it->second.accesos.end();
}

RespuestaFalsa NubeFalsa::atender(const std::string& proveedor, const PeticionRecibida& p) {
    std::lock_guard g(m_);
    if (!autorizada(proveedor, p)) return json(401, Json{{"error", {{"code", "InvalidAuthenticationToken"}, {"message", "token no válido"}}}});
    // A Dropbox call that takes no arguments must still send the JSON text null with a JSON
    // content type; an empty body or {} is refused here, as plain text and not JSON.
    if (proveedor == "dropbox" && (p.cabecera("Content-Type") != "application/json" || p.cuerpo != "null"))
        return RespuestaFalsa{400, {{"Content-Type", "text/plain"}}, "Error in call: bad body"};
    // A path with no body set answers 200 with JSON null, because indexing creates the missing
    // entry.
    return json(200, cuerpos_[{p.metodo, p.camino}]);
}

// Issues tokens for the two grants the application uses, renewal and code exchange, and refuses
// everything else as invalid_grant, a missing client_id too. Success replaces the previous access
// token, so a client that goes on using the old one gets a 401.
RespuestaFalsa NubeFalsa::token(const std::string& proveedor, const PeticionRecibida& p) {
    std::lock_guard g(m_);
    auto& prov = proveedores_[proveedor];
    auto form = formulario(p.cuerpo);
    bool valido = false;
    // An account with no renewal token refuses every renewal; without the emptiness check, a form
    // that lacks the field would match it as an empty string.
    if (form["grant_type"] == "refresh_token") valido = !prov.revocado && !prov.renovar.empty() && form["refresh_token"] == prov.renovar;
    else if (form["grant_type"] == "authorization_code")
        valido = !prov.codigo.empty() && form["code"] == prov.codigo &&
                 (prov.reto.empty() || (reto_de(form["code_verifier"]) == prov.reto && !form["redirect_uri"].empty()));
    if (!valido || form["client_id"].empty()) return json(400, Json{{"error", "invalid_grant"}});
    ++prov.emitidos;
    // The counter makes each token different and predictable: when it goes from 0 to 1 for Google,
    // the answer carries "google-acceso-1" and, with renewal on, "google-renovar-1".
    std::string acceso = proveedor + "-acceso-" + std::to_string(prov.emitidos);
    prov.accesos = {acceso};
    Json r{{"access_token", acceso}, {"token_type", "bearer"}};
    if (prov.con_renovar) {
        // The renewal token rotates: the one just used stops working, so a client that doesn't
        // store the new one fails at its next renewal. With `con_renovar` off, the old one stays
        // valid and the answer omits the field.
        prov.renovar = proveedor + "-renovar-" + std::to_string(prov.emitidos);
        r["refresh_token"] = prov.renovar;
    }
    if (prov.expira_en) r["expires_in"] = *prov.expira_en;
    return json(200, r);
}

namespace {

// Query strings follow the rules of formulario(): the last of a repeated key wins, and a key
// without "=" gets an empty value.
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
    // Without an opening quote nothing is consumed. For 'it\'s' the result is it's, and a text
    // that never closes gives no result, which drive() turns into a 400.
    if (i >= q.size() || q[i] != '\'') return std::nullopt;
    std::string r;
    for (++i; i < q.size(); ++i) {
        // A backslash keeps the next character whatever it is, so an escaped quote doesn't end the
        // text.
        if (q[i] == '\\' && i + 1 < q.size()) r += q[++i];
        else if (q[i] == '\'') return ++i, r;
        else r += q[i];
    }
    return std::nullopt;
}

// Moves `i` past `texto` only when it comes next, so an optional clause can be tried and the parse
// goes on from the same place if it's absent. `i` must not exceed the length of `q`, or substr
// throws.
bool sigue(std::string_view q, std::size_t& i, std::string_view texto) {
    if (q.substr(i, texto.size()) != texto) return false;
    i += texto.size();
    return true;
}

constexpr const char* kTipoCarpeta = "application/vnd.google-apps.folder";

}  // namespace

// Adds an item directly under a parent id and returns its new id. It checks neither that the
// parent exists nor that the name is free, so a test can build two items of the same name in one
// folder, as Drive allows.
std::string NubeFalsa::drive_crear(const std::string& nombre, const std::string& padre, bool carpeta) {
    std::lock_guard g(m_);
    ItemDrive it{"id" + std::to_string(++siguiente_id_), nombre, carpeta, {padre}, std::string("1"), {}, 0, kCreado};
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

// Serves Drive's metadata, move, permission, delete and download calls. The collection address
// itself is handled first; anything else is taken as an item's address, so a request for an
// unknown id gets a 404 before its method is looked at.
RespuestaFalsa NubeFalsa::drive(const PeticionRecibida& p) {
    std::lock_guard g(m_);
    if (!autorizada("google", p)) return json(401, Json{{"error", {{"code", 401}, {"message", "Invalid Credentials"}}}});
    auto args = consulta(p.consulta);
    auto no_vale = [](std::string m) { return json(400, Json{{"error", {{"code", 400}, {"message", m}}}}); };
    if (p.camino == "/drive/v3/files" && p.metodo == "GET") {
        // The two forms the application asks: by name in a folder, and a folder's children.
        std::string_view q = args["q"];
        // Each clause moves `i` forward, and the query is accepted only if the clauses use it up.
        // A query in any other form gets a 400 instead of a listing that quietly ignores part of
        // it.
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
        std::size_t maximo = std::min<std::size_t>(std::stoul(args.count("pageSize") ? args["pageSize"] : "100"), por_pagina_);
        // The page token is "p" and the number of matches already sent, hence the cut of one
        // character: "p2" skips two. count() is asked first because indexing would add the key and
        // make it look present.
        std::size_t desde = args.count("pageToken") ? std::stoul(args["pageToken"].substr(1)) : 0;
        Json files = Json::array();
        std::size_t vistos = 0;
        bool mas = false;
        for (const auto& it : items_) {
            if (std::find(it.padres.begin(), it.padres.end(), *padre) == it.padres.end()) continue;
            if (nombre && it.nombre != *nombre) continue;
            if (solo_carpetas && !it.carpeta) continue;
            // Counts only items that passed the filters above, so the offset refers to the matches
            // of this query and not to positions in `items_`.
            if (vistos++ < desde) continue;
            // A further page is announced only once one more match has turned up. With three
            // matches and pages of two, the first answer carries "p2" and the second brings the
            // last item with no token; a page that is exactly full and final has none either.
            if (files.size() >= maximo) {
                mas = true;
                break;
            }
            Json f{{"id", it.id}, {"name", it.nombre}, {"mimeType", it.carpeta ? kTipoCarpeta : "application/zip"},
                   {"createdTime", it.creado}};
            // Drive gives sizes as strings, and gives none for folders.
            if (!it.carpeta) f["size"] = std::to_string(it.tamano);
            files.push_back(f);
        }
        Json r{{"files", files}};
        if (mas) r["nextPageToken"] = "p" + std::to_string(desde + files.size());
        return json(200, r);
    }
    if (p.camino == "/drive/v3/files" && p.metodo == "POST") {
        auto cuerpo = nucleo::json::analizar(p.cuerpo);
        if (!cuerpo || !cuerpo->is_object() || !cuerpo->contains("name")) return no_vale("cuerpo");
        // This creates metadata only: a file made here has no contents and size 0. Only the folder
        // MIME type makes a folder; without one, the item is a file.
        ItemDrive it{"id" + std::to_string(++siguiente_id_), (*cuerpo)["name"].get<std::string>(),
                     cuerpo->value("mimeType", "") == kTipoCarpeta, {}, std::string("1"), {}, 0, kCreado};
        for (const auto& padre : cuerpo->value("parents", Json::array())) it.padres.push_back(padre.get<std::string>());
        items_.push_back(it);
        return json(200, Json{{"id", it.id}});
    }
    std::string_view resto = std::string_view(p.camino).substr(std::string_view("/drive/v3/files/").size());
    bool permisos = false;
    if (auto barra = resto.find('/'); barra != std::string_view::npos) {
        // For "id3/permissions" the id is "id3" and the flag is set. Another ending is cut off as
        // well, but leaves the flag unset.
        permisos = resto.substr(barra) == "/permissions";
        resto = resto.substr(0, barra);
    }
    auto id = nucleo::http::decodificar(resto).value_or("");
    auto item = std::find_if(items_.begin(), items_.end(), [&](const ItemDrive& x) { return x.id == id; });
    if (item == items_.end()) return json(404, Json{{"error", {{"code", 404}, {"message", "File not found"}}}});
    if (p.metodo == "PATCH") {
        // A move swaps parents and leaves contents and version alone. Each argument is taken whole
        // as a single id, not as a comma-separated list.
        std::erase(item->padres, args["removeParents"]);
        if (!args["addParents"].empty()) item->padres.push_back(args["addParents"]);
        return json(200, Json{{"id", item->id}});
    }
    if (permisos && p.metodo == "POST") {
        auto cuerpo = nucleo::json::analizar(p.cuerpo);
        if (!cuerpo || !cuerpo->is_object()) return no_vale("cuerpo");
        // Recorded as id, role and type, such as "id3:reader:anyone", for permisos() to return;
        // sharing has no other effect here.
        permisos_.push_back(item->id + ":" + cuerpo->value("role", "") + ":" + cuerpo->value("type", ""));
        return json(200, Json{{"id", "permiso"}});
    }
    if (p.metodo == "DELETE") {
        // Only the item itself goes. What a deleted folder held keeps the old parent id, so
        // drive_buscar(), which walks down from the root, no longer reaches it.
        items_.erase(item);
        return RespuestaFalsa{204, {}, ""};
    }
    if (p.metodo == "GET" && args["alt"] == "media") {
        RespuestaFalsa r{200, {{"Content-Type", "application/octet-stream"}}, item->contenido};
        if (!fecha_http_.empty()) r.cabeceras.emplace_back("Date", fecha_http_);
        return r;
    }
    if (p.metodo == "GET" && args["fields"] == "version") {
        // An item without a version answers an empty object, so the client meets a reply that
        // lacks the field.
        Json r = Json::object();
        if (item->version) r["version"] = *item->version;
        return json(200, r);
    }
    return no_vale("ruta");
}


// ---- stored files ----------------------------------------------------------------------------

namespace {

// The quotes are part of the value, since If-Match is compared as the whole string: version 2 of
// a.zip gives "{a.zip},2", quotes included. The name in it keeps two files at the same version
// apart.
std::string etag(const std::string& nombre, int version) { return "\"{" + nombre + "}," + std::to_string(version) + "\""; }
std::string rev(int version) { return "rev" + std::to_string(version); }

// Dropbox tells its failures apart by the start of "error_summary", which is what changes from
// call to call here; the "error" object is the same for all.
Json dropbox_error(const std::string& resumen) { return Json{{"error_summary", resumen}, {"error", {{".tag", "path"}}}}; }

// "bytes a-b/total" or "bytes */total".
struct Rango {
    bool consulta = false;
    std::uint64_t desde = 0, hasta = 0, total = 0;
};
std::optional<Rango> rango(const std::string& v) {
    Rango r;
    if (v.rfind("bytes ", 0) != 0) return std::nullopt;
    auto barra = v.find('/');
    if (barra == std::string::npos) return std::nullopt;
    r.total = std::stoull(v.substr(barra + 1));
    auto parte = v.substr(6, barra - 6);
    if (parte == "*") {
        r.consulta = true;
        return r;
    }
    auto guion = parte.find('-');
    if (guion == std::string::npos) return std::nullopt;
    r.desde = std::stoull(parte.substr(0, guion));
    r.hasta = std::stoull(parte.substr(guion + 1));
    return r;
}

}  // namespace

// A body the server only counted has no text to store, so the contents stay empty while the
// callers take the size from `p.largo`. That is how contenido() and tamano() can disagree for a
// very large upload.
std::string NubeFalsa::guardado(const PeticionRecibida& p) const { return p.contado ? std::string() : p.cuerpo; }

// Stores a file under the exact path the request named and raises its version, which changes the
// etag or rev that later conditional writes are checked against. The caller holds `m_`.
void NubeFalsa::guardar(const std::string& proveedor, const std::string& nombre, const PeticionRecibida&,
                        std::string datos, std::uint64_t tamano) {
    auto& a = archivos_[proveedor][nombre];
    a.contenido = std::move(datos);
    a.tamano = tamano;
    ++a.version;
}

// Returns the id of the folder a path names, making each missing level on the way from the root
// through the application's folder. An empty path gives the application's folder itself. The
// caller holds `m_`.
std::string NubeFalsa::drive_cadena(const std::string& carpeta) {
    std::string padre = "root";
    std::vector<std::string> cadena{"Vornelle Kestrun"};
    std::size_t i = 0;
    // For "a/b" this adds "a", then "b", and stops with `i` at 4, past the length of 3. An empty
    // path skips the loop, which would otherwise add a level with an empty name.
    while (i <= carpeta.size() && !carpeta.empty()) {
        auto fin = carpeta.find('/', i);
        if (fin == std::string::npos) fin = carpeta.size();
        cadena.push_back(carpeta.substr(i, fin - i));
        i = fin + 1;
    }
    for (const auto& n : cadena) {
        auto it = std::find_if(items_.begin(), items_.end(), [&](const ItemDrive& x) {
            return x.carpeta && x.nombre == n && std::find(x.padres.begin(), x.padres.end(), padre) != x.padres.end();
        });
        if (it == items_.end()) {
            items_.push_back(ItemDrive{"id" + std::to_string(++siguiente_id_), n, true, {padre}, std::string("1"), {}, 0, kCreado});
            // Read from the back of the vector, because push_back may have moved the items and
            // left `it` pointing nowhere.
            padre = items_.back().id;
        } else {
            padre = it->id;
        }
    }
    return padre;
}

// Follows a path from the root by name and returns the file, or null as soon as a level is
// missing. Where two folders share a name the first one made is followed, with no second try in
// the other. The pointer goes into `items_`, so it lasts only until that vector changes, and the
// caller must hold `m_` while using it.
const NubeFalsa::ItemDrive* NubeFalsa::drive_buscar(const std::string& nombre) const {
    auto barra = nombre.rfind('/');
    std::vector<std::string> cadena{"Vornelle Kestrun"};
    std::string carpeta = barra == std::string::npos ? "" : nombre.substr(0, barra);
    std::string archivo = barra == std::string::npos ? nombre : nombre.substr(barra + 1);
    std::size_t i = 0;
    while (!carpeta.empty() && i <= carpeta.size()) {
        auto fin = carpeta.find('/', i);
        if (fin == std::string::npos) fin = carpeta.size();
        cadena.push_back(carpeta.substr(i, fin - i));
        i = fin + 1;
    }
    cadena.push_back(archivo);
    std::string padre = "root";
    const ItemDrive* hallado = nullptr;
    for (std::size_t n = 0; n < cadena.size(); ++n) {
        bool ultimo = n + 1 == cadena.size();
        auto it = std::find_if(items_.begin(), items_.end(), [&](const ItemDrive& x) {
            // Every level but the last must be a folder and the last must be a file, so a folder
            // with the sought name is never returned.
            return x.carpeta != ultimo && x.nombre == cadena[n] &&
                   std::find(x.padres.begin(), x.padres.end(), padre) != x.padres.end();
        });
        if (it == items_.end()) return nullptr;
        padre = it->id;
        hallado = &*it;
    }
    return hallado;
}

// Puts a file in the cloud as if another machine had uploaded it: no token is needed and no
// request is recorded.
void NubeFalsa::poner(const std::string& proveedor, const std::string& nombre, const std::string& datos) {
    std::lock_guard g(m_);
    poner_sin_cerrojo(proveedor, nombre, datos);
}

// Schedules a change to a stored file around a request to an exact method and path, to stage
// another machine writing at the worst moment. `cambio` gets the current contents and returns the
// new ones; `despues` picks whether it happens before or after the handler.
void NubeFalsa::interferir(const std::string& metodo, const std::string& camino, const std::string& proveedor,
                           const std::string& nombre, std::function<std::string(const std::string&)> cambio,
                           bool despues, int veces) {
    std::lock_guard g(m_);
    for (int i = 0; i < veces; ++i) interferencias_[{metodo, camino}].push_back({proveedor, nombre, cambio, despues});
}

void NubeFalsa::interferencia(const PeticionRecibida& p, bool despues) {
    std::lock_guard g(m_);
    auto it = interferencias_.find({p.metodo, p.camino});
    // Only the front of the queue counts, so an entry waiting for the other side of the handler
    // holds back those behind it. As this runs twice per request, one request can use up a
    // "before" entry and then an "after" one.
    if (it == interferencias_.end() || it->second.empty() || it->second.front().despues != despues) return;
    auto x = std::move(it->second.front());
    it->second.erase(it->second.begin());
    // Stays empty when the file doesn't exist, and the write below then creates it with whatever
    // `cambio` makes of an empty text.
    std::string actual;
    if (x.proveedor == "google") {
        if (auto* item = drive_buscar(x.nombre)) actual = item->contenido;
    } else if (auto f = archivos_[x.proveedor].find("Kestrun/" + x.nombre); f != archivos_[x.proveedor].end()) {
        actual = f->second.contenido;
    }
    // `cambio` runs with `m_` held, so it must work from the text it is given and not call back
    // into methods that lock. For the same reason the write goes through the variant without a
    // lock.
    poner_sin_cerrojo(x.proveedor, x.nombre, x.cambio(actual));
}

void NubeFalsa::poner_sin_cerrojo(const std::string& proveedor, const std::string& nombre, const std::string& datos) {
    if (proveedor == "google") {
        if (auto* it = drive_buscar(nombre)) {
            // drive_buscar() is const because the const readers use it too; the items themselves
            // are not, so writing through the pointer is allowed here, where the object isn't
            // const.
            auto& x = const_cast<ItemDrive&>(*it);
            x.contenido = datos;
            x.tamano = datos.size();
            // Drive's version is a number kept as text: "1" becomes "2", and an item without one
            // counts as 0 and becomes "1". A client that remembers the version sees that the file
            // changed.
            x.version = std::to_string(std::stoi(x.version.value_or("0")) + 1);
            return;
        }
        auto barra = nombre.rfind('/');
        // The folders are made before the file takes its id. On an emptied fake, "Clips/a.mp4"
        // gives the application's folder id1, Clips id2 and the file id3.
        auto padre = drive_cadena(barra == std::string::npos ? "" : nombre.substr(0, barra));
        ItemDrive it{"id" + std::to_string(++siguiente_id_), barra == std::string::npos ? nombre : nombre.substr(barra + 1),
                     false, {padre}, std::string("1"), {}, 0, kCreado};
        it.contenido = datos;
        it.tamano = datos.size();
        items_.push_back(it);
        return;
    }
    // OneDrive and Dropbox keys carry the application's folder in front, as the request paths do;
    // the test-side methods add it, so tests name files the same way for all three services.
    auto& a = archivos_[proveedor]["Kestrun/" + nombre];
    a.contenido = datos;
    a.tamano = datos.size();
    ++a.version;
}

// Reads a file by the name poner() takes, and gives nothing when it isn't there, which differs
// from an empty file.
std::optional<std::string> NubeFalsa::contenido(const std::string& proveedor, const std::string& nombre) const {
    std::lock_guard g(m_);
    if (proveedor == "google") {
        auto* it = drive_buscar(nombre);
        return it ? std::optional(it->contenido) : std::nullopt;
    }
    if (!archivos_.count(proveedor)) return std::nullopt;
    auto& fs = archivos_.at(proveedor);
    auto it = fs.find("Kestrun/" + nombre);
    return it != fs.end() ? std::optional(it->second.contenido) : std::nullopt;
}

// The size as uploaded, which is larger than the contents when the body was only counted.
std::optional<std::uint64_t> NubeFalsa::tamano(const std::string& proveedor, const std::string& nombre) const {
    std::lock_guard g(m_);
    if (proveedor == "google") {
        auto* it = drive_buscar(nombre);
        return it ? std::optional(it->tamano) : std::nullopt;
    }
    if (!archivos_.count(proveedor)) return std::nullopt;
    auto& fs = archivos_.at(proveedor);
    auto it = fs.find("Kestrun/" + nombre);
    return it != fs.end() ? std::optional(it->second.tamano) : std::nullopt;
}

// The version in the form its service sends it: Drive's number as text, OneDrive's quoted etag,
// Dropbox's rev. A test can compare it directly with what the application stored.
std::optional<std::string> NubeFalsa::version(const std::string& proveedor, const std::string& nombre) const {
    std::lock_guard g(m_);
    if (proveedor == "google") {
        auto* it = drive_buscar(nombre);
        return it ? it->version : std::nullopt;
    }
    if (!archivos_.count(proveedor)) return std::nullopt;
    auto& fs = archivos_.at(proveedor);
    auto it = fs.find("Kestrun/" + nombre);
    if (it == fs.end()) return std::nullopt;
    return proveedor == "onedrive" ? etag(it->first, it->second.version) : rev(it->second.version);
}

// The most entries any of the three listings puts on a page. It must be at least 1: with 0 the
// pages would be empty and keep pointing at the same offset.
void NubeFalsa::por_pagina(std::size_t n) {
    std::lock_guard g(m_);
    por_pagina_ = n;
}
// Makes OneDrive's next-page link lead to another host, to see how the client treats an address
// that isn't the service's.
void NubeFalsa::enlace_ajeno(bool si) {
    std::lock_guard g(m_);
    enlace_ajeno_ = si;
}
// Sets the Date header of file downloads, to try a service clock that differs from the machine's;
// an empty text leaves the handlers adding none.
void NubeFalsa::fecha_http(std::string valor) {
    std::lock_guard g(m_);
    fecha_http_ = std::move(valor);
}
// Lets a test upload files of many gigabytes without holding them: bodies from this size on are
// counted, and the server's limit rises to 1 TiB. The shift starts from a size_t because 1 << 40
// doesn't fit an int.
void NubeFalsa::contar_desde(std::size_t bytes) {
    servidor.contar_cuerpos_desde(bytes);
    servidor.fijar_tamano_maximo(std::size_t{1} << 40);
}
// Empties files, upload sessions and scripts, and restarts the ids at id1. Accounts and their
// tokens, canned bodies, page size, foreign link and Date setting stay, so a linked application
// can go on without signing in again.
void NubeFalsa::vaciar() {
    {
        std::lock_guard g(m_);
        items_.clear();
        archivos_.clear();
        subidas_.clear();
        fallos_.clear();
        permisos_.clear();
        interferencias_.clear();
        siguiente_id_ = 0;
        siguiente_subida_ = 0;
    }
    servidor.olvidar_peticiones();
}

std::vector<std::string> NubeFalsa::permisos() const {
    std::lock_guard g(m_);
    return permisos_;
}

// Serves OneDrive's path addressing, where the item's path sits between two colons and an optional
// action follows the second.
RespuestaFalsa NubeFalsa::onedrive(const PeticionRecibida& p) {
    std::lock_guard g(m_);
    if (!autorizada("onedrive", p)) return json(401, Json{{"error", {{"code", "InvalidAuthenticationToken"}}}});
    std::string_view resto = std::string_view(p.camino).substr(std::string_view("/v1.0/me/drive/special/approot:").size());
    // The last colon ends the path: "/a/b.zip:/content" gives the name "a/b.zip" and the action
    // "/content". An address of the item itself still ends in a colon and leaves the action empty.
    auto dos = resto.rfind(':');
    if (resto.empty() || resto[0] != '/' || dos == std::string_view::npos || dos == 0)
        return json(400, Json{{"error", {{"code", "invalidRequest"}}}});
    auto nombre = nucleo::http::decodificar(resto.substr(1, dos - 1)).value_or("");
    auto sufijo = resto.substr(dos + 1);
    auto args = consulta(p.consulta);
    auto& fs = archivos_["onedrive"];
    auto it = fs.find(nombre);
    auto no_esta = json(404, Json{{"error", {{"code", "itemNotFound"}, {"message", "The resource could not be found."}}}});
    if (sufijo == "/content" && p.metodo == "GET") {
        if (it == fs.end()) return no_esta;
        RespuestaFalsa r{200, {{"Content-Type", "application/octet-stream"}}, it->second.contenido};
        if (!fecha_http_.empty()) r.cabeceras.emplace_back("Date", fecha_http_);
        return r;
    }
    if (sufijo == "/content" && p.metodo == "PUT") {
        auto si = p.cabecera("If-Match");
        // A conditional write succeeds only on the version the client last saw. A file deleted
        // meanwhile fails it as well, instead of being created again.
        if (!si.empty() && (it == fs.end() || etag(nombre, it->second.version) != si))
            return json(412, Json{{"error", {{"code", "preconditionFailed"}}}});
        // "fail" is the create-only write: it stores a new file but never replaces one.
        if (args["@microsoft.graph.conflictBehavior"] == "fail" && it != fs.end())
            return json(409, Json{{"error", {{"code", "nameAlreadyExists"}}}});
        guardar("onedrive", nombre, p, guardado(p), p.largo);
        return json(201, Json{{"name", nombre}, {"eTag", etag(nombre, fs[nombre].version)}});
    }
    if (sufijo == "/createUploadSession" && p.metodo == "POST") {
        auto id = std::to_string(++siguiente_subida_);
        // `destino` means something different for each kind of session: here the file's path, for
        // Drive the id of the item to replace or of the parent folder. The total is 0 until the
        // first piece states it.
        subidas_[id] = Subida{"onedrive", nombre, {}, false, 0, 0, {}};
        return json(200, Json{{"uploadUrl", servidor.base() + "/subida/" + id}});
    }
    if (sufijo == "/children" && p.metodo == "GET") {
        // The closing slash keeps "a" from also listing the contents of "ab". Folders have no
        // entry of their own and exist only as the beginnings of file names.
        const std::string prefijo = nombre + "/";
        std::vector<Json> hijos;
        std::set<std::string> carpetas;
        for (const auto& [n, a] : fs) {
            if (n.rfind(prefijo, 0) != 0) continue;
            auto resto_n = n.substr(prefijo.size());
            auto barra = resto_n.find('/');
            if (barra != std::string::npos) {
                // Any number of files below a subfolder yield it once, since insert() reports true
                // only the first time.
                if (carpetas.insert(resto_n.substr(0, barra)).second)
                    hijos.push_back(Json{{"name", resto_n.substr(0, barra)}, {"folder", Json::object()}});
                continue;
            }
            hijos.push_back(Json{{"name", resto_n}, {"size", a.tamano}, {"file", Json::object()},
                                 {"createdDateTime", "2026-01-10T10:30:00+01:00"}});
        }
        // A folder without files can't be told from one that never existed, so both answer 404.
        if (hijos.empty()) return no_esta;
        std::size_t desde = args.count("$skiptoken") ? std::stoul(args["$skiptoken"]) : 0;
        Json valor = Json::array();
        // The map's order is fixed by name, so an offset means the same place in each request as
        // long as the files don't change. Five children in pages of two give links with offsets 2
        // and 4, and the third page has no link.
        for (std::size_t i = desde; i < hijos.size() && valor.size() < por_pagina_; ++i) valor.push_back(hijos[i]);
        Json r{{"value", valor}};
        if (desde + valor.size() < hijos.size())
            r["@odata.nextLink"] = (enlace_ajeno_ ? std::string("https://otro.example") : servidor.base()) + p.camino +
                                   "?$top=999&$skiptoken=" + std::to_string(desde + valor.size());
        return json(200, r);
    }
    if (sufijo.empty() && p.metodo == "GET") {
        if (it == fs.end()) return no_esta;
        return json(200, Json{{"eTag", etag(nombre, it->second.version)}});
    }
    if (sufijo.empty() && p.metodo == "DELETE") {
        if (it == fs.end()) return no_esta;
        fs.erase(it);
        return RespuestaFalsa{204, {}, ""};
    }
    return json(400, Json{{"error", {{"code", "invalidRequest"}}}});
}

// Handles the two ways to upload to Drive: a single PATCH that replaces an existing item's
// contents, and the opening of a resumable session, whose bytes then go to sesion_subida().
RespuestaFalsa NubeFalsa::drive_subida(const PeticionRecibida& p) {
    std::lock_guard g(m_);
    if (!autorizada("google", p)) return json(401, Json{{"error", {{"code", 401}, {"message", "Invalid Credentials"}}}});
    auto args = consulta(p.consulta);
    std::string id;
    if (p.camino.size() > std::string("/upload/drive/v3/files/").size())
        id = nucleo::http::decodificar(p.camino.substr(std::string("/upload/drive/v3/files/").size())).value_or("");
    // An upload with no id in its address matches no item, as no id is empty, and goes on as a new
    // file; an id that matches nothing is a 404.
    auto item = std::find_if(items_.begin(), items_.end(), [&](const ItemDrive& x) { return x.id == id; });
    if (!id.empty() && item == items_.end()) return json(404, Json{{"error", {{"code", 404}}}});
    if (args["uploadType"] == "media" && p.metodo == "PATCH" && item != items_.end()) {
        item->contenido = guardado(p);
        item->tamano = p.largo;
        item->version = std::to_string(std::stoi(item->version.value_or("0")) + 1);
        return json(200, Json{{"id", item->id}});
    }
    if (args["uploadType"] != "resumable") return json(400, Json{{"error", {{"code", 400}}}});
    auto cuerpo = nucleo::json::analizar(p.cuerpo);
    if (!cuerpo || !cuerpo->is_object()) return json(400, Json{{"error", {{"code", 400}}}});
    // The announced length only fills the session in; sesion_subida() sets the total again from
    // each request before using it.
    Subida su{"google", {}, {}, false, std::stoull(p.cabecera("X-Upload-Content-Length").empty() ? "0" : p.cabecera("X-Upload-Content-Length")), 0, {}};
    if (item != items_.end()) {
        // The session remembers the item's id and not its position, because `items_` can change
        // before the last piece arrives.
        su.existente = true;
        su.destino = item->id;
    } else {
        if (!cuerpo->contains("name") || !cuerpo->contains("parents")) return json(400, Json{{"error", {{"code", 400}}}});
        su.nombre = (*cuerpo)["name"].get<std::string>();
        su.destino = (*cuerpo)["parents"][0].get<std::string>();
    }
    auto n = std::to_string(++siguiente_subida_);
    subidas_[n] = su;
    // Drive hands over the session address in the Location header with an empty body, where
    // OneDrive puts it in the JSON as "uploadUrl".
    return RespuestaFalsa{200, {{"Location", servidor.base() + "/subida/" + n}}, ""};
}

// Takes the pieces of a Drive or OneDrive session in order and stores the file when the last byte
// arrives. For a total of 10, "bytes 0-3/10" leaves the session open with 4 bytes held, and "bytes
// 4-9/10" completes it.
RespuestaFalsa NubeFalsa::sesion_subida(const PeticionRecibida& p) {
    std::lock_guard g(m_);
    // The session address is its own credential.
    if (!p.cabecera("Authorization").empty()) return json(400, Json{{"error", "no Authorization here"}});
    auto n = p.camino.substr(std::string("/subida/").size());
    auto it = subidas_.find(n);
    if (it == subidas_.end()) return json(404, Json{{"error", "no such session"}});
    auto& su = it->second;
    auto cr = p.cabecera("Content-Range");
    std::optional<Rango> r;
    if (!cr.empty()) {
        r = rango(cr);
        if (!r) return json(400, Json{{"error", "bad Content-Range"}});
        su.total = r->total;
    } else {
        // Without Content-Range the body is the whole file: 10 bytes are taken as 0-9/10. An empty
        // body becomes 0-0/0, passes the checks below and completes at once as an empty file.
        r = Rango{false, 0, p.largo ? p.largo - 1 : 0, p.largo};
        su.total = p.largo;
    }
    // The "go on" answer in each service's form. With 4 bytes held, Drive gets a 308 with Range
    // "bytes=0-3", and OneDrive a 202 that expects "4-". Drive's header is left out while nothing
    // is held, since a range can't express zero bytes.
    auto abierta = [&] {
        RespuestaFalsa x{su.proveedor == "google" ? 308 : 202, {}, ""};
        if (su.tenidos > 0) x.cabeceras.emplace_back("Range", "bytes=0-" + std::to_string(su.tenidos - 1));
        if (su.proveedor != "google") x = json(202, Json{{"nextExpectedRanges", {std::to_string(su.tenidos) + "-"}}});
        return x;
    };
    if (r->consulta) return abierta();
    // A piece must start exactly where the held bytes end and be as long as its range says; a gap,
    // a repeat or a short body is refused and leaves the held bytes as they were.
    if (r->desde != su.tenidos || (p.largo > 0 && r->hasta + 1 - r->desde != p.largo))
        return json(400, Json{{"error", "unexpected range"}});
    if (!p.contado) su.datos += p.cuerpo;
    // Counted bodies add to the length but not to the data, so completion is judged by `tenidos`
    // and not by the size of `datos`.
    su.tenidos += p.largo;
    if (su.tenidos < su.total) return abierta();
    // `su` refers into the map, so the session is moved out before its entry is erased. From here
    // on its address answers 404.
    Subida hecha = std::move(su);
    subidas_.erase(it);
    if (hecha.proveedor == "onedrive") {
        guardar("onedrive", hecha.destino, p, std::move(hecha.datos), hecha.tenidos);
        return json(201, Json{{"name", hecha.destino}});
    }
    if (hecha.existente) {
        // Looked up again by id, as the item may have been deleted since the session was opened;
        // in that case the upload is lost with a 404.
        auto item = std::find_if(items_.begin(), items_.end(), [&](const ItemDrive& x) { return x.id == hecha.destino; });
        if (item == items_.end()) return json(404, Json{{"error", "gone"}});
        item->contenido = std::move(hecha.datos);
        item->tamano = hecha.tenidos;
        item->version = std::to_string(std::stoi(item->version.value_or("0")) + 1);
        return json(200, Json{{"id", item->id}});
    }
    ItemDrive it2{"id" + std::to_string(++siguiente_id_), hecha.nombre, false, {hecha.destino}, std::string("1"), {}, 0, kCreado};
    it2.contenido = std::move(hecha.datos);
    it2.tamano = hecha.tenidos;
    items_.push_back(it2);
    return json(200, Json{{"id", it2.id}});
}

// Serves Dropbox's file calls, all of them POST, with the route telling the operation and failures
// answered mostly as 409 with a summary.
RespuestaFalsa NubeFalsa::dropbox(const PeticionRecibida& p) {
    std::lock_guard g(m_);
    if (!autorizada("dropbox", p)) return json(401, Json{{"error_summary", "expired_access_token/"}});
    auto arg_texto = p.cabecera("Dropbox-API-Arg");
    // Calls that carry file bytes put their arguments in the header, the others in the body. A
    // counted body has no text to parse, so it stands as an empty object.
    auto arg = nucleo::json::analizar(arg_texto.empty() ? (p.contado ? "{}" : p.cuerpo) : arg_texto);
    if (!arg || !arg->is_object()) return RespuestaFalsa{400, {{"Content-Type", "text/plain"}}, "Error in call: bad argument"};
    auto& fs = archivos_["dropbox"];
    // Dropbox paths start with a slash and the stored keys don't: "/a/b.zip" becomes "a/b.zip".
    // The empty path, Dropbox's root, has nothing to cut.
    auto clave = [](const std::string& ruta) { return ruta.empty() ? ruta : ruta.substr(1); };
    const auto& c = p.camino;
    if (c == "/2/files/upload") {
        auto nombre = clave(arg->value("path", ""));
        auto it = fs.find(nombre);
        const Json& modo = (*arg)["mode"];
        // "add" stores only a new file, and an object with "update" replaces only the named rev,
        // so a file that changed or vanished is a conflict. Any other mode, or none, overwrites.
        if (modo == "add" && it != fs.end()) return json(409, dropbox_error("path/conflict/file/.."));
        if (modo.is_object() && (it == fs.end() || rev(it->second.version) != modo.value("update", "")))
            return json(409, dropbox_error("path/conflict/file/.."));
        guardar("dropbox", nombre, p, guardado(p), p.largo);
        return json(200, Json{{"name", nombre}, {"rev", rev(fs[nombre].version)}, {"size", p.largo}});
    }
    if (c == "/2/files/upload_session/start") {
        auto id = "s" + std::to_string(++siguiente_subida_);
        // Bytes sent with the opening call already count, so the next offset is the length of this
        // body. The path isn't known yet: it comes with the finishing call.
        subidas_[id] = Subida{"dropbox", {}, {}, false, 0, p.largo, guardado(p)};
        return json(200, Json{{"session_id", id}});
    }
    if (c == "/2/files/upload_session/append_v2" || c == "/2/files/upload_session/finish") {
        auto cursor = (*arg)["cursor"];
        auto it = subidas_.find(cursor.value("session_id", ""));
        if (it == subidas_.end()) return json(409, dropbox_error("lookup_failed/not_found/"));
        // The offset must equal the bytes already held, so a piece sent twice or out of order is
        // refused without touching the data.
        if (cursor.value("offset", std::uint64_t{0}) != it->second.tenidos)
            return json(409, dropbox_error("lookup_failed/incorrect_offset/"));
        if (!p.contado) it->second.datos += p.cuerpo;
        it->second.tenidos += p.largo;
        // Both calls may bring bytes, and they differ only from here on: an append ends with JSON
        // null, while a finish names the file and stores it.
        if (c.ends_with("append_v2")) return json(200, Json(nullptr));
        auto nombre = clave((*arg)["commit"].value("path", ""));
        guardar("dropbox", nombre, p, std::move(it->second.datos), it->second.tenidos);
        // Erased after the store, which still reads the session through `it`.
        subidas_.erase(it);
        return json(200, Json{{"name", nombre}, {"rev", rev(fs[nombre].version)}});
    }
    if (c == "/2/files/download") {
        auto it = fs.find(clave(arg->value("path", "")));
        if (it == fs.end()) return json(409, dropbox_error("path/not_found/.."));
        // The body is the file itself, so the metadata travels in a header, and the client learns
        // from it the rev it needs for a later "update".
        RespuestaFalsa r{200, {{"Content-Type", "application/octet-stream"},
                               {"Dropbox-API-Result", nucleo::json::escribir(Json{{"name", it->first}, {"rev", rev(it->second.version)}})}},
                         it->second.contenido};
        if (!fecha_http_.empty()) r.cabeceras.emplace_back("Date", fecha_http_);
        return r;
    }
    if (c == "/2/files/list_folder" || c == "/2/files/list_folder/continue") {
        std::string carpeta;
        std::size_t desde = 0;
        if (c.ends_with("continue")) {
            auto cursor = arg->value("cursor", "");
            // The cursor is the offset, a bar and the folder, such as "2|a/b". The first bar is
            // the separator because digits alone come before it, so a folder name may contain one.
            auto barra = cursor.find('|');
            if (barra == std::string::npos) return json(409, dropbox_error("reset/"));
            desde = std::stoul(cursor.substr(0, barra));
            carpeta = cursor.substr(barra + 1);
        } else {
            carpeta = clave(arg->value("path", ""));
        }
        const std::string prefijo = carpeta + "/";
        std::vector<Json> hijos;
        std::set<std::string> carpetas;
        for (const auto& [n, a] : fs) {
            if (n.rfind(prefijo, 0) != 0) continue;
            auto resto = n.substr(prefijo.size());
            auto barra = resto.find('/');
            if (barra != std::string::npos) {
                if (carpetas.insert(resto.substr(0, barra)).second)
                    hijos.push_back(Json{{".tag", "folder"}, {"name", resto.substr(0, barra)}});
                continue;
            }
            hijos.push_back(Json{{".tag", "file"}, {"name", resto}, {"size", a.tamano}, {"server_modified", "2026-01-10T09:30:00Z"}});
        }
        // Only the first call reports an unknown folder. If the files go away between pages, a
        // continuation gets an empty last page instead.
        if (hijos.empty() && !c.ends_with("continue")) return json(409, dropbox_error("path/not_found/"));
        Json entradas = Json::array();
        for (std::size_t i = desde; i < hijos.size() && entradas.size() < por_pagina_; ++i) entradas.push_back(hijos[i]);
        bool mas = desde + entradas.size() < hijos.size();
        // A cursor comes even with the last page, so `has_more` and not its presence tells the
        // client when to stop.
        return json(200, Json{{"entries", entradas},
                              {"cursor", std::to_string(desde + entradas.size()) + "|" + carpeta},
                              {"has_more", mas}});
    }
    if (c == "/2/files/delete_v2") {
        // Deletes by exact file name; a folder has no entry of its own and so answers not_found.
        auto it = fs.find(clave(arg->value("path", "")));
        if (it == fs.end()) return json(409, dropbox_error("path_lookup/not_found/"));
        fs.erase(it);
        return json(200, Json{{"metadata", Json::object()}});
    }
    return json(400, dropbox_error("unknown route"));
}

}  // namespace apoyo
