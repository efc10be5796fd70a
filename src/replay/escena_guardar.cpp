/*
 * Carries a changed scene set from the settings file to the running stream. The change is made and
 * normalised inside one update of the file; if that succeeds, unused pictures are deleted, the new
 * ones are decoded, the set is put in use and the keys' thread is told. The drawing code picks up
 * the result from Grabador, where the picture registry and the set in use each have their own lock
 * and a counter shows that the set changed. A layer key takes a shorter path.
 */
#include "replay/escena_guardar.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include <fmt/core.h>

#include "biblioteca/imagenes.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "replay/capacidades.hpp"
#include "replay/escena.hpp"
#include "replay/estado.hpp"
#include "replay/teclas.hpp"

namespace replay::escena {

namespace {

std::string minusculas_ruta(std::string_view t) { return nucleo::texto::minusculas(t); }

bool solo_digitos_ascii(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "{digits}-{digits}.png", ".jpg" or ".jpeg", the extension in any case: the names copiar_imagen
// gives. A WebP an import copied is never one of them, so it is never removed.
bool nombre_de_copia(const std::string& nombre) {
    // The first hyphen splits the name, so "1700000000000-0.png" passes while "1-2-3.png" fails on
    // "2-3". Loosening this test widens what limpiar_imagenes may delete.
    const auto punto = nombre.rfind('.');
    if (punto == std::string::npos) return false;
    const std::string ext = minusculas_ruta(nombre.substr(punto + 1));
    if (ext != "png" && ext != "jpg" && ext != "jpeg") return false;
    const std::string_view base = std::string_view(nombre).substr(0, punto);
    const auto guion = base.find('-');
    if (guion == std::string_view::npos) return false;
    return solo_digitos_ascii(base.substr(0, guion)) && solo_digitos_ascii(base.substr(guion + 1));
}

// Held at 0 for a clock set before 1970: a minus sign would put a hyphen at the start of the file
// name, and nombre_de_copia would no longer recognise the copy.
std::int64_t ms_desde_1970() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
    return std::max<std::int64_t>(0, ms);
}

std::optional<std::string> leer_imagen_entera(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return std::nullopt;
    return b;
}

}  // namespace

std::optional<fs::path> carpeta_escenas() { return nucleo::ruta_datos(kCarpetaEscenas); }

Resultado<std::string> copiar_imagen(const fs::path& origen, std::uint32_t n) {
    auto carpeta = carpeta_escenas();
    if (!carpeta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    std::error_code ec;
    fs::create_directories(*carpeta, ec);
    if (ec) return nucleo::fallo(ec.message());
    std::string ext = minusculas_ruta(origen.extension().string());
    // extension() includes the dot, dropped here because the format adds its own. A source without
    // an extension is named as a png; its content isn't converted.
    ext = ext.empty() ? "png" : ext.substr(1);
    const fs::path destino = *carpeta / fmt::format("{}-{}.{}", ms_desde_1970(), n, ext);
    fs::copy_file(origen, destino, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(destino, ec);
        return nucleo::fallo(ec.message());
    }
    return destino.string();
}

ImagenComprobada comprobar_imagen(const fs::path& ruta) {
    std::error_code ec;
    // The size is asked before reading, so a huge file is turned away without being loaded into
    // memory.
    const auto tam = fs::file_size(ruta, ec);
    if (ec || tam > kBytesImagen) return {FalloImagen::grande};
    const auto bytes = leer_imagen_entera(ruta);
    // Decoded as the stream's scenes will: a picture accepted here is one they can draw.
    if (!bytes || !imagen_de_bytes(*bytes)) return {FalloImagen::no_imagen};
    const auto declarado = imagenes::tamano_declarado(*bytes);
    return {std::nullopt, declarado->ancho, declarado->alto};
}

// Elements switched off count as well. Otherwise limpiar_imagenes could delete a hidden picture's
// file, and showing the element again would find nothing.
std::vector<std::string> imagenes_en_uso(const ajustes::Escenas& e) {
    std::vector<std::string> r;
    for (const auto* lista : {&e.propias, &e.copias}) {
        for (const auto& s : *lista) {
            if (!s.fondo_imagen.empty()) r.push_back(s.fondo_imagen);
            for (const auto& el : s.elementos)
                if (el.tipo == "imagen" && !el.imagen.empty()) r.push_back(el.imagen);
        }
    }
    return r;
}

void limpiar_imagenes(const fs::path& carpeta, const ajustes::Escenas& e) {
    // Both sides are compared in lower case; ignoring case can spare an extra file but not condemn
    // one.
    std::set<std::string> en_uso;
    for (auto& i : imagenes_en_uso(e)) en_uso.insert(minusculas_ruta(i));
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return;
    const auto ahora = nucleo::reloj::ahora();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::path ruta = it->path();
        if (!nombre_de_copia(ruta.filename().string())) continue;
        if (en_uso.contains(minusculas_ruta(ruta.string()))) continue;
        std::error_code ec2;
        // A link is never followed, nor removed: only files this program wrote are.
        if (!fs::is_regular_file(it->symlink_status(ec2)) || ec2) continue;
        const auto escrito = fs::last_write_time(ruta, ec2);
        if (ec2) continue;
        const auto cuando = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            fs::file_time_type::clock::to_sys(escrito));
        // A file exactly kSegundosSinUso old still stays, and so does one dated in the future,
        // whose age is negative.
        if (ahora - cuando <= std::chrono::seconds(kSegundosSinUso)) continue;
        fs::remove(ruta, ec2);
    }
}

Resultado<DirectoPreparado> guardar_escenas(Grabador& g, const ajustes::Escenas& e) {
    return cambiar_escenas(g, [&](ajustes::Escenas& s) { s = e; });
}

Resultado<DirectoPreparado> cambiar_escenas(Grabador& g, const std::function<void(ajustes::Escenas&)>& cambiar) {
    auto escrito = ajustes::cambiar_directo([&](ajustes::Guardado& s) -> Resultado<void> {
        // Normalised before, so that cambiar sees a converted and valid set, and again after,
        // because cambiar may leave values outside the limits or references to scenes it removed.
        s.escenas = normalizar_escenas(s.escenas);
        cambiar(s.escenas);
        s.escenas = normalizar_escenas(s.escenas);
        return {};
    });
    if (!escrito) return escrito.error();
    const ajustes::Escenas& normal = escrito->escenas;
    if (auto carpeta = carpeta_escenas()) limpiar_imagenes(*carpeta, normal);
    chat::aplicar_escenas(g, normal);
    avisar_teclas(g);
    return preparar(*escrito);
}

// Scenes must be given the returned path and not the original one, since registrar_imagenes
// accepts pictures from the scene folder alone. A cancelled dialog is a success with an empty
// value.
Resultado<std::optional<std::string>> elegir_imagen(DialogoCarpeta& dialogo) {
    auto elegida = dialogo.elegir_abrir(idioma::traducir("Elige una imagen"), "PNG, JPG", {"png", "jpg", "jpeg"});
    if (!elegida) return elegida.error();
    if (!*elegida) return std::optional<std::string>();
    const fs::path ruta(**elegida);
    const auto c = comprobar_imagen(ruta);
    if (c.fallo == FalloImagen::grande)
        return nucleo::fallo_traducible("La imagen es demasiado grande (más de 30 MB).", {});
    if (c.fallo == FalloImagen::no_imagen)
        return nucleo::fallo_traducible("No se puede abrir esa imagen: tiene que ser PNG o JPG.", {});
    auto copia = copiar_imagen(ruta, 0);
    if (!copia) return copia.error();
    return std::optional<std::string>(std::move(*copia));
}

// The path has to be the same text the set holds. The shared pointer keeps the pixels alive for a
// caller after the registry drops the picture.
std::shared_ptr<const ImagenEscena> fuente_registrada(Grabador& g, std::string_view ruta) {
    auto r = g.imagenes_escena.bloquear();
    if (r.envenenado()) return nullptr;
    const auto it = r->find(std::string(ruta));
    return it == r->end() ? nullptr : it->second;
}

}  // namespace replay::escena

namespace replay::chat {

namespace {

namespace fs = std::filesystem;

directo::Escena escena_en_uso(const ajustes::EscenaPropia& s) {
    directo::Escena r;
    // The id goes into nombre, which video::buscar_escena compares; the name shown to the user
    // stays in definicion.nombre.
    r.nombre = s.id;
    r.vertical = s.vertical;
    for (const auto& el : s.elementos) r.capas.push_back({el.tipo, el.on});
    r.definicion = s;
    return r;
}

// The pictures the set uses into the registry: decoded outside its lock, each path once, only
// from inside the scene pictures folder (its canonical parent, so "../" and links lead nowhere);
// those the set no longer uses leave it. Without a data folder the registry is left as it is.
void registrar_imagenes(Grabador& g, const ajustes::Escenas& e) {
    const auto carpeta = escena::carpeta_escenas();
    if (!carpeta) return;
    const auto lista = escena::imagenes_en_uso(e);
    // Paths already registered are noted under a short lock and not decoded again. A picture that
    // failed to load isn't among them, so it is tried again when a set is next applied.
    std::set<std::string> ya;
    {
        auto r = g.imagenes_escena.bloquear();
        if (r.envenenado()) return;
        for (const auto& [ruta, imagen] : *r) ya.insert(ruta);
    }
    std::error_code ec;
    // If the folder can't be resolved, ec stays set and the loop skips each path, but unused
    // pictures still leave the registry.
    const auto raiz = fs::canonical(*carpeta, ec);
    escena::ImagenesEscena nuevas;
    for (const auto& ruta : lista) {
        if (ec || ya.contains(ruta) || nuevas.contains(ruta)) continue;
        std::error_code ec2;
        const auto canonica = fs::canonical(ruta, ec2);
        if (ec2 || canonica.parent_path() != raiz) continue;
        // The key is the path as the set writes it, not the canonical one, because
        // fuente_registrada looks it up in that form.
        if (auto im = escena::cargar_imagen(canonica)) nuevas.emplace(ruta, std::make_shared<const escena::ImagenEscena>(std::move(*im)));
    }
    const std::set<std::string> usadas(lista.begin(), lista.end());
    auto r = g.imagenes_escena.bloquear();
    if (r.envenenado()) return;
    std::erase_if(*r, [&](const auto& par) { return !usadas.contains(par.first); });
    // A path another caller registered meanwhile keeps its picture.
    for (auto& [ruta, imagen] : nuevas) r->emplace(ruta, std::move(imagen));
}

}  // namespace

void aplicar_escenas(Grabador& g, const ajustes::Escenas& e) {
    // Pictures go in before the set: when the counter moves, Escenario forgets its pictures and
    // asks the registry again, which by then has the new ones.
    registrar_imagenes(g, e);
    directo::Escenas nuevo;
    for (const auto& s : e.propias) nuevo.propias.push_back(escena_en_uso(s));
    for (const auto& s : e.copias) nuevo.copias.push_back(escena_en_uso(s));
    nuevo.pausa = e.pausa;
    nuevo.orden = escena::orden_escenas(e);
    nuevo.silencio = e.silencio;
    nuevo.privacidad = e.privacidad;
    nuevo.alertas_seguidores = e.alertas.seguidores;
    nuevo.alertas_suscripciones = e.alertas.suscripciones;
    nuevo.alertas_segundos = e.alertas.segundos;
    nuevo.chat_twitch = e.chat.twitch;
    nuevo.chat_kick = e.chat.kick;
    nuevo.chat_en_pantalla = e.chat.en_pantalla;
    nuevo.chat = e.chat;
    // Having no set in use yet counts as different. The counter is raised with the lock still
    // held, so two callers can't interleave their sets and counts.
    if (auto guardia = g.escenas_directo.bloquear(); !guardia.envenenado() && !(*guardia && **guardia == nuevo)) {
        *guardia = std::move(nuevo);
        g.cambios_escenas.fetch_add(1);
    }
    // Even an unchanged set checks the chat window and the connections again: one may have ended
    // or failed to start since the set was last applied.
    sincronizar_conexiones(g);
}

}  // namespace replay::chat

namespace replay {

namespace {

// The change was not made: the file stays as it is.
constexpr const char* kSinCambioCapa = "sin cambio";

}  // namespace

void alternar_elemento(Grabador& g, const std::string& escena, std::size_t indice) {
    if (!g.directo_activo.load() && !g.captura_pedida.load()) return;
    auto escrito = ajustes::cambiar_directo([&](ajustes::Guardado& s) -> Resultado<void> {
        // The index counts elements of the normalised list, since normalising can drop elements
        // and shift the ones after them.
        s.escenas = escena::normalizar_escenas(s.escenas);
        auto it = std::find_if(s.escenas.propias.begin(), s.escenas.propias.end(),
                               [&](const ajustes::EscenaPropia& p) { return p.id == escena; });
        // Returning an error calls the write off. Its text is recognised below, so this case ends
        // quietly while a real failure is logged.
        if (it == s.escenas.propias.end() || indice >= it->elementos.size()) return nucleo::fallo(kSinCambioCapa);
        it->elementos[indice].on = !it->elementos[indice].on;
        s.escenas = escena::normalizar_escenas(s.escenas);
        return {};
    });
    if (!escrito) {
        if (escrito.mensaje() != kSinCambioCapa) nucleo::diag("replayvyr", "tecla de capa: {}", escrito.mensaje());
        return;
    }
    // The folder and the keys are left alone: flipping an element changes neither the pictures
    // imagenes_en_uso lists nor a key.
    chat::aplicar_escenas(g, escrito->escenas);
    // Not the same counter as cambios_escenas, which aplicar_escenas raises for a changed set.
    g.cambios_escena.fetch_add(1);
    avisar_interfaz();
}

}  // namespace replay
