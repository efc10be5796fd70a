// Uploads, downloads, listings and deletions on the three services.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nube/nube.hpp"
#include "nube/proveedores.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/fechas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"

namespace nube::proveedores {

namespace {

namespace http = nucleo::http;
using Pares = std::vector<std::pair<std::string, std::string>>;

// The 64-bit type makes every size built from it 64-bit too, so std::min can pair these sizes with
// `tamano - desde` without casts and no product narrows.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kOnedriveSimple = 4 * kMiB;
// OneDrive takes the parts of an upload session in multiples of 320 KiB; 10 MiB is exactly 32 of
// them. A new value has to keep that property, and only the last part may be shorter.
constexpr std::uint64_t kOnedriveTrozo = 10 * kMiB;
constexpr std::uint64_t kDropboxSimple = 140 * kMiB;
constexpr std::uint64_t kDropboxTrozo = 64 * kMiB;
constexpr std::uint64_t kGoogleMedia = 5 * kMiB;
// Serves twice: a Drive session up to this size goes in one PUT, and a larger one is cut into
// windows of this size held in memory. Drive wants every part but the last to be a multiple of 256
// KiB, and 8 MiB is 32 of those.
constexpr std::uint64_t kGoogleVentana = 8 * kMiB;
// Bounds the page loops of OneDrive and Drive, which ask for 999 and 1000 entries a page, so they
// stop after 99,900 and 100,000 entries at most and return what they have gathered.
constexpr int kPaginasMaximas = 100;
// Counts failures in a row, not in total: a chunk that Drive acknowledges sets the count back to
// zero. The sixth failure in a row ends the upload.
constexpr int kFallosPasajeros = 5;

// These sentences are handed to idioma::traducir where they are used, and `{nombre}` is filled in
// after that, so a translation has to keep the placeholder.
constexpr const char* kCortada = "La subida a Google Drive se ha cortado: se volverá a subir con la próxima copia.";
constexpr const char* kNombreNoValido = "El nombre «{nombre}» no es válido para tu nube.";
constexpr const char* kDemasiadoGrande = "«{nombre}» ocupa en tu nube más de lo que debería: no se ha bajado.";

// A body of any size is accepted from a service when it streams to a receptor; the bound of a
// whole-file read is the caller's memory, so it stays generous but finite.
constexpr std::size_t kSinLimite = std::size_t{1} << 62;

nucleo::Fallo traducida(const char* texto) { return nucleo::fallo(idioma::traducir(texto)); }

// Appends the pairs to an address that may already have a query. The first separator depends on
// that: "a" with k=v becomes "a?k=v", while "a?x=1" becomes "a?x=1&k=v". Keys and values are both
// encoded here, so callers pass them raw.
std::string con_consulta(std::string url, const Pares& consulta) {
    char sep = url.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [k, v] : consulta) {
        url += sep + http::codificar(k) + "=" + http::codificar(v);
        sep = '&';
    }
    return url;
}

// Addresses an item by its path inside the app's own folder. The closing colon ends the path, so
// callers can append "/content", "/children", "/createUploadSession" or a query straight after it;
// `borrar` uses the address as it is.
std::string item_onedrive(std::string_view nombre) {
    return api(Proveedor::onedrive) + "/v1.0/me/drive/special/approot:/" + ruta_codificada(nombre) + ":";
}

std::string ruta_dropbox(std::string_view nombre) { return "/" + carpeta_app(nombre); }

// False both when no answer came and when the status is outside 200-299. Callers that treat 404,
// 409 or 412 as an ordinary outcome must therefore test for it before calling this.
bool correcto(const Resultado<http::Respuesta>& r) { return r && r->estado >= 200 && r->estado < 300; }

// Records what the caller's reader reported, so its own failure is returned as it is rather
// than as a failed connection.
class Vigilado final : public Lector {
public:
    explicit Vigilado(Lector& l) : l_(l) {}
    Resultado<std::size_t> leer(char* d, std::size_t n) override {
        auto r = l_.leer(d, n);
        if (!r) fallo = r.error();
        return r;
    }
    // Set only when a read failed. `enviar_con_lector` looks at it before the HTTP result.
    std::optional<nucleo::Fallo> fallo;

private:
    Lector& l_;
};

// Reads until `n` bytes or the reader's end.
Resultado<std::size_t> leer_lleno(Lector& l, char* d, std::size_t n) {
    // One read may return less than was asked, so the loop goes on until the buffer is full. A
    // total below `n` therefore means the reader has ended, and 0 means it had nothing left.
    std::size_t total = 0;
    while (total < n) {
        auto r = l.leer(d + total, n - total);
        if (!r) return r;
        if (*r == 0) break;
        total += *r;
    }
    return total;
}

// A request with a streamed body sent and its failure put as the provider's sentence.
Resultado<http::Respuesta> enviar_con_lector(http::Peticion p, Lector& lector, std::uint64_t largo, Proveedor prov) {
    // The request keeps a plain pointer to this local, which is why the request is taken by value
    // and sent before the function returns.
    Vigilado v(lector);
    p.lector = &v;
    p.largo_lector = largo;
    auto r = http::enviar(p);
    // Comes before the status test, so a local read error is what the user sees, whatever the
    // service answered.
    if (v.fallo) return *v.fallo;
    if (correcto(r)) return r;
    return nucleo::fallo(error_de_envio(nombre(prov), r));
}

// Builds a request with the session's authorization. The outcome goes to `a` and the request is
// returned even on failure, so callers can wrap the call in `con_json` but must check `a` before
// sending. Each call overwrites `a`.
http::Peticion autorizada(Sesion& s, std::string metodo, std::string url, Resultado<void>& a, bool redirigir = true) {
    auto p = cliente(redirigir);
    p.metodo = std::move(metodo);
    p.url = std::move(url);
    a = autorizar(p, s);
    return p;
}

http::Peticion con_json(http::Peticion p, const Json& cuerpo) {
    p.cabeceras.emplace_back("Content-Type", "application/json");
    p.cuerpo = nucleo::json::escribir(cuerpo);
    return p;
}

// Describes where and how the finished file is stored. The one-request upload sends it as the
// argument itself, and the session upload sends it as "commit" in the finish call, so both replace
// an existing file in the same way.
Json cabecera_dropbox(std::string_view nombre) {
    return Json{{"path", ruta_dropbox(nombre)}, {"mode", "overwrite"}, {"mute", true}};
}

// For Dropbox's content endpoints, where the body is the raw file: the JSON argument has to travel
// in a header instead. As with `autorizada`, `a` must be checked before the request is sent.
http::Peticion dropbox_contenido(Sesion& s, const std::string& camino, const Json& argumento, Resultado<void>& a) {
    auto p = autorizada(s, "POST", contenido_dropbox() + camino, a);
    p.cabeceras.emplace_back("Content-Type", "application/octet-stream");
    p.cabeceras.emplace_back("Dropbox-API-Arg", json_para_cabecera(argumento));
    return p;
}

// A missing key, a value that is not text and a document that is not an object all read as empty
// text, so callers test for empty instead of handling each case.
std::string texto_json(const Json& j, const char* clave) {
    if (!j.is_object()) return {};
    auto it = j.find(clave);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Seconds since 1970, with 0 standing for "unknown": a missing date, one that cannot be parsed and
// one before 1970 all give it.
std::uint64_t fecha_de(const Json& j, const char* clave) {
    auto t = texto_json(j, clave);
    if (t.empty()) return 0;
    auto v = nucleo::fechas::segundos_rfc3339(t);
    return v && *v > 0 ? static_cast<std::uint64_t>(*v) : 0;
}

std::uint64_t tamano_de(const Json& j, const char* clave) {
    if (!j.is_object()) return 0;
    auto it = j.find(clave);
    if (it == j.end()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    // Negative values, fractions and text fall through to 0, so a negative number cannot turn into
    // a huge unsigned size.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::uint64_t>();
    return 0;
}

// Drive writes sizes as decimal text; anything but digits (one leading "+" allowed) reads as 0.
std::uint64_t tamano_texto(const Json& j, const char* clave) {
    std::string t = texto_json(j, clave);
    std::string_view v = t;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return 0;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return 0;
        unsigned d = static_cast<unsigned>(c - '0');
        // Tests for overflow before it happens: n * 10 + d fits exactly when n is at most
        // (UINT64_MAX - d) / 10. A number too large reads as 0 rather than wrapping to a smaller
        // one.
        if (n > (UINT64_MAX - d) / 10) return 0;
        n = n * 10 + d;
    }
    return n;
}

// ---- uploads ------------------------------------------------------------------------------

Resultado<void> subir_onedrive(Sesion& s, std::string_view nom, Lector& lector, std::uint64_t tamano) {
    Resultado<void> a;
    // Small files, empty ones included, go in a single PUT. Larger ones open a session and send
    // parts in order from the same reader. Since the reader only moves forward, a failed part ends
    // the upload instead of being sent again.
    if (tamano <= kOnedriveSimple) {
        auto p = autorizada(s, "PUT", item_onedrive(nom) + "/content", a);
        if (!a) return a;
        auto r = enviar_con_lector(std::move(p), lector, tamano, Proveedor::onedrive);
        if (!r) return r.error();
        return nucleo::hecho();
    }
    // The session is told to replace an existing file of that name when it completes.
    auto p = con_json(autorizada(s, "POST", item_onedrive(nom) + "/createUploadSession", a),
                      Json{{"item", {{"@microsoft.graph.conflictBehavior", "replace"}}}});
    if (!a) return a;
    auto r = enviar(p, Proveedor::onedrive);
    if (!r) return r.error();
    auto sesion = leer_sesion_onedrive(r->cuerpo);
    if (!sesion) return sesion.error();
    const std::string& destino = *sesion;
    for (std::uint64_t desde = 0; desde < tamano;) {
        // For a file of 25 MiB the parts are 10, 10 and 5 MiB. The end of a Content-Range is
        // inclusive, hence the -1: the first part is "bytes 0-10485759/26214400".
        auto trozo = std::min(kOnedriveTrozo, tamano - desde);
        // The session address carries its own credentials: no Authorization goes there.
        auto t = cliente();
        t.metodo = "PUT";
        t.url = destino;
        t.cabeceras.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", desde, desde + trozo - 1, tamano));
        auto rt = enviar_con_lector(std::move(t), lector, trozo, Proveedor::onedrive);
        if (!rt) return rt.error();
        desde += trozo;
    }
    return nucleo::hecho();
}

Resultado<void> subir_dropbox(Sesion& s, std::string_view nom, Lector& lector, std::uint64_t tamano) {
    Resultado<void> a;
    // Up to 140 MiB goes in one request. Above that the order is fixed: start gives the session
    // id, each append states the offset it continues from, and finish gives the file its name.
    // Until finish succeeds, nothing is stored under `nom`.
    if (tamano <= kDropboxSimple) {
        auto p = dropbox_contenido(s, "/2/files/upload", cabecera_dropbox(nom), a);
        if (!a) return a;
        auto r = enviar_con_lector(std::move(p), lector, tamano, Proveedor::dropbox);
        if (!r) return r.error();
        return nucleo::hecho();
    }
    auto inicio = dropbox_contenido(s, "/2/files/upload_session/start", Json{{"close", false}}, a);
    if (!a) return a;
    auto r = enviar(inicio, Proveedor::dropbox);
    if (!r) return r.error();
    auto sesion = leer_sesion_dropbox(r->cuerpo);
    if (!sesion) return sesion.error();
    const std::string& id = *sesion;
    for (std::uint64_t desde = 0; desde < tamano;) {
        // A file of 200 MiB is sent as 64, 64, 64 and 8 MiB, at offsets 0, 64, 128 and 192 MiB.
        // `offset` must equal what Dropbox already holds, so it advances only after a part
        // succeeds.
        auto trozo = std::min(kDropboxTrozo, tamano - desde);
        auto p = dropbox_contenido(s, "/2/files/upload_session/append_v2",
                                   Json{{"cursor", {{"session_id", id}, {"offset", desde}}}, {"close", false}}, a);
        if (!a) return a;
        auto rt = enviar_con_lector(std::move(p), lector, trozo, Proveedor::dropbox);
        if (!rt) return rt.error();
        desde += trozo;
    }
    // The cursor's offset is now the full size, which lets Dropbox check that it holds every byte
    // before it stores the file.
    auto fin = dropbox_contenido(
        s, "/2/files/upload_session/finish",
        Json{{"cursor", {{"session_id", id}, {"offset", tamano}}}, {"commit", cabecera_dropbox(nom)}}, a);
    if (!a) return a;
    if (auto rf = enviar(fin, Proveedor::dropbox); !rf) return rf.error();
    return nucleo::hecho();
}

// Splits at the last slash: "a/b/c.zip" gives "a/b" and "c.zip", and "c.zip" gives an empty
// folder. Both halves are views into `nom` and live no longer than it does.
std::pair<std::string_view, std::string_view> partir(std::string_view nom) {
    auto barra = nom.rfind('/');
    if (barra == std::string_view::npos) return {{}, nom};
    return {nom.substr(0, barra), nom.substr(barra + 1)};
}

Resultado<void> subir_google(Sesion& s, std::string_view nom, Lector& lector, std::uint64_t tamano) {
    // Drive finds files by id and allows several with the same name in one folder, so the id is
    // looked up first. Without this step, each upload would add another file instead of replacing
    // the content of the existing one.
    auto id = id_de_ruta(s, nom);
    if (!id) return id.error();
    const std::string base = api(Proveedor::google) + "/upload/drive/v3/files";
    Resultado<void> a;
    http::Peticion apertura;
    // A new file opens a resumable session whatever its size, because its name and parent have to
    // be sent along with the content. The `true` passed to `carpeta_google` asks for missing
    // folders to be created, so an empty result here is an error.
    if (!*id) {
        auto [carpeta, archivo] = partir(nom);
        auto padre = carpeta_google(s, carpeta, true);
        if (!padre) return padre.error();
        if (!*padre) return traducida("Google Drive no creó la carpeta");
        apertura = con_json(autorizada(s, "POST", con_consulta(base, {{"uploadType", "resumable"}}), a),
                            Json{{"name", std::string(archivo)}, {"parents", Json::array({**padre})}});
    } else if (tamano <= kGoogleMedia) {
        auto p = autorizada(s, "PATCH", con_consulta(base + "/" + http::codificar(**id), {{"uploadType", "media"}}), a);
        if (!a) return a;
        auto r = enviar_con_lector(std::move(p), lector, tamano, Proveedor::google);
        if (!r) return r.error();
        return nucleo::hecho();
    } else {
        apertura = con_json(
            autorizada(s, "PATCH", con_consulta(base + "/" + http::codificar(**id), {{"uploadType", "resumable"}}), a),
            Json::object());
    }
    // One check serves both session branches; the direct PATCH has made its own check and
    // returned.
    if (!a) return a;
    apertura.cabeceras.emplace_back("X-Upload-Content-Length", std::to_string(tamano));
    auto r = enviar(apertura, Proveedor::google);
    if (!r) return r.error();
    auto sesion = leer_sesion_google(r->cabeceras);
    if (!sesion) return sesion.error();
    if (tamano <= kGoogleVentana) {
        // The session address is enough to identify the upload, so this request is built without
        // the account's authorization.
        auto p = cliente();
        p.metodo = "PUT";
        p.url = *sesion;
        auto rs = enviar_con_lector(std::move(p), lector, tamano, Proveedor::google);
        if (!rs) return rs.error();
        return nucleo::hecho();
    }
    return subir_por_trozos_google(*sesion, lector, tamano);
}

// ---- downloads ----------------------------------------------------------------------------

struct EnMemoria final : Receptor {
    std::string datos;
    bool recibir(std::string_view d) override {
        datos.append(d);
        return true;
    }
};

// The content request of a remote name (Drive: of a known id), with the answer streamed to
// `destino`. False for 404 or 409.
Resultado<bool> pedir_contenido(Sesion& s, Proveedor prov, std::string_view nom, const std::string* id_google,
                                Receptor& destino, std::uint64_t maximo, http::Respuesta* respuesta = nullptr) {
    // `id_google` must not be null for Drive, since it is dereferenced there; the callers return
    // earlier when the file has no id. `respuesta` is optional and is filled only on success.
    Resultado<void> a;
    http::Peticion p;
    switch (prov) {
        case Proveedor::onedrive: p = autorizada(s, "GET", item_onedrive(nom) + "/content", a); break;
        case Proveedor::dropbox:
            p = autorizada(s, "POST", contenido_dropbox() + "/2/files/download", a);
            p.cabeceras.emplace_back("Dropbox-API-Arg", json_para_cabecera(Json{{"path", ruta_dropbox(nom)}}));
            break;
        case Proveedor::google:
            p = autorizada(s, "GET", con_consulta(api(prov) + "/drive/v3/files/" + http::codificar(*id_google), {{"alt", "media"}}),
                           a);
            break;
    }
    if (!a) return a.error();
    // The file's own bytes are held to `maximo` as they come; an error answer's body is not the
    // file and keeps the general bound.
    struct Limitado final : Receptor {
        Receptor& destino;
        std::uint64_t maximo;
        std::uint64_t recibidos = 0;
        bool pasado = false;
        Limitado(Receptor& d, std::uint64_t m) : destino(d), maximo(m) {}
        bool recibir(std::string_view datos) override {
            // Counts before passing on, so the block that crosses the limit is refused whole. With
            // a maximum of 100 and two blocks of 60 bytes, the first reaches `destino` and the
            // second stops the transfer.
            recibidos += datos.size();
            if (recibidos > maximo) {
                pasado = true;
                return false;
            }
            return destino.recibir(datos);
        }
    } limitado(destino, maximo);
    p.receptor = &limitado;
    // The size limit is left to `limitado`, so that crossing it can be told apart from other
    // failures and reported with its own sentence.
    p.tamano_maximo = kSinLimite;
    auto r = http::enviar(p);
    // Checked before the result of the request, because a transfer stopped by the receiver must be
    // reported as a file too large, whatever `http::enviar` made of the refusal.
    if (limitado.pasado) return nucleo::fallo(frase_demasiado_grande(nom));
    // Drive and OneDrive answer 404 for a missing file, while Dropbox reports a path not found as
    // 409.
    if (r && (r->estado == 404 || r->estado == 409)) return false;
    if (!correcto(r)) return nucleo::fallo(error_de_envio(nombre(prov), r));
    if (respuesta) *respuesta = std::move(*r);
    return true;
}

// ---- listings ------------------------------------------------------------------------------

Resultado<std::vector<ArchivoRemoto>> listar_onedrive(Sesion& s, std::string_view carpeta) {
    std::vector<ArchivoRemoto> lista;
    // The final slash matters to the prefix test further down: without it, an address whose host
    // merely begins with the same text would also pass.
    const std::string propio = api(Proveedor::onedrive) + "/";
    std::string url = item_onedrive(carpeta) + "/children?$select=name,size,file,createdDateTime&$top=999";
    for (int pagina = 0; pagina < kPaginasMaximas; ++pagina) {
        Resultado<void> a;
        auto p = autorizada(s, "GET", url, a);
        if (!a) return a.error();
        auto r = http::enviar(p);
        // A folder that does not exist yet is an empty listing. Once files have been gathered a
        // 404 is an error, since a partial list would look like a complete one.
        if (r && r->estado == 404 && lista.empty()) return lista;
        if (!correcto(r)) return nucleo::fallo(error_de_envio(nombre(Proveedor::onedrive), r));
        auto siguiente = leer_pagina(Proveedor::onedrive, r->cuerpo, lista);
        if (!siguiente) return siguiente.error();
        // A link to another host would carry the token there.
        if (!siguiente->starts_with(propio) || *siguiente == url) break;
        url = std::move(*siguiente);
    }
    return lista;
}

Resultado<std::vector<ArchivoRemoto>> listar_dropbox(Sesion& s, std::string_view carpeta) {
    std::vector<ArchivoRemoto> lista;
    Resultado<void> a;
    auto p = con_json(autorizada(s, "POST", api(Proveedor::dropbox) + "/2/files/list_folder", a),
                      Json{{"path", ruta_dropbox(carpeta)}, {"limit", 2000}});
    if (!a) return a.error();
    auto r = http::enviar(p);
    // Dropbox uses 409 for a path not found, so a missing folder is an empty listing. This applies
    // to the first request only; a 409 on a later page fails `correcto` inside the loop.
    if (r && r->estado == 409) return lista;
    for (;;) {
        if (!correcto(r)) return nucleo::fallo(error_de_envio(nombre(Proveedor::dropbox), r));
        auto cursor = leer_pagina(Proveedor::dropbox, r->cuerpo, lista);
        if (!cursor) return cursor.error();
        if (cursor->empty()) break;
        // The continuation sends nothing but the cursor, which already stands for the folder and
        // the limit of the first request.
        auto siguiente = con_json(autorizada(s, "POST", api(Proveedor::dropbox) + "/2/files/list_folder/continue", a),
                                  Json{{"cursor", *cursor}});
        if (!a) return a.error();
        r = http::enviar(siguiente);
    }
    return lista;
}

Resultado<std::vector<ArchivoRemoto>> listar_google(Sesion& s, std::string_view carpeta) {
    std::vector<ArchivoRemoto> lista;
    auto id = carpeta_google(s, carpeta, false);
    if (!id) return id.error();
    // No such folder means no files. Nothing is created here, because `carpeta_google` is called
    // with `false`.
    if (!*id) return lista;
    std::string ficha;
    for (int pagina = 0; pagina < kPaginasMaximas; ++pagina) {
        // Files in the trash still belong to their folder, so the query has to exclude them. The
        // field list must include nextPageToken, or Drive would leave it out and the listing would
        // end at the first page.
        Pares q{{"q", "'" + **id + "' in parents and trashed = false"},
                   {"fields", "nextPageToken,files(name,size,createdTime)"},
                   {"pageSize", "1000"}};
        if (!ficha.empty()) q.emplace_back("pageToken", ficha);
        Resultado<void> a;
        auto p = autorizada(s, "GET", con_consulta(api(Proveedor::google) + "/drive/v3/files", q), a);
        if (!a) return a.error();
        auto r = http::enviar(p);
        if (!correcto(r)) return nucleo::fallo(error_de_envio(nombre(Proveedor::google), r));
        auto siguiente = leer_pagina(Proveedor::google, r->cuerpo, lista);
        if (!siguiente) return siguiente.error();
        // A token equal to the last one would ask for the same page again, so it ends the loop
        // like an empty one.
        if (siguiente->empty() || *siguiente == ficha) break;
        ficha = std::move(*siguiente);
    }
    return lista;
}

}  // namespace

// Appends one page's files to `lista` and returns what is needed to ask for the next: a full link
// for OneDrive, a cursor for Dropbox, a token for Drive. Empty text means there are no more pages.
// Broken JSON is an error, but valid JSON of another shape counts as an empty last page.
Resultado<std::string> leer_pagina(Proveedor p, std::string_view cuerpo, std::vector<ArchivoRemoto>& lista) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return j.error();
    if (!j->is_object()) return std::string();
    auto elementos = [&](const char* clave) {
        auto v = j->find(clave);
        return v != j->end() && v->is_array() ? *v : Json::array();
    };
    switch (p) {
        case Proveedor::onedrive:
            // Sub-folders have no "file" member.
            for (const auto& e : elementos("value"))
                if (e.is_object() && e.contains("file"))
                    lista.push_back({texto_json(e, "name"), tamano_de(e, "size"), fecha_de(e, "createdDateTime")});
            return texto_json(*j, "@odata.nextLink");
        case Proveedor::dropbox: {
            for (const auto& e : elementos("entries"))
                if (texto_json(e, ".tag") == "file")
                    lista.push_back({texto_json(e, "name"), tamano_de(e, "size"), fecha_de(e, "server_modified")});
            // Dropbox gives a cursor even on the last page, so `has_more` decides. Returning the
            // cursor regardless would keep `listar_dropbox` asking.
            auto mas = j->find("has_more");
            if (mas == j->end() || !mas->is_boolean() || !mas->get<bool>()) return std::string();
            return texto_json(*j, "cursor");
        }
        case Proveedor::google:
            for (const auto& e : elementos("files"))
                lista.push_back({texto_json(e, "name"), tamano_texto(e, "size"), fecha_de(e, "createdTime")});
            return texto_json(*j, "nextPageToken");
    }
    return std::string();
}

Resultado<std::string> leer_sesion_onedrive(std::string_view cuerpo) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return j.error();
    auto destino = texto_json(*j, "uploadUrl");
    if (destino.empty()) return traducida("OneDrive no dio dirección de subida");
    return destino;
}

// Drive gives the session address in the Location header, not in the body. The lookup is for the
// lowercase name, so the map must hold its keys that way.
Resultado<std::string> leer_sesion_google(const std::map<std::string, std::string>& cabeceras) {
    auto location = cabeceras.find("location");
    if (location == cabeceras.end() || location->second.empty())
        return traducida("Google Drive no dio dirección de subida");
    return location->second;
}

Resultado<std::string> leer_sesion_dropbox(std::string_view cuerpo) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return j.error();
    auto id = texto_json(*j, "session_id");
    if (id.empty()) return traducida("Dropbox no abrió la subida");
    return id;
}

std::string leer_revision_dropbox(std::string_view cabecera) {
    auto j = nucleo::json::analizar(cabecera);
    return j ? texto_json(*j, "rev") : std::string();
}

// `pos_` never passes the end of the text, so the subtraction cannot wrap. At the end it returns
// 0, which is how a reader says it has finished.
Resultado<std::size_t> LectorTexto::leer(char* destino, std::size_t n) {
    auto k = std::min(n, datos_.size() - pos_);
    std::memcpy(destino, datos_.data() + pos_, k);
    pos_ += k;
    return k;
}

// The gate each operation passes a name through before it goes into a path or an address.
// `vacio_vale` lets `listar` accept the empty name for the root; elsewhere an empty name is
// refused.
Resultado<void> comprobar_nombre(std::string_view nom, bool vacio_vale) {
    auto rechazo = [&] {
        return nucleo::fallo(idioma::rellenar(idioma::traducir(kNombreNoValido), {{"nombre", nucleo::texto::sin_controles(nom)}}));
    };
    if (nom.empty()) return vacio_vale ? nucleo::hecho() : Resultado<void>(rechazo());
    // A name is read as Unicode: an override or a C1 control hides or reorders what the user
    // reads as much as a control byte does.
    if (!nucleo::utf8::es_valido(nom)) return rechazo();
    for (std::size_t i = 0; i < nom.size();) {
        const char32_t c = nucleo::utf8::siguiente(nom, i);
        if (c == '\\' || nucleo::utf8::es_control_o_formato(c)) return rechazo();
    }
    // The `<=` is deliberate: in "a/" the second round starts at index 2, equal to the size, and
    // finds an empty segment, so a trailing slash is refused. "/a" and "a//b" fail the same way,
    // and "." and ".." are refused so that a name cannot climb out of its folder.
    for (std::size_t i = 0; i <= nom.size();) {
        auto fin = nom.find('/', i);
        if (fin == std::string_view::npos) fin = nom.size();
        auto tramo = nom.substr(i, fin - i);
        if (tramo.empty() || tramo == "." || tramo == "..") return rechazo();
        i = fin + 1;
    }
    return nucleo::hecho();
}

Resultado<void> subir(Sesion& s, std::string_view nom, Lector& lector, std::uint64_t tamano) {
    if (auto c = comprobar_nombre(nom); !c) return c;
    switch (s.token.proveedor) {
        case Proveedor::onedrive: return subir_onedrive(s, nom, lector, tamano);
        case Proveedor::dropbox: return subir_dropbox(s, nom, lector, tamano);
        case Proveedor::google: return subir_google(s, nom, lector, tamano);
    }
    return nucleo::hecho();
}

Trozo enviar_trozo_google(const std::string& sesion, const std::string& rango, std::string_view bytes) {
    // Redirects are off because Drive answers 308 to mean "send more"; a client that followed it
    // as a redirect would hide the progress report.
    auto p = cliente(false);
    p.metodo = "PUT";
    p.url = sesion;
    p.cabeceras.emplace_back("Content-Range", rango);
    LectorTexto lector(bytes);
    p.lector = &lector;
    p.largo_lector = bytes.size();
    auto r = http::enviar(p);
    const std::string nom(nombre(Proveedor::google));
    if (!r) return {Trozo::Tipo::fallo_pasajero, 0, error_de_envio(nom, r)};
    if (r->estado == 308) {
        std::uint64_t tenidos = 0;
        // The header gives the last byte held, so the count is one more: "bytes=0-4194303" means
        // 4194304 bytes. Without a header, or with one that cannot be read, nothing is taken as
        // held and `tenidos` stays 0.
        if (auto it = r->cabeceras.find("range"); it != r->cabeceras.end()) {
            auto guion = it->second.rfind('-');
            std::string_view cifra = guion == std::string::npos ? std::string_view{} : std::string_view(it->second).substr(guion + 1);
            std::uint64_t v = 0;
            bool vale = !cifra.empty();
            for (char c : cifra) {
                // The bound leaves room for any digit, so neither the product nor the later `v +
                // 1` can overflow.
                if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) {
                    vale = false;
                    break;
                }
                v = v * 10 + static_cast<unsigned>(c - '0');
            }
            if (vale) tenidos = v + 1;
        }
        return {Trozo::Tipo::avance, tenidos, {}};
    }
    if (r->estado >= 200 && r->estado < 300) return {Trozo::Tipo::completo, 0, {}};
    // Too many requests and server errors may pass with time; other statuses would give the same
    // answer again, so they are final.
    if (r->estado == 429 || r->estado >= 500) return {Trozo::Tipo::fallo_pasajero, 0, error_de_estado(nom, r->estado, r->cuerpo)};
    return {Trozo::Tipo::fallo_final, 0, error_de_envio(nom, r)};
}

Resultado<void> subir_por_trozos_google(const std::string& sesion, Lector& lector, std::uint64_t tamano) {
    // `ventana` holds the bytes from `inicio` up to but not including `fin`, and `tenidos` is how
    // many Drive has confirmed. Each send needs `tenidos` to lie within that window, because the
    // reader cannot supply earlier bytes again.
    std::uint64_t tenidos = 0, inicio = 0, fin = 0;
    std::string ventana;
    int fallos = 0;
    for (;;) {
        // True at the start, when all three are 0, and whenever Drive has confirmed the whole
        // window. Only then may the buffer be overwritten.
        if (tenidos == fin) {
            ventana.resize(static_cast<std::size_t>(std::min(kGoogleVentana, tamano - fin)));
            auto leidos = leer_lleno(lector, ventana.data(), ventana.size());
            if (!leidos) return leidos.error();
            // Drive has not said the upload is complete, yet there is nothing left to send: the
            // source ended before `tamano` bytes, or all were sent without a final answer.
            if (*leidos == 0) return traducida(kCortada);
            ventana.resize(*leidos);
            inicio = fin;
            fin = inicio + *leidos;
        }
        // Drive may keep only part of a window. If a 20 MiB file's first window is confirmed up to
        // 4 MiB, this is 4194304 and the next request is "bytes 4194304-8388607/20971520", taken
        // from the same buffer.
        auto desde = static_cast<std::size_t>(tenidos - inicio);
        auto t = enviar_trozo_google(sesion, fmt::format("bytes {}-{}/{}", tenidos, fin - 1, tamano),
                                     std::string_view(ventana).substr(desde));
        switch (t.tipo) {
            case Trozo::Tipo::completo: return nucleo::hecho();
            case Trozo::Tipo::avance:
                tenidos = t.tenidos;
                fallos = 0;
                break;
            case Trozo::Tipo::fallo_final: return nucleo::fallo(t.frase);
            case Trozo::Tipo::fallo_pasajero: {
                if (++fallos > kFallosPasajeros) return nucleo::fallo(t.frase);
                // The waits are 4, 8, 16, 30 and 30 seconds: the shift gives 4, 8, 16 and 32, the
                // last is capped at 30, and the inner min keeps the exponent from growing.
                auto espera = std::min(1 << (std::min(fallos, 4) + 1), 30);
                nucleo::reloj::dormir(std::chrono::seconds{espera});
                // After a failure it is unknown how much arrived, so Drive is asked before
                // anything is sent again. If this question also fails in passing, `tenidos` stays
                // as it was and the same bytes are repeated.
                auto estado = enviar_trozo_google(sesion, fmt::format("bytes */{}", tamano), {});
                // The last piece can be stored although its answer was lost; resending it would
                // turn a finished upload into a failure.
                if (estado.tipo == Trozo::Tipo::completo) return nucleo::hecho();
                if (estado.tipo == Trozo::Tipo::fallo_final) return nucleo::fallo(estado.frase);
                if (estado.tipo == Trozo::Tipo::avance) tenidos = estado.tenidos;
                break;
            }
        }
        // The reader cannot go back: bytes before the window are gone.
        if (tenidos < inicio || tenidos > fin) return traducida(kCortada);
    }
}

Resultado<bool> subir_si_no_cambio(Sesion& s, std::string_view nom, std::string_view contenido,
                                   const std::optional<std::string>& esperada) {
    // Writes only if the remote file is in the state the caller expects, and returns false when it
    // is not. `esperada` has three meanings: no value, the file must not exist; empty text, write
    // without checking; any other text, the current version must be exactly that one.
    if (auto c = comprobar_nombre(nom); !c) return c.error();
    LectorTexto lector(contenido);
    if (esperada && esperada->empty()) {
        if (auto r = subir(s, nom, lector, contenido.size()); !r) return r.error();
        return true;
    }
    Resultado<void> a;
    switch (s.token.proveedor) {
        case Proveedor::onedrive: {
            std::string url = item_onedrive(nom) + "/content";
            // With no expected version the PUT must fail if the name exists; otherwise If-Match
            // ties it to that version. OneDrive's refusals arrive as 409 or 412 and become false,
            // not an error.
            if (!esperada) url = con_consulta(url, {{"@microsoft.graph.conflictBehavior", "fail"}});
            auto p = autorizada(s, "PUT", url, a);
            if (!a) return a.error();
            if (esperada) p.cabeceras.emplace_back("If-Match", *esperada);
            p.cuerpo = std::string(contenido);
            auto r = http::enviar(p);
            if (r && (r->estado == 409 || r->estado == 412)) return false;
            if (!correcto(r)) return nucleo::fallo(error_de_envio(nombre(Proveedor::onedrive), r));
            return true;
        }
        case Proveedor::dropbox: {
            // "add" refuses to touch an existing file with different content, and "update"
            // replaces only the given revision. `autorename` is off so that a conflict is reported
            // instead of being stored under another name.
            Json modo = esperada ? Json{{".tag", "update"}, {"update", *esperada}} : Json("add");
            auto p = dropbox_contenido(
                s, "/2/files/upload",
                Json{{"path", ruta_dropbox(nom)}, {"mode", modo}, {"autorename", false}, {"mute", true}}, a);
            if (!a) return a.error();
            p.cuerpo = std::string(contenido);
            auto r = http::enviar(p);
            // Dropbox uses 409 for other failures as well, such as lack of space, so the body has
            // to name a conflict before the result is false. The rest are reported as errors on
            // the next line.
            if (r && r->estado == 409 && r->cuerpo.find("conflict") != std::string::npos) return false;
            if (r && r->estado == 409) return nucleo::fallo(error_de_estado(nombre(Proveedor::dropbox), 409, r->cuerpo));
            if (!correcto(r)) return nucleo::fallo(error_de_envio(nombre(Proveedor::dropbox), r));
            return true;
        }
        case Proveedor::google: {
            // Drive has no conditional write: the check and the write are two requests, and the
            // caller reads the version back afterwards to catch a writer that came between.
            auto id = id_de_ruta(s, nom);
            if (!id) return id.error();
            std::optional<std::string> actual;
            if (*id) {
                auto v = version_google(s, **id);
                if (!v) return v.error();
                actual = *v;
            }
            // With "7" expected, a file at "7" is written, while one at "8" or a missing one is
            // not. With nothing expected, only a missing file is written.
            bool escribir = esperada ? (actual && *actual == *esperada) : !actual;
            if (!escribir) return false;
            if (auto r = subir(s, nom, lector, contenido.size()); !r) return r.error();
            return true;
        }
    }
    return false;
}

Resultado<std::optional<std::string>> subir_con_enlace(Sesion& s, std::string_view nom, const std::filesystem::path& ruta) {
    // The upload comes first because a new file has no id until then. If a later step fails, the
    // error is returned but the uploaded file stays in the cloud.
    if (auto r = nube::subir_archivo(s, nom, ruta); !r) return r.error();
    // Only Drive yields a link; the others succeed with an empty optional, which is not an error.
    if (s.token.proveedor != Proveedor::google) return std::optional<std::string>();
    auto id = id_de_ruta(s, nom);
    if (!id) return id.error();
    if (!*id) return traducida("Google Drive no encuentra el archivo subido");
    Resultado<void> a;
    // Grants reading to anyone who has the link, without signing in. The link is returned only
    // after Drive accepts this.
    auto p = con_json(autorizada(s, "POST", api(Proveedor::google) + "/drive/v3/files/" + http::codificar(**id) + "/permissions", a),
                      Json{{"role", "reader"}, {"type", "anyone"}});
    if (!a) return a.error();
    if (auto r = enviar(p, Proveedor::google); !r) return r.error();
    return std::optional<std::string>("https://drive.google.com/file/d/" + http::codificar(**id) + "/view?usp=sharing");
}

std::string frase_demasiado_grande(std::string_view nombre) {
    return idioma::rellenar(idioma::traducir(kDemasiadoGrande), {{"nombre", nucleo::texto::sin_controles(nombre)}});
}

// Returns false when the file does not exist. Bytes reach `destino` as they arrive, so after an
// error it may already hold the beginning of the file and the caller must discard it.
Resultado<bool> descargar(Sesion& s, std::string_view nom, Receptor& destino, std::uint64_t maximo) {
    if (auto c = comprobar_nombre(nom); !c) return c.error();
    std::optional<std::string> id;
    if (s.token.proveedor == Proveedor::google) {
        auto i = id_de_ruta(s, nom);
        if (!i) return i.error();
        if (!*i) return false;
        id = **i;
    }
    return pedir_contenido(s, s.token.proveedor, nom, id ? &*id : nullptr, destino, maximo);
}

Resultado<std::optional<Descarga>> bajar_con_version(Sesion& s, std::string_view nom, std::uint64_t maximo) {
    if (auto c = comprobar_nombre(nom); !c) return c.error();
    const auto prov = s.token.proveedor;
    Descarga d;
    std::optional<std::string> id;
    if (prov == Proveedor::onedrive) {
        Resultado<void> a;
        // OneDrive's version is read before the content. If someone writes in between, the version
        // is older than the content, and a later `subir_si_no_cambio` with it is refused; in the
        // opposite order it could overwrite a change nobody had read.
        auto p = autorizada(s, "GET", item_onedrive(nom) + "?$select=eTag", a);
        if (!a) return a.error();
        auto r = http::enviar(p);
        if (r && r->estado == 404) return std::optional<Descarga>();
        if (!correcto(r)) return nucleo::fallo(error_de_envio(nombre(prov), r));
        auto j = nucleo::json::analizar(r->cuerpo);
        if (!j) return j.error();
        if (!j->is_object() || !j->contains("eTag") || !(*j)["eTag"].is_string()) return std::optional<Descarga>();
        d.version = (*j)["eTag"].get<std::string>();
    } else if (prov == Proveedor::google) {
        auto i = id_de_ruta(s, nom);
        if (!i) return i.error();
        if (!*i) return std::optional<Descarga>();
        // Same order as for OneDrive, and for the same reason. A file that disappears between the
        // two lookups counts as missing.
        auto v = version_google(s, **i);
        if (!v) return v.error();
        if (!*v) return std::optional<Descarga>();
        d.version = **v;
        id = **i;
    }
    EnMemoria memoria;
    http::Respuesta respuesta;
    auto hay = pedir_contenido(s, prov, nom, id ? &*id : nullptr, memoria, maximo, &respuesta);
    if (!hay) return hay.error();
    if (!*hay) return std::optional<Descarga>();
    // Dropbox sends the revision in a header of the download itself, so version and content come
    // from one answer and no earlier request is needed.
    if (prov == Proveedor::dropbox) {
        d.version.clear();
        if (auto it = respuesta.cabeceras.find("dropbox-api-result"); it != respuesta.cabeceras.end())
            d.version = leer_revision_dropbox(it->second);
    }
    // Stores how far the service's clock is ahead of the local one, in seconds: 1000 there and 940
    // here gives 60. A missing or unreadable date leaves the previous value in place.
    if (auto it = respuesta.cabeceras.find("date"); it != respuesta.cabeceras.end())
        if (auto t = nucleo::fechas::segundos_fecha_http(it->second)) s.desfase = *t - nucleo::reloj::segundos_utc();
    d.contenido = std::move(memoria.datos);
    return std::optional<Descarga>(std::move(d));
}

Resultado<std::vector<ArchivoRemoto>> listar(Sesion& s, std::string_view carpeta) {
    if (auto c = comprobar_nombre(carpeta, true); !c) return c.error();
    Resultado<std::vector<ArchivoRemoto>> r = std::vector<ArchivoRemoto>();
    switch (s.token.proveedor) {
        case Proveedor::onedrive: r = listar_onedrive(s, carpeta); break;
        case Proveedor::dropbox: r = listar_dropbox(s, carpeta); break;
        case Proveedor::google: r = listar_google(s, carpeta); break;
    }
    if (!r) return r;
    // A name this program could never have written (a control byte, a separator) is someone
    // else's file: left alone, never pruned or brought down, and told once per run (the record is
    // the session owner's).
    std::erase_if(*r, [&](const ArchivoRemoto& a) {
        // The slash needs its own test because `comprobar_nombre` accepts it as a folder
        // separator, while here each entry must be a single name.
        if (a.nombre.find('/') == std::string::npos && comprobar_nombre(a.nombre)) return false;
        const std::string visto = std::string(carpeta) + "/" + a.nombre;
        // `insert` reports true only the first time a name is seen, which limits the message to
        // one. If the session has no such record, the message appears on each listing. Either way
        // the entry is dropped.
        if (!s.ajenos_vistos || s.ajenos_vistos->bloquear()->insert(visto).second)
            nucleo::diag("nube", "«{}» en la nube no es una copia de Kestrun: se deja como está",
                         nucleo::texto::sin_controles(visto));
        return true;
    });
    return r;
}

// Deleting something that is not there succeeds, so the call can be repeated: Drive returns early
// when there is no id, and 404 or 409 count as done for the rest.
Resultado<void> borrar(Sesion& s, std::string_view nom) {
    if (auto c = comprobar_nombre(nom); !c) return c;
    const auto prov = s.token.proveedor;
    Resultado<void> a;
    http::Peticion p;
    switch (prov) {
        case Proveedor::onedrive: p = autorizada(s, "DELETE", item_onedrive(nom), a); break;
        case Proveedor::dropbox:
            p = con_json(autorizada(s, "POST", api(prov) + "/2/files/delete_v2", a), Json{{"path", ruta_dropbox(nom)}});
            break;
        case Proveedor::google: {
            auto id = id_de_ruta(s, nom);
            if (!id) return id.error();
            if (!*id) return nucleo::hecho();
            p = autorizada(s, "DELETE", api(prov) + "/drive/v3/files/" + http::codificar(**id), a);
            break;
        }
    }
    if (!a) return a;
    auto r = http::enviar(p);
    if (correcto(r) || (r && (r->estado == 404 || r->estado == 409))) return nucleo::hecho();
    return nucleo::fallo(error_de_envio(nombre(prov), r));
}

}  // namespace nube::proveedores

namespace nube {

namespace {

// A local file read forward once, as an upload body.
class LectorArchivo final : public nucleo::http::Lector {
public:
    // Borrows the descriptor and does not close it; whoever opened it must keep it open until the
    // upload ends.
    explicit LectorArchivo(int fd) : fd_(fd) {}
    Resultado<std::size_t> leer(char* d, std::size_t n) override {
        const long r = plataforma::archivos::leer(fd_, d, n);
        if (r >= 0) return static_cast<std::size_t>(r);
        // `errno` is read straight after the failed call, before anything else can change it.
        return nucleo::fallo(std::error_code(errno, std::generic_category()).message());
    }

private:
    int fd_;
};

}  // namespace

Resultado<std::optional<std::string>> bajar_archivo(proveedores::Sesion& s, std::string_view nombre) {
    struct Memoria final : nucleo::http::Receptor {
        std::string datos;
        bool recibir(std::string_view d) override {
            datos.append(d);
            return true;
        }
    } memoria;
    // A whole-file read is for small files; a huge one would take the machine's memory.
    auto hay = proveedores::descargar(s, nombre, memoria, proveedores::kMaximoEnMemoria);
    if (!hay) return hay.error();
    if (!*hay) return std::optional<std::string>();
    return std::optional<std::string>(std::move(memoria.datos));
}

Resultado<void> subir_archivo(proveedores::Sesion& s, std::string_view nombre, const fs::path& ruta) {
    auto fd = plataforma::archivos::abrir_lectura(ruta);
    if (!fd.valido()) return nucleo::fallo(std::error_code(errno, std::generic_category()).message());
    // The size comes from the open descriptor, not from the path, so it belongs to the file being
    // read even if the path is replaced meanwhile. It is fixed here: the upload announces this
    // length to the service before reading the content.
    const auto tamano = plataforma::archivos::tamano(fd.get());
    if (!tamano) return nucleo::fallo(std::error_code(errno, std::generic_category()).message());
    // Declared after `fd`, so it is destroyed first and never outlives the descriptor it reads
    // from.
    LectorArchivo lector(fd.get());
    return proveedores::subir(s, nombre, lector, *tamano);
}

Resultado<std::optional<std::string>> bajar_de_nube_conectada(Estado& nube, std::string_view nombre) {
    return con_sesion(nube, Ranura::principal, [&](proveedores::Sesion& s) { return bajar_archivo(s, nombre); });
}

Resultado<std::optional<std::string>> Nube::bajar(std::string_view nombre) { return bajar_de_nube_conectada(*estado_, nombre); }

}  // namespace nube
