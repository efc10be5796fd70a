#include "fps/permiso.hpp"

#include <sodium.h>

#include "fps/ajustes.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/fotogramas.hpp"

namespace fps {

bool grupos_dan_permiso(std::string_view salida) {
    return salida.find(kGrupoRendimiento) != std::string_view::npos ||
           salida.find(kNivelElevado) != std::string_view::npos;
}

std::optional<std::string> cuenta_de_whoami(std::string_view salida) {
    const std::string texto = nucleo::utf8::con_sustitucion(salida);
    auto candidata = [](std::string_view t) {
        if (t.size() < 9 || !t.starts_with("S-1-5-")) return false;
        for (char c : t)
            if (c != 'S' && c != '-' && (c < '0' || c > '9')) return false;
        return true;
    };
    std::size_t i = 0, inicio = 0;
    while (i <= texto.size()) {
        const std::size_t antes = i;
        bool corte = i == texto.size();
        if (!corte) {
            const char32_t c = nucleo::utf8::siguiente(texto, i);
            corte = c == U'"' || c == U',' || nucleo::utf8::es_espacio(c);
        } else {
            ++i;
        }
        if (corte) {
            auto token = std::string_view(texto).substr(inicio, antes - inicio);
            if (candidata(token)) return std::string(token);
            inicio = i;
        }
    }
    return std::nullopt;
}

std::string guion_interior(std::string_view cuenta) {
    return std::string("$g='") + kGrupoRendimiento + "'; $u='" + std::string(cuenta) +
           "'; try { Add-LocalGroupMember -SID $g -Member $u -ErrorAction Stop } catch { if (-not "
           "((Get-LocalGroupMember -SID $g -ErrorAction SilentlyContinue).SID.Value -contains $u)) { exit 1 } }";
}

std::string codificar_guion(std::string_view guion) {
    const std::string bytes = nucleo::utf8::a_utf16le(guion);
    const int variante = sodium_base64_VARIANT_ORIGINAL;
    std::string salida(sodium_base64_encoded_len(bytes.size(), variante), '\0');
    sodium_bin2base64(salida.data(), salida.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variante);
    salida.resize(salida.find('\0'));
    return salida;
}

std::string guion_exterior(std::string_view codificado) {
    return "$ErrorActionPreference='Stop'; $p = Start-Process powershell -Verb RunAs -Wait -PassThru -WindowStyle "
           "Hidden -ArgumentList '-NoProfile','-NonInteractive','-EncodedCommand','" +
           std::string(codificado) + "'; exit $p.ExitCode";
}

std::string manifiesto_capa(const Capa& capa) {
    Json capa_j = Json::object();
    capa_j["name"] = kNombreCapa;
    capa_j["type"] = "GLOBAL";
    capa_j["library_path"] = capa.biblioteca.string();
    capa_j["api_version"] = "1.3.0";
    capa_j["implementation_version"] = "1";
    capa_j["description"] = "Vornelle Kestrun frame timing";
    // The loader requires implicit layers to name a switch that turns them off.
    capa_j["disable_environment"] = Json{{"VORNELLE_FOTOGRAMAS_DESACTIVAR", "1"}};
    Json j = Json::object();
    j["file_format_version"] = "1.0.0";
    j["layer"] = std::move(capa_j);
    return nucleo::json::escribir(j, nucleo::json::Formato::bonito) + "\n";
}

namespace {

std::optional<fs::path> ruta_manifiesto() {
    auto carpeta = plataforma::carpeta_capas_vulkan();
    if (!carpeta) return std::nullopt;
    return *carpeta / kManifiestoCapa;
}

}  // namespace

bool tiene_permiso(const Capa& capa) {
    auto ruta = ruta_manifiesto();
    if (!ruta) return false;
    auto leido = nucleo::leer_bytes(*ruta);
    return leido.estado == nucleo::Carga::leido && leido.datos == manifiesto_capa(capa);
}

namespace {

// The library the manifest in place names for our layer; nothing when there is no manifest of
// ours to read.
std::optional<std::string> biblioteca_anunciada() {
    auto ruta = ruta_manifiesto();
    if (!ruta) return std::nullopt;
    auto leido = nucleo::leer_bytes(*ruta);
    if (leido.estado != nucleo::Carga::leido) return std::nullopt;
    auto j = nucleo::json::analizar(leido.datos);
    if (!j || !j->is_object() || !j->contains("layer") || !(*j)["layer"].is_object()) return std::nullopt;
    const Json& capa = (*j)["layer"];
    if (!capa.contains("name") || capa["name"] != kNombreCapa || !capa.contains("library_path") ||
        !capa["library_path"].is_string())
        return std::nullopt;
    return capa["library_path"].get<std::string>();
}

}  // namespace

bool permiso_caducado(const Capa& capa) {
    auto anunciada = biblioteca_anunciada();
    return anunciada && *anunciada != capa.biblioteca.string();
}

void actualizar_manifiesto(const Capa& capa) {
    auto anunciada = biblioteca_anunciada();
    if (!anunciada || tiene_permiso(capa)) return;
    // A manifest for this very library is rewritten as this build writes it. One that names
    // another copy's library (another build or install sharing this home) is taken over by the
    // copy that runs, when the user gave the grant here: it was for our layer, wherever it lives,
    // and the copy that runs is the one that listens for its frames.
    if (*anunciada != capa.biblioteca.string() && !leer_ajustes().permiso_pedido) return;
    if (auto ruta = ruta_manifiesto())
        if (auto r = nucleo::escribir_atomico(*ruta, manifiesto_capa(capa)); !r)
            nucleo::diag("fps", "el manifiesto de la capa no se pudo poner al día: {}", r.mensaje());
}

nucleo::Resultado<void> pedir_permiso(const Capa& capa) {
    auto ruta = ruta_manifiesto();
    if (!ruta) return nucleo::fallo_traducible("No se ha podido saber tu carpeta de usuario", {});
    std::error_code ec;
    fs::create_directories(ruta->parent_path(), ec);
    // The folder is named so the user can see which one refused the write.
    const auto no_se_pudo = [&] {
        return nucleo::fallo_traducible("No se ha podido escribir en tu carpeta de Vulkan ({carpeta}).",
                                        {{"carpeta", ruta->parent_path().string()}});
    };
    if (ec) return no_se_pudo();
    if (auto r = nucleo::escribir_atomico(*ruta, manifiesto_capa(capa)); !r) return no_se_pudo();
    auto a = cambiar_ajustes([](Ajustes& a) { a.permiso_pedido = true; });
    if (!a) return a.error();
    return nucleo::hecho();
}

}  // namespace fps
