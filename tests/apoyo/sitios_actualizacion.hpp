#pragma once
// The download site of the updates and the rules database's site, one loopback server, each with
// its own signing key (made with the real signing tool); the database installed on the fixture
// machine is the one its manifest names, so a check finds it current. For the programs that link
// the application.
#include <fmt/format.h>

#include <string>

#include "apoyo/firmas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/instalador.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/bd/actualizar.hpp"
#include "savevyr/bd/base.hpp"

namespace apoyo {

struct SitiosDeActualizacion {
    static constexpr const char* kVersionNueva = "26.12.0";
    static constexpr const char* kPaquete = "paquete nuevo de Kestrun";
    ClavesMinisign claves_paquete;
    ClavesMinisign claves_bd;
    ServidorHttp sitio;

    explicit SitiosDeActualizacion(plataforma::prueba::Maquina& m) {
        m.variable("KESTRUN_DESCARGAS_URL", sitio.url("/descargas/"));
        m.variable("KESTRUN_BD_SITIO", sitio.url("/sitio/"));
        m.variable("KESTRUN_BD_ESPEJO", sitio.url("/espejo/"));
        m.variable("KESTRUN_BD_CLAVE", claves_bd.publica_base64());
        namespace bdv = savevyr::bd_vornelle;
        const std::filesystem::path datos = *nucleo::carpeta_datos();
        crear_bd_reglas(datos / bdv::kArchivoBd, "");  // its meta version is 1
        escribir(datos / bdv::kArchivoEstado, R"({"version":1,"nombre":"BD-2026.12.1","comprobado":0})");
        bdv::Manifest bd;
        bd.version = 1;
        bd.url = sitio.url("/sitio/bd/v1.db");
        bd.sha256 = std::string(64, '0');
        bd.size = 1;
        bd.nombre = "BD-2026.12.1";
        const Json manifiesto_bd = {{"version", bd.version}, {"url", bd.url},  {"sha256", bd.sha256},
                                    {"size", bd.size},       {"firma", claves_bd.firmar(bdv::mensaje_firmado(bd), "base de reglas")},
                                    {"nombre", bd.nombre}};
        sitio.responder("GET", "/sitio/bd/manifest.json", 200, nucleo::json::escribir(manifiesto_bd));
        sitio.responder("GET", "/descargas/kestrun.AppImage", 200, kPaquete, "application/octet-stream");
    }

    // The update's manifest, whose notes also cover the running version (the page shows only the
    // newer section).
    void publicar(const std::string& actual) {
        const Json m = {
            {"version", kVersionNueva},
            {"notes", fmt::format("## {}\nMás rápido al abrir.\n## {}\nYa la tienes.", kVersionNueva, actual)},
            {"pub_date", "2026-12-01T00:00:00Z"},
            {"platforms",
             {{plataforma::instalador()->clave_paquete(),
               {{"url", sitio.url("/descargas/kestrun.AppImage")},
                {"signature", base64(claves_paquete.firmar(
                                  kPaquete, fmt::format("timestamp:1 file:kestrun.AppImage version:{}", kVersionNueva)))}}}}}};
        sitio.responder("GET", "/descargas/latest.json", 200, nucleo::json::escribir(m));
    }
};

}  // namespace apoyo
