/*
 * Takes a video from the open-file dialog to the TV server. A Matroska file is read into samples
 * and written again as an MP4 in a private copy, while any other file is only checked and then
 * served from where it lies. The command runs the dialog, the settings read and the server start
 * one after the other in a single blocking task. A copy that ends up unused is deleted by the step
 * that failed: the rewriting, or the server start.
 */
#include "tvvyr/video/video.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/despachador.hpp"
#include "puente/shell.hpp"
#include "replay/editor/exportar.hpp"
#include "replay/leer_clip.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/web/codigo.hpp"
#include "tvvyr/web/copia.hpp"

namespace tvvyr {

using nucleo::Resultado;

namespace {

// Goes by the extension alone, with ASCII capitals folded, so "Clip.MKV" counts; the content is
// not looked at.
bool es_mkv(const std::filesystem::path& ruta) {
    std::string ext = ruta.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return ext == ".mkv";
}

// Puts the reason in brackets after one translated sentence, so each failure here reads the same
// way to the user.
nucleo::Fallo no_se_pudo(const std::string& motivo) {
    return nucleo::fallo(fmt::format("{} ({})", idioma::traducir("No se ha podido preparar ese vídeo para la TV"), motivo));
}

// The Matroska recording's samples, unchanged, in a fragmented MP4 of our own.
Resultado<std::filesystem::path> reescribir(const std::filesystem::path& ruta) {
    auto clip = replay::mkv::leer(ruta);
    if (!clip) return no_se_pudo(clip.error().mensaje);
    // Refused before the copy is created, so this exit has nothing to delete.
    if (clip->muestras.empty()) return no_se_pudo(idioma::traducir("no tiene imagen"));
    auto copia = web::nueva_copia();
    if (!copia) return no_se_pudo(copia.error().mensaje);
    replay::mkv::PistaVideo video;
    video.privado = clip->privado;
    video.ancho = clip->ancho;
    video.alto = clip->alto;
    video.codec = clip->codec;
    if (auto r = replay::fmp4::guardar_mp4(copia->archivo, video, clip->nombres_audio, clip->muestras); !r) {
        // The folder and its file exist by now, perhaps partly written, and the caller gets only
        // an error with no path to delete them by.
        web::borrar_copia(copia->archivo);
        return no_se_pudo(r.error().mensaje);
    }
    return copia->archivo;
}

}  // namespace

Resultado<std::optional<std::string>> elegir_video(puente::Shell& shell) {
    puente::DialogoArchivo d;
    d.titulo = idioma::traducir("Elige el vídeo que quieres ver en la TV");
    d.filtro = idioma::traducir("Vídeo");
    d.extensiones = {"mp4", "m4v", "webm", "mov", "mkv"};
    return shell.elegir_archivo(d);
}

Resultado<web::EstadoWeb> preparar_video(web::Estado& e, const std::filesystem::path& ruta, web::Opciones o) {
    // Whatever the file, the running server goes first: its copy may be the one rewritten next.
    web::parar(e);
    std::filesystem::path servir = ruta;
    if (es_mkv(ruta)) {
        auto r = reescribir(ruta);
        if (!r) return r.error();
        servir = *r;
    } else {
        // Served as it stands: it only has to be a file this user can read.
        const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
        // Checks the descriptor just opened, not the path again, so the answer is about that same
        // file. A folder can also be opened for reading, hence the regular-file test; an empty
        // file is refused too.
        struct stat st{};
        const bool bien = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
        if (fd >= 0) ::close(fd);
        if (!bien) return no_se_pudo(idioma::traducir("no se puede leer"));
    }
    o.archivo = servir;
    // A rewritten recording is served from a copy: the page names the file the user chose.
    auto r = web::empezar(e, o, ruta.filename().string());
    // For a file served as it stands `es_copia` is false, so a failed start never deletes the
    // user's own video.
    if (!r && web::es_copia(servir)) web::borrar_copia(servir);
    return r;
}

void conectar_video(puente::Despachador& d, std::shared_ptr<web::Estado> e, std::shared_ptr<puente::Shell> shell) {
    d.asincrono("tvvyr_archivo_elegir", [e, shell](puente::Llamada&) -> Resultado<Json> {
        return nucleo::esperar_en_bloqueante<Json>(
            "tvvyr_archivo_elegir",
            [e, shell]() -> Resultado<Json> {
                auto elegido = elegir_video(*shell);
                if (!elegido) return elegido.error();
                // Cancelling is not a failure: the answer is the current state, and a server
                // already running is left alone.
                if (!*elegido) return web::escribir_estado(web::estado(*e));
                web::Opciones o;
                {
                    // Held while the options are built too, because that step may save a new code.
                    // It is released before the rewriting, which can take long and would keep
                    // other users of the settings waiting.
                    std::lock_guard g(cerrojo_ajustes());
                    auto a = leer_ajustes();
                    o = web::opciones_desde_ajustes(a);
                }
                auto r = preparar_video(*e, **elegido, std::move(o));
                if (!r) return r.error();
                return web::escribir_estado(web::nombrar_espectadores(std::move(*r)));
            },
            idioma::traducir("No se pudo terminar «{comando}»: la aplicación se está cerrando.", {{"comando", "tvvyr_archivo_elegir"}}));
    });
}

}  // namespace tvvyr
