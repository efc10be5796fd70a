#pragma once
// A fake of the three cloud-storage services on one loopback server: the routes of Microsoft
// Graph v1.0, Google Drive v3 and Dropbox v2 that the application calls, the three OAuth
// token endpoints and the two revocation endpoints. Each provider has one account: the access tokens it accepts, the refresh token
// it renews, and the answers of its account routes. Faults are scripted per route; every request
// is recorded with its headers.
//
//   apoyo::NubeFalsa nube;
//   maquina.variables(nube.variables());
//   nube.cuenta("onedrive", "acceso-1", "renovar-1");
//   nube.fallar("GET", "/v1.0/me", {503, {}, "caído"});
#include <cstdint>
#include <functional>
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
    // The authorization code a first exchange accepts; with `reto`, only together with the
    // verifier whose S256 challenge it is (and a redirect address).
    void codigo(const std::string& proveedor, const std::string& codigo, const std::string& reto = {});

    // The answer body of an account route (defaults: a plausible account).
    void cuerpo(const std::string& metodo, const std::string& camino, Json cuerpo);

    // The next `veces` requests of the route get this answer instead of the normal one.
    void fallar(const std::string& metodo, const std::string& camino, RespuestaFalsa r, int veces = 1);
    // The next `veces` requests of the route get the normal answer (to place a later fault).
    void pasar(const std::string& metodo, const std::string& camino, int veces = 1);

    // ---- Google Drive's items: folders and files with ids, names and parents ("root" is the
    // drive's root), oldest first.
    struct ItemDrive {
        std::string id;
        std::string nombre;
        bool carpeta = true;
        std::vector<std::string> padres;
        std::optional<std::string> version = std::string("1");
        std::string contenido;
        std::uint64_t tamano = 0;
        std::string creado = "2026-01-10T09:30:00.000Z";
    };
    // A new item; its id is returned.
    std::string drive_crear(const std::string& nombre, const std::string& padre, bool carpeta = true);
    std::vector<ItemDrive> drive_items() const;
    // The children of a folder, oldest first.
    std::vector<ItemDrive> drive_hijos(const std::string& padre) const;

    // ---- stored files, by provider and name below the application's folder ("Partidas/x.zip").
    // On Google Drive the folder chain is created as the application would.
    void poner(const std::string& proveedor, const std::string& nombre, const std::string& contenido);
    std::optional<std::string> contenido(const std::string& proveedor, const std::string& nombre) const;
    std::optional<std::uint64_t> tamano(const std::string& proveedor, const std::string& nombre) const;
    // The version tag the provider gives the file now (eTag, rev, Drive version).
    std::optional<std::string> version(const std::string& proveedor, const std::string& nombre) const;
    // Entries per listing page (all providers).
    void por_pagina(std::size_t n);
    // OneDrive's next-page link points to another host.
    void enlace_ajeno(bool si);
    // A "Date" header on every file content answer.
    void fecha_http(std::string valor);
    // Bodies above `bytes` are counted, not stored: a file then holds only its size.
    void contar_desde(std::size_t bytes);
    // Another machine's change of a stored file, made just before (or just after) each of the
    // next `veces` requests of the route: `cambio` gets the file's content and gives the new one.
    void interferir(const std::string& metodo, const std::string& camino, const std::string& proveedor,
                    const std::string& nombre, std::function<std::string(const std::string&)> cambio, bool despues,
                    int veces = 1);
    // Every file, folder, open upload, scripted fault and recorded request forgotten.
    void vaciar();
    // Share permissions given on Google Drive, as "id:role:type".
    std::vector<std::string> permisos() const;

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
        std::string reto;
        int emitidos = 0;
    };
    RespuestaFalsa atender(const std::string& proveedor, const PeticionRecibida& p);
    RespuestaFalsa token(const std::string& proveedor, const PeticionRecibida& p);
    std::optional<RespuestaFalsa> fallo_previsto(const PeticionRecibida& p);
    void rutas_revocar();
    void ruta_api(const std::string& proveedor, const std::string& metodo, const std::string& camino);
    bool autorizada(const std::string& proveedor, const PeticionRecibida& p) const;
    RespuestaFalsa drive(const PeticionRecibida& p);
    RespuestaFalsa drive_subida(const PeticionRecibida& p);
    RespuestaFalsa sesion_subida(const PeticionRecibida& p);
    RespuestaFalsa onedrive(const PeticionRecibida& p);
    RespuestaFalsa dropbox(const PeticionRecibida& p);
    std::string drive_cadena(const std::string& carpeta);
    const ItemDrive* drive_buscar(const std::string& nombre) const;

    struct Archivo {
        std::string contenido;
        std::uint64_t tamano = 0;
        int version = 1;
    };
    // An open upload in pieces: where it ends, what arrived, and what to do when complete.
    struct Subida {
        std::string proveedor;
        std::string destino;  // name (OneDrive, Dropbox) or Drive parent id / file id
        std::string nombre;   // Drive: the new file's name
        bool existente = false;
        std::uint64_t total = 0;
        std::uint64_t tenidos = 0;
        std::string datos;
    };
    void guardar(const std::string& proveedor, const std::string& nombre, const PeticionRecibida& p, std::string datos,
                 std::uint64_t tamano);
    std::string guardado(const PeticionRecibida& p) const;
    mutable std::mutex m_;
    std::map<std::string, Proveedor> proveedores_;
    std::map<std::pair<std::string, std::string>, Json> cuerpos_;
    std::map<std::pair<std::string, std::string>, std::vector<std::optional<RespuestaFalsa>>> fallos_;
    std::vector<ItemDrive> items_;
    int siguiente_id_ = 0;
    std::map<std::string, std::map<std::string, Archivo>> archivos_;  // OneDrive and Dropbox
    std::map<std::string, Subida> subidas_;
    int siguiente_subida_ = 0;
    std::size_t por_pagina_ = 1000;
    bool enlace_ajeno_ = false;
    std::string fecha_http_;
    std::optional<std::size_t> contar_desde_;
    std::vector<std::string> permisos_;
    struct Interferencia {
        std::string proveedor, nombre;
        std::function<std::string(const std::string&)> cambio;
        bool despues = false;
    };
    std::map<std::pair<std::string, std::string>, std::vector<Interferencia>> interferencias_;
    void poner_sin_cerrojo(const std::string& proveedor, const std::string& nombre, const std::string& contenido);
    void interferencia(const PeticionRecibida& p, bool despues);
};

}  // namespace apoyo
