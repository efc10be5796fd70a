// Cyberpunk 2077's UserSettings.json: groups of named options flattened by their full path.
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "graficos/graficos.hpp"
#include "graficos/json_vistas.hpp"
#include "graficos/reglas.hpp"
#include "nucleo/texto.hpp"

namespace graficos {

namespace {

std::optional<float> nivel_avanzado(std::string_view v) {
    if (v == "Off" || v == "Low") return 0.0f;
    if (v == "Medium") return 1.0f;
    if (v == "High") return 2.0f;
    if (v == "Ultra" || v == "Insane" || v == "Psycho") return 3.0f;
    return std::nullopt;
}

}  // namespace

std::string nombre_tecnica(std::string_view valor) {
    if (valor == "FSR2") return "FSR 2.1";
    if (valor == "FSR3") return "FSR 3.1";
    std::string t(valor);
    t = nucleo::texto::reemplazar_todo(t, "FSR", "FSR ");
    t = nucleo::texto::reemplazar_todo(t, "XESS", "XeSS");
    return std::string(nucleo::texto::recortar(t));
}

std::optional<AjustesGraficos> leer_cyberpunk(std::string_view texto, std::string_view ruta) {
    const auto doc = DocumentoJson::analizar(texto);
    if (!doc) return std::nullopt;
    return leer_cyberpunk(*doc, texto, ruta);
}

std::optional<AjustesGraficos> leer_cyberpunk(const DocumentoJson& documento, std::string_view texto, std::string_view ruta) {
    const ValorJson raiz = documento.raiz();
    if (!raiz.es_objeto()) return std::nullopt;
    AjustesGraficos a;
    a.motor = "REDengine";
    a.origen = std::string(ruta);

    // Every option in file order, its value left in the document. The record asks for a dozen of
    // them, each by its full path "<group>/<name>", where a later option of the same path wins:
    // looked for from the end, without making the path of every option.
    struct Opcion {
        std::string_view grupo, nombre;
        ValorJson valor;
        std::string texto() const { return valor.es_texto() ? std::string(valor.texto()) : escribir_json(valor); }
    };
    std::vector<Opcion> opciones;
    std::vector<float> niveles;
    if (const auto d = raiz.buscar("data"); d.es_lista())
        for (const auto g : d) {
            if (!g.es_objeto()) continue;
            std::string_view grupo;
            if (const auto n = g.buscar("group_name"); n.es_texto()) grupo = n.texto();
            const auto ops = g.buscar("options");
            if (!ops.es_lista()) continue;
            for (const auto o : ops) {
                if (!o.es_objeto()) continue;
                // Both fields in one walk over the option's members (keys are never repeated): a
                // search for each walked them twice, for every option of the file.
                ValorJson n, v;
                for (const auto h : o) {
                    if (nucleo::texto::iguales(h.clave(), "name")) n = h;
                    else if (nucleo::texto::iguales(h.clave(), "value")) v = h;
                }
                if (!n.es_texto() || n.texto().empty() || !v) continue;
                const std::string_view nombre = n.texto();
                // Only a string can name a level.
                if (grupo == "/graphics/advanced" && v.es_texto())
                    if (auto l = nivel_avanzado(v.texto())) {
                        a.detalles[std::string(nombre)] = std::string(v.texto());
                        niveles.push_back(*l);
                    }
                opciones.push_back({grupo, nombre, v});
            }
        }
    auto opcion = [&](std::string_view k) -> const Opcion* {
        for (auto it = opciones.rbegin(); it != opciones.rend(); ++it)
            if (k.size() == it->grupo.size() + 1 + it->nombre.size() && k.starts_with(it->grupo) && k[it->grupo.size()] == '/' &&
                k.ends_with(it->nombre))
                return &*it;
        return nullptr;
    };
    auto activa = [](const Opcion* o) { return o && (o->valor.booleano() || o->valor.es_texto("True")); };

    const Opcion* preset = opcion("/graphics/presets/QuickPresets");
    const std::string p = preset ? preset->texto() : "";
    if (preset && p == "Low") a.calidad = "bajo", a.calidad_media = 0.0f;
    else if (preset && p == "Medium") a.calidad = "medio", a.calidad_media = 1.0f;
    else if (preset && p == "High") a.calidad = "alto", a.calidad_media = 2.0f;
    else if (preset && (p.find("Ultra") != std::string::npos || p.find("RayTracing") != std::string::npos ||
                        p.find("Overdrive") != std::string::npos))
        a.calidad = "ultra", a.calidad_media = 3.0f;
    else if (!niveles.empty()) {
        float suma = 0;
        for (float n : niveles) suma += n;
        auto [calidad, media] = etiqueta_de_calidad(suma / static_cast<float>(niveles.size()));
        a.calidad = std::move(calidad);
        a.calidad_media = media;
    }

    if (const auto* r = opcion("/video/display/Resolution")) a.resolucion = r->texto();
    if (const auto* w = opcion("/video/display/WindowMode"))
        a.pantalla = w->valor.es_texto("Windowed") ? "ventana" : w->valor.es_texto("Fullscreen") ? "completa" : "sin bordes";
    if (const auto* v = opcion("/video/display/VSync")) a.vsync = v->texto().find("Off") == std::string::npos;
    if (activa(opcion("/video/display/MaximumFPS_OnOff")))
        if (const auto* f = opcion("/video/display/MaximumFPS_Value"))
            if (auto n = nucleo::texto::leer_u32(f->texto())) a.limite_fps = *n;

    const auto* escalado = opcion("/graphics/presets/ResolutionScaling");
    if (const auto v = escalado ? escalado->texto() : std::string(); escalado && v != "Off") {
        const std::string d = nombre_tecnica(v);
        const auto* m = opcion("/graphics/presets/" + v);
        const std::string modo = m ? m->texto() : "";
        EtiquetaEscalado e;
        if (!valor_limpio(modo).empty()) e = etiqueta_de_escalado(v, modo);
        if (e.tipo == Escalado::nada) {
            a.escalado = d;
        } else {
            const std::string l = nucleo::texto::minusculas(v);
            const char* marca = l.find("dlss") != std::string::npos   ? "DLSS"
                                : l.find("xess") != std::string::npos ? "XeSS"
                                                                      : "FSR";
            e.texto = nucleo::texto::reemplazar_todo(e.texto, marca, d);
            a.escalado = e.texto;
        }
    }

    if (const auto* g = opcion("/graphics/presets/FrameGeneration")) {
        a.generacion_leida = true;
        const auto t = g->texto();
        if (!t.empty() && t != "Off") a.generacion_frames = nombre_tecnica(t);
    }
    if (const auto* rt = opcion("/graphics/raytracing/RayTracing")) a.trazado_rayos = activa(rt);

    struct Tecnica {
        const char* opcion;
        const char* tecnica;
    };
    // Every name holds "FrameGen": a file without it, nearly every file, is passed over in one
    // search instead of four. Searched by its first letter, which the C library finds many bytes
    // at a time: a capital F is rare in these files, where its search for the whole name weighed
    // every pair of bytes.
    const auto contiene = [&](std::string_view parte) { return texto.find(parte) != std::string_view::npos; };
    if (contiene("FrameGen"))
        for (const Tecnica t : {Tecnica{"FSR3_FrameGeneration", "FSR"}, Tecnica{"FSR4_FrameGeneration", "FSR"},
                                Tecnica{"XESS_FrameGeneration", "XeSS"}, Tecnica{"DLSSFrameGen", "DLSS"}}) {
            const std::string buscada = "\"" + std::string(t.opcion) + "\"";
            if (contiene(buscada) && std::find(a.generaciones.begin(), a.generaciones.end(), t.tecnica) == a.generaciones.end())
                a.generaciones.push_back(t.tecnica);
        }

    if (!a.calidad && !a.resolucion) return std::nullopt;
    return a;
}

}  // namespace graficos
