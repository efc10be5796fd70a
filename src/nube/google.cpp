// Google Drive's folders: the id chain of a remote name, found or created, cached in the session,
// with repeated folders joined into the oldest.
#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nube/proveedores.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"

namespace nube::proveedores {

namespace {

// Top folder under which every remote path hangs. With another name, carpeta_google would look
// elsewhere and no longer find what is already stored.
constexpr const char* kCarpetaApp = "Vornelle Kestrun";
// Drive stores folders as files of this type, so it serves to create them, to search for them and
// to tell them apart in a listing.
constexpr const char* kTipoCarpeta = "application/vnd.google-apps.folder";

using Consulta = std::vector<std::pair<std::string, std::string>>;

// One authorised request to the file collection. `no_hay` (when given) is set on a 404 instead
// of failing.
Resultado<Json> pedir(Sesion& s, const std::string& metodo, const std::string& camino, const Consulta& consulta,
                      const std::optional<Json>& cuerpo, bool* no_hay = nullptr) {
    auto p = cliente();
    p.metodo = metodo;
    p.url = api(Proveedor::google) + camino;
    char sep = '?';
    for (const auto& [k, v] : consulta) {
        // The first pair follows "?" and the rest "&". Keys and values are encoded, so quotes and
        // spaces in a search survive the trip.
        p.url += sep + nucleo::http::codificar(k) + "=" + nucleo::http::codificar(v);
        sep = '&';
    }
    if (cuerpo) {
        p.cabeceras.emplace_back("Content-Type", "application/json");
        p.cuerpo = nucleo::json::escribir(*cuerpo);
    }
    if (auto a = autorizar(p, s); !a) return a.error();
    auto r = nucleo::http::enviar(p);
    // Must come before the general status check, which would turn the 404 into an error. The call
    // then succeeds with a null Json, so a caller that passes `no_hay` has to look at it before
    // reading the answer.
    if (no_hay && r && r->estado == 404) {
        *no_hay = true;
        return Json();
    }
    if (!r || r->estado < 200 || r->estado >= 300) return nucleo::fallo(error_de_envio(nombre(Proveedor::google), r));
    return nucleo::json::analizar(r->cuerpo);
}

// Search texts sit between single quotes: O'Brien becomes O\'Brien. Backslashes are doubled too,
// or one at the end of a name would cancel the closing quote.
std::string escapar(std::string_view nombre) {
    std::string r;
    for (char c : nombre) {
        if (c == '\\') r += "\\\\";
        else if (c == '\'') r += "\\'";
        else r += c;
    }
    return r;
}

// A missing or non-string field gives an empty text, which is how carpeta_google notices a
// creation without an id.
std::string texto_de(const Json& j, const char* clave) {
    if (!j.is_object()) return {};
    auto it = j.find(clave);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Walks down from the Drive root, with each folder's id as the parent of the next. For "Doom/x"
// the cache keys are "" for the application's folder, then "Doom" and "Doom/x". An empty optional
// means some folder is missing and `crear` is false; it is not an error.
Resultado<std::optional<std::string>> carpeta_google(Sesion& s, std::string_view ruta, bool crear) {
    if (auto it = s.carpetas.find(std::string(ruta)); it != s.carpetas.end()) return std::optional(it->second);
    std::vector<std::string> cadena{kCarpetaApp};
    for (std::size_t i = 0; i <= ruta.size();) {
        auto fin = ruta.find('/', i);
        if (fin == std::string_view::npos) fin = ruta.size();
        // Empty pieces are dropped, so "a//b" and "a/b/" both give a and b, and an empty path
        // leaves just the application's folder.
        if (fin > i) cadena.emplace_back(ruta.substr(i, fin - i));
        i = fin + 1;
    }
    std::string padre = "root";
    std::string clave;
    for (std::size_t n = 0; n < cadena.size(); ++n) {
        const auto& nom = cadena[n];
        if (n > 0) clave = clave.empty() ? nom : clave + "/" + nom;
        std::string id;
        if (auto it = s.carpetas.find(clave); it != s.carpetas.end()) {
            id = it->second;
        } else {
            // This search also joins repeated folders, so the id it gives is that of the oldest
            // one.
            auto hallado = buscar_en_carpeta(s, nom, padre, true);
            if (!hallado) return hallado.error();
            if (*hallado) {
                id = **hallado;
            } else {
                if (!crear) return std::optional<std::string>();
                Json cuerpo = Json::object();
                cuerpo["name"] = nom;
                cuerpo["mimeType"] = kTipoCarpeta;
                cuerpo["parents"] = Json::array({padre});
                auto creada = pedir(s, "POST", "/drive/v3/files", {{"fields", "id"}}, cuerpo);
                if (!creada) return creada.error();
                id = texto_de(*creada, "id");
                if (id.empty()) return nucleo::fallo(idioma::traducir("Google Drive no creó la carpeta"));
            }
            // Only folders that exist are remembered. A missing one is searched for again on the
            // next call.
            s.carpetas[clave] = id;
        }
        padre = id;
    }
    return std::optional(padre);
}

// "Doom/a.zip" is looked up as "a.zip" inside "Doom", and a name without a slash inside the
// application's folder. Looking up never creates folders.
Resultado<std::optional<std::string>> id_de_ruta(Sesion& s, std::string_view nom) {
    auto barra = nom.rfind('/');
    auto carpeta = barra == std::string_view::npos ? std::string_view{} : nom.substr(0, barra);
    auto archivo = barra == std::string_view::npos ? nom : nom.substr(barra + 1);
    auto id = carpeta_google(s, carpeta, false);
    if (!id) return id.error();
    if (!*id) return std::optional<std::string>();
    return buscar_en_carpeta(s, archivo, **id, false);
}

// Keeps the order of the answer, which buscar_en_carpeta relies on to take the first id as the
// oldest. Entries without a text id are skipped.
std::vector<std::string> leer_busqueda_google(const Json& respuesta) {
    std::vector<std::string> ids;
    if (respuesta.is_object())
        if (auto f = respuesta.find("files"); f != respuesta.end() && f->is_array())
            for (const auto& e : *f)
                if (e.is_object() && e.contains("id") && e["id"].is_string()) ids.push_back(e["id"].get<std::string>());
    return ids;
}

Resultado<std::optional<std::string>> buscar_en_carpeta(Sesion& s, std::string_view nom, const std::string& padre,
                                                        bool solo_carpetas) {
    // The parent is part of the search because Drive allows equal names anywhere. Files in the bin
    // are left out.
    std::string q = "name = '" + escapar(nom) + "' and '" + escapar(padre) + "' in parents and trashed = false";
    if (solo_carpetas) q += std::string(" and mimeType = '") + kTipoCarpeta + "'";
    // orderBy puts the earliest creation first, which is why ids[0] is the one kept below.
    auto r = pedir(s, "GET", "/drive/v3/files",
                   {{"q", q}, {"fields", "files(id)"}, {"orderBy", "createdTime"}, {"pageSize", "10"}}, std::nullopt);
    if (!r) return r.error();
    const std::vector<std::string> ids = leer_busqueda_google(*r);
    if (ids.empty()) return std::optional<std::string>();
    // Only folders are joined. Among files of the same name the oldest is simply chosen. A failed
    // join is just logged, because ids[0] can be used anyway.
    if (solo_carpetas) {
        // Two machines may have created the same folder at once: the oldest stays.
        for (std::size_t i = 1; i < ids.size(); ++i)
            if (auto j = juntar_carpetas(s, ids[0], ids[i]); !j)
                nucleo::diag("nube", "no se pudieron juntar las carpetas repetidas «{}»: {}", nom, j.mensaje());
    }
    return std::optional(ids[0]);
}

// Moves into `conservada` whatever it lacks and goes down into subfolders both have. It deletes
// nothing: a file whose name is already taken stays in `repetida`. On an error the children
// already moved stay moved, and a later join goes on with the rest.
Resultado<void> juntar_carpetas(Sesion& s, const std::string& conservada, const std::string& repetida) {
    auto propios = hijos_de_carpeta(s, conservada);
    if (!propios) return propios.error();
    auto ajenos = hijos_de_carpeta(s, repetida);
    if (!ajenos) return ajenos.error();
    for (const auto& hijo : *ajenos) {
        const EntradaGoogle* gemelo = nullptr;
        for (const auto& p : *propios)
            if (p.nombre == hijo.nombre && p.carpeta == hijo.carpeta) {
                gemelo = &p;
                break;
            }
        if (gemelo) {
            if (hijo.carpeta)
                if (auto j = juntar_carpetas(s, gemelo->id, hijo.id); !j) return j;
            continue;
        }
        // Changing the parents moves the item without sending its content again. The empty object
        // leaves its other data as it is.
        auto movido = pedir(s, "PATCH", "/drive/v3/files/" + nucleo::http::codificar(hijo.id),
                            {{"addParents", conservada}, {"removeParents", repetida}}, Json::object());
        if (!movido) return movido.error();
    }
    // Forgets the paths that led to the repeated folder, so their next use searches again and
    // lands in the kept one.
    std::erase_if(s.carpetas, [&](const auto& e) { return e.second == repetida; });
    return nucleo::hecho();
}

// Gives files and folders alike, with `carpeta` telling them apart by type. A field missing from
// the answer becomes an empty text.
Resultado<std::vector<EntradaGoogle>> hijos_de_carpeta(Sesion& s, const std::string& id) {
    auto r = pedir(s, "GET", "/drive/v3/files",
                   {{"q", "'" + escapar(id) + "' in parents and trashed = false"},
                    {"fields", "files(id,name,mimeType)"},
                    {"orderBy", "createdTime"},
                    {"pageSize", "1000"}},
                   std::nullopt);
    if (!r) return r.error();
    std::vector<EntradaGoogle> hijos;
    if (r->is_object())
        if (auto f = r->find("files"); f != r->end() && f->is_array())
            for (const auto& e : *f) hijos.push_back({texto_de(e, "id"), texto_de(e, "name"), texto_de(e, "mimeType") == kTipoCarpeta});
    return hijos;
}

// An empty optional means the file is gone or the answer carries no version as text. Other
// failures, such as a refused request, come back as errors, so a caller can tell absence from
// trouble.
Resultado<std::optional<std::string>> version_google(Sesion& s, const std::string& id) {
    bool no_hay = false;
    auto r = pedir(s, "GET", "/drive/v3/files/" + nucleo::http::codificar(id), {{"fields", "version"}}, std::nullopt, &no_hay);
    if (!r) return r.error();
    if (no_hay) return std::optional<std::string>();
    if (!r->is_object() || !r->contains("version") || !(*r)["version"].is_string()) return std::optional<std::string>();
    return std::optional((*r)["version"].get<std::string>());
}

}  // namespace nube::proveedores
