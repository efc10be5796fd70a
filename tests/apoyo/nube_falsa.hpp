#pragma once
// A fake of the three cloud-storage services on one loopback server: the routes of Microsoft
// Graph v1.0, Google Drive v3 and Dropbox v2 that the application calls, and the three OAuth
// token endpoints. Each provider has one account: the access tokens it accepts, the refresh token
// it renews, and the answers of its account routes. Faults are scripted per route; every request
// is recorded with its headers.
//
//   apoyo::NubeFalsa nube;
//   maquina.variables(nube.variables());
//   nube.cuenta("onedrive", "acceso-1", "renovar-1");
//   nube.fallar("GET", "/v1.0/me", {503, {}, "caído"});
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class NubeFalsa {
public:
    NubeFalsa();
    NubeFalsa(const NubeFalsa&) = delete;
    NubeFalsa& operator=(const NubeFalsa&) = delete;

    // The environment that points the application at this fake (every service address, and a
    // client id per provider; `sin_id` leaves that provider's id empty).
    std::map<std::string, std::string> variables(std::string_view sin_id = {}) const;

    // The provider's account ("google", "onedrive", "dropbox"): an access token it accepts and
    // the refresh token it renews. Earlier access tokens stop being accepted.
    void cuenta(const std::string& proveedor, const std::string& acceso, const std::string& renovar);
    // Access tokens the provider accepts now.
    std::vector<std::string> accesos(const std::string& proveedor) const;

    // How a renewal is answered: whether a new refresh token comes back, and the expires_in
    // value (none: the key is left out).
    void renovacion(const std::string& proveedor, bool con_renovar, std::optional<Json> expira_en);
    // Refresh tokens the provider refuses from now on (answered 400 invalid_grant).
    void revocar(const std::string& proveedor);
    // The authorization code a first exchange accepts.
    void codigo(const std::string& proveedor, const std::string& codigo);

    // The answer body of an account route (defaults: a plausible account).
    void cuerpo(const std::string& metodo, const std::string& camino, Json cuerpo);

    // The next `veces` requests of the route get this answer instead of the normal one.
    void fallar(const std::string& metodo, const std::string& camino, RespuestaFalsa r, int veces = 1);

    // ---- Google Drive's items: folders and files with ids, names and parents ("root" is the
    // drive's root), oldest first.
    struct ItemDrive {
        std::string id;
        std::string nombre;
        bool carpeta = true;
        std::vector<std::string> padres;
        std::optional<std::string> version = std::string("1");
    };
    // A new item; its id is returned.
    std::string drive_crear(const std::string& nombre, const std::string& padre, bool carpeta = true);
    std::vector<ItemDrive> drive_items() const;
    // The children of a folder, oldest first.
    std::vector<ItemDrive> drive_hijos(const std::string& padre) const;

    // Requests to a path (all paths when empty).
    std::vector<PeticionRecibida> peticiones(std::string_view camino = {}) const;

    ServidorHttp servidor;

private:
    struct Proveedor {
        std::vector<std::string> accesos;
        std::string renovar;
        bool revocado = false;
        bool con_renovar = true;
        std::optional<Json> expira_en = Json(3600);
        std::string codigo;
        int emitidos = 0;
    };
    RespuestaFalsa atender(const std::string& proveedor, const PeticionRecibida& p);
    RespuestaFalsa token(const std::string& proveedor, const PeticionRecibida& p);
    std::optional<RespuestaFalsa> fallo_previsto(const PeticionRecibida& p);
    void ruta_api(const std::string& proveedor, const std::string& metodo, const std::string& camino);
    bool autorizada(const std::string& proveedor, const PeticionRecibida& p) const;
    RespuestaFalsa drive(const PeticionRecibida& p);

    mutable std::mutex m_;
    std::map<std::string, Proveedor> proveedores_;
    std::map<std::pair<std::string, std::string>, Json> cuerpos_;
    std::map<std::pair<std::string, std::string>, std::vector<RespuestaFalsa>> fallos_;
    std::vector<ItemDrive> items_;
    int siguiente_id_ = 0;
};

}  // namespace apoyo
