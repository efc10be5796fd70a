/*
 * Gathers what the editor's timeline needs from one clip: sample times become seconds counted from
 * a common base, while markers and the share link are looked up by the clip's path. The sound
 * description for the player's cache is built from the clip already opened. Failing to open the
 * clip is the only failure passed to the caller; a missing marker file just gives an empty list.
 * The rest turns the result into JSON and removes a leftover folder.
 */
#include "replay/editor/abrir.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>

#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/archivos.hpp"
#include "replay/clips_carpeta.hpp"
#include "replay/leer_clip.hpp"
#include "replay/sonido_clip.hpp"

namespace replay::editor {

namespace fs = std::filesystem;

namespace {

// Far more markers than anyone sets by hand; a bigger file is not ours.
constexpr std::size_t kTopeMarcas = 4 * 1024 * 1024;

const char* nombre_codec(mkv::CodecVideo c) {
    switch (c) {
        case mkv::CodecVideo::Hevc: return "HEVC";
        case mkv::CodecVideo::Av1: return "AV1";
        case mkv::CodecVideo::H264: break;
    }
    return "H.264";
}

// The subtraction runs in 128 bits, so times far apart can't overflow; 25,000,000 with a base of
// 5,000,000 gives 2.0.
double segundos(std::int64_t t, std::int64_t base) {
    return static_cast<double>(static_cast<__int128>(t) - base) / 10'000'000.0;
}

}  // namespace

void to_json(Json& j, const ClipEnEditor& c) {
    j = Json::object();
    j["ruta"] = c.ruta;
    j["duracion"] = c.duracion;
    j["claves"] = c.claves;
    Json pistas = Json::array();
    for (const auto& n : c.pistas) pistas.push_back(Json{{"nombre", n}});
    j["pistas"] = std::move(pistas);
    j["ancho"] = c.ancho;
    j["alto"] = c.alto;
    j["codec"] = c.codec;
    j["marcas"] = c.marcas;
    j["enlace"] = c.enlace ? Json(*c.enlace) : Json(nullptr);
}

std::vector<double> marcas_de_editor(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j || !j->is_array()) return {};
    std::vector<double> r;
    for (const auto& v : *j) {
        // One entry that is no number rejects the whole list, while a negative time only loses
        // itself: [3, -1, 1.5] gives 1.5 and 3.
        if (!v.is_number()) return {};
        const double t = v.get<double>();
        if (std::isfinite(t) && t >= 0) r.push_back(t);
    }
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<double> leer_marcas(const fs::path& clip) {
    fs::path p = clip;
    p.replace_extension("marcas");
    auto t = nucleo::leer_archivo(p, kTopeMarcas);
    if (!t) return {};
    return marcas_de_editor(*t);
}

void quitar_carpeta_editor(const fs::path& temporal) {
    if (temporal.empty()) return;
    const fs::path propia = temporal / "VornelleReplayvyr";
    const fs::path editor = propia / "editor";
    // The parent is checked too: were it a link, the editor folder would lie somewhere else and be
    // deleted there.
    if (!plataforma::archivos::carpeta_propia(propia) || !plataforma::archivos::carpeta_propia(editor)) return;
    // remove_all removes links inside as links, never what they point at.
    std::error_code ec;
    fs::remove_all(editor, ec);
}

nucleo::Resultado<ClipEnEditor> abrir_en_editor(const fs::path& ruta, UltimoClip& cache) {
    auto c = abrir_clip(ruta);
    if (!c) return c.error();
    const std::int64_t base = tiempo_base(c->muestras);
    // Samples of every track count, so sound that outlasts the picture lengthens the clip;
    // starting at the base keeps the duration at zero or more.
    std::int64_t fin = base;
    for (const auto& m : c->muestras) fin = std::max(fin, m.tiempo + m.duracion);

    // Without a cache key the clip still opens; only the cache stays unfilled.
    if (auto clave = clave_de_clip(ruta)) cache.guardar(*clave, std::make_shared<const PistasSonido>(sonido_de(*c)));

    ClipEnEditor r;
    r.ruta = ruta.string();
    r.duracion = segundos(fin, base);
    for (const auto& m : c->muestras)
        if (m.pista == 0 && m.clave) r.claves.push_back(segundos(m.tiempo, base));
    std::sort(r.claves.begin(), r.claves.end());
    r.pistas = c->nombres_audio;
    r.ancho = c->ancho;
    r.alto = c->alto;
    r.codec = nombre_codec(c->codec);
    r.marcas = leer_marcas(ruta);
    r.enlace = replay::leer_enlace(ruta);
    return r;
}

}  // namespace replay::editor
