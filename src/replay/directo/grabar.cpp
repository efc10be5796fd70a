/*
 * Records the live stream's packets into Matroska files on a thread of its own. empezar_grabacion
 * puts a new channel in the shared slot and starts hilo_grabacion, which drains that channel into
 * an Escritor and has it write each batch. The Escritor moves packet times onto one timeline that
 * continues across files. The recording's number ties slot, progress and thread together, so a
 * thread that ends late leaves a newer recording's state alone.
 */
#include "replay/directo/grabar.hpp"

#include <atomic>
#include <cmath>
#include <fmt/core.h>
#include <system_error>
#include <variant>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "replay/ajustes.hpp"
#include "replay/almacen.hpp"
#include "replay/carpeta.hpp"
#include "replay/clip.hpp"
#include "replay/estado.hpp"
#include "replay/mkv.hpp"
#include "replay/registro.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"

namespace replay::directo {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::int64_t kDuracionAudio = 213'333;  // 1024 samples at 48 kHz, in 100 ns
constexpr std::uint64_t kDiscoLleno = 2'000'000'000;
constexpr std::uint64_t kPocoDisco = 10'000'000'000;

// Incremented before use, so the first recording is number 1.
std::atomic<std::uint64_t> siguiente_grabacion{0};

void avisar_grabacion(const std::string& texto) {
    // A notice that cannot be shown changes nothing for the recording.
    (void)plataforma::notificaciones()->mostrar("Replayvyr", texto);
}

// A sample waiting to be written, with times in 100 ns on the recording's timeline. Track 0 is
// video and 1 is audio; the bytes are shared with the packet, not copied.
struct Pendiente {
    std::int64_t tiempo = 0;
    std::int64_t duracion = 0;
    bool clave = false;
    std::uint8_t pista = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> datos;
};

mkv::CodecVideo codec_de(const std::string& etiqueta) {
    if (etiqueta == "hvc1") return mkv::CodecVideo::Hevc;
    if (etiqueta == "av01") return mkv::CodecVideo::Av1;
    return mkv::CodecVideo::H264;
}

// Collects packets in memory with tomar and writes them with escribir, opening a file only when
// there is something to put in it. Times keep rising from one file to the next. The first error is
// final: it is kept, and each later write returns it.
class Escritor {
public:
    Escritor(const fs::path& carpeta, std::string base) : carpeta_(carpeta), base_(std::move(base)) {}

    // The next frame written is a key frame.
    void desde_clave() { esperando_clave_ = true; }

    // A packet of the channel; false only for nothing (all is kept in memory until written).
    void tomar(const MensajeDirecto& m) {
        if (const auto* c = std::get_if<Cabecera>(&m)) {
            // A repeated identical header, as after an encoder restart with the same settings,
            // goes on in the same file.
            if (config_ && *config_ == *c) return;
            // Must come before config_ changes: pending frames may still have to open their file,
            // and that file has to describe the old format.
            cerrar_archivo();
            config_ = *c;
            primera_ = true;
            esperando_clave_ = true;
            return;
        }
        if (const auto* v = std::get_if<Video>(&m)) {
            if (!config_ || !v->datos) return;
            // Frames that depend on an earlier one cannot be decoded without it, so video is
            // dropped up to a key frame.
            if (esperando_clave_ && !v->clave) return;
            esperando_clave_ = false;
            if (primera_) {
                // The new format's frames go on where what is written ends.
                const std::int64_t fin_audio = ultimo_audio_ ? *ultimo_audio_ + kDuracionAudio : 0;
                const std::int64_t fin = std::max(fin_audio, fin_video_);
                // For example, with the last audio ending at 20'213'333, the last video at
                // 20'166'666 and a new first frame at 5'000'000, the offset is 15'213'333 and the
                // frame lands at 20'213'333. With nothing taken before, the stream's own times are
                // kept.
                desfase_ = fin == 0 ? 0 : fin - v->tiempo;
                primera_ = false;
            }
            const std::int64_t t = v->tiempo + desfase_;
            // At 60 fps a frame lasts 166'666 units; the floor of 1 avoids a division by zero when
            // fps is 0.
            const std::int64_t d = 10'000'000 / std::max<std::uint32_t>(config_->fps, 1);
            fin_video_ = t + d;
            pendientes_.push_back({t, d, v->clave, 0, v->datos});
            return;
        }
        if (const auto* s = std::get_if<Sonido>(&m)) {
            // Until the format's first key frame there is no offset to place sound with, so sound
            // before it is dropped.
            if (!config_ || primera_ || !s->datos) return;
            const std::int64_t t = s->tiempo + desfase_;
            // Audio times must strictly rise; a packet that repeats or goes behind the last one is
            // dropped.
            if (ultimo_audio_ && t <= *ultimo_audio_) return;
            ultimo_audio_ = t;
            pendientes_.push_back({t, kDuracionAudio, false, 1, s->datos});
        }
    }

    nucleo::Resultado<void> escribir() {
        if (!error_.empty()) return nucleo::fallo(error_);
        if (pendientes_.empty() || !config_) return nucleo::hecho();
        if (!archivo_) {
            auto ruta = reservar_nombre(carpeta_, base_, true);
            if (!ruta) return guardar_error(ruta.mensaje());
            auto e = mkv::abrir(*ruta, mkv::PistaVideo{config_->privado, config_->ancho, config_->alto, codec_de(config_->etiqueta)},
                                {"Sonido del directo"});
            if (!e) {
                std::error_code ec;
                // A failed open must not leave a file behind under the reserved name.
                fs::remove(*ruta, ec);
                return guardar_error(e.mensaje());
            }
            archivo_.emplace(std::move(*e));
            ruta_ = *ruta;
            inicio_archivo_.reset();
        }
        // One memory chunk holds the whole batch; each sample shares it and finds its bytes by
        // position and length.
        auto trozo = almacen::trozo_memoria();
        std::vector<almacen::Muestra> lote;
        lote.reserve(pendientes_.size());
        for (const auto& p : pendientes_) {
            auto pos = trozo->anadir(*p.datos);
            if (!pos) return guardar_error(pos.mensaje());
            almacen::Muestra m;
            m.tiempo = p.tiempo;
            m.duracion = p.duracion;
            m.posicion = *pos;
            m.largo = p.datos->size();
            m.trozo = trozo;
            m.pista = p.pista;
            m.clave = p.clave ? 1 : 0;
            m.empaquetada = 1;
            lote.push_back(std::move(m));
            if (p.pista == 0) {
                // The file's length is counted from video frames alone, from the start of the
                // first to the latest end.
                if (!inicio_archivo_) inicio_archivo_ = p.tiempo;
                fin_archivo_ = std::max(fin_archivo_, p.tiempo + p.duracion);
            }
        }
        pendientes_.clear();
        if (auto r = mkv::escribir_muestra(*archivo_, lote); !r) return guardar_error(r.mensaje());
        return nucleo::hecho();
    }

    // Writes what is pending and finishes the open file, adding it to the totals.
    void cerrar_archivo() {
        if (auto r = escribir(); !r) return;
        if (!archivo_) return;
        auto r = mkv::terminar(std::move(*archivo_));
        archivo_.reset();
        total_segundos_ += segundos_archivo();
        // Measured after terminar, so the size includes what finishing the file writes.
        total_mb_ += tamano_mb(ruta_);
        inicio_archivo_.reset();
        fin_archivo_ = 0;
        ruta_.clear();
        // Stored only after the totals, so a file whose finishing failed still counts in them.
        if (!r) (void)guardar_error(r.mensaje());
    }

    ProgresoGrabacionDirecto progreso(std::uint64_t numero, bool medir) {
        // The size is read from disk only when asked; calls in between repeat the last figure.
        if (medir && archivo_) mb_archivo_ = tamano_mb(ruta_);
        if (!archivo_) mb_archivo_ = 0;
        return {numero, total_segundos_ + (archivo_ ? segundos_archivo() : 0), total_mb_ + mb_archivo_,
                archivo_ ? ruta_.string() : std::string{}};
    }
    double segundos() const { return total_segundos_; }
    const std::string& error() const { return error_; }

private:
    nucleo::Resultado<void> guardar_error(std::string texto) {
        if (error_.empty()) error_ = std::move(texto);
        return nucleo::fallo(error_);
    }
    double segundos_archivo() const {
        return inicio_archivo_ ? static_cast<double>(fin_archivo_ - *inicio_archivo_) / 10'000'000.0 : 0.0;
    }

    fs::path carpeta_;
    std::string base_;
    std::optional<Cabecera> config_;
    std::vector<Pendiente> pendientes_;
    // Added to each packet's time to place it on the recording's timeline; set again at the first
    // key frame of each format.
    std::int64_t desfase_ = 0;
    // Start of the last audio packet taken. It outlives the file, as the next format's offset
    // depends on it.
    std::optional<std::int64_t> ultimo_audio_;
    std::int64_t fin_video_ = 0;
    bool primera_ = false;
    bool esperando_clave_ = false;
    std::optional<mkv::EscritorMkv> archivo_;
    fs::path ruta_;
    std::optional<std::int64_t> inicio_archivo_;
    std::int64_t fin_archivo_ = 0;
    double mb_archivo_ = 0;
    // Closed files only; progreso adds the open one.
    double total_segundos_ = 0;
    double total_mb_ = 0;
    std::string error_;
};

}  // namespace

void poner_grabacion(Grabador& g, std::uint64_t numero, const std::optional<ProgresoGrabacionDirecto>& p) {
    auto l = g.grabacion_estado.bloquear();
    if (l.envenenado()) return;
    if (p) *l = p;
    else if (*l && (*l)->numero == numero) l->reset();
}

void soltar_grabacion(Grabador& g, std::uint64_t numero) {
    auto r = g.grabacion_directo.bloquear();
    // The slot may already hold a newer recording, whose channel must stay open.
    if (r.envenenado() || !r->canal || r->numero != numero) return;
    r->canal->cerrar();
    *r = {};
}

double tamano_mb(const fs::path& ruta) {
    std::error_code ec;
    const auto n = fs::file_size(ruta, ec);
    return ec ? 0.0 : static_cast<double>(n) / 1'000'000.0;
}

std::string texto_duracion(double segundos) {
    // Rounded before it is split, so 59.6 gives "1:00" instead of "0:60", and 3599.5 gives
    // "1:00:00".
    const auto s = static_cast<std::uint64_t>(std::llround(std::max(segundos, 0.0)));
    if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

void hilo_grabacion(Grabador& g, EntradaGrabacion e) {
    std::string error;
    bool disco_lleno = false;
    Escritor w(e.carpeta, e.base);
    std::error_code ec;
    fs::create_directories(e.carpeta, ec);
    // A folder that cannot be created skips the loop, but the cleanup and the notice below still
    // run.
    if (ec) error = ec.message();
    if (error.empty()) {
        poner_grabacion(g, e.numero, ProgresoGrabacionDirecto{e.numero, 0, 0, {}});
        avisar_interfaz();
        auto medida = nucleo::reloj::monotono();
        auto disco = nucleo::reloj::monotono();
        bool poco_avisado = false;
        bool sigue = true;
        // What the viewers saw is recorded: nothing before a destination is live, so a stream
        // that never went on the air leaves no file.
        bool en_directo = false;
        auto tomar = [&](const MensajeDirecto& m) {
            // Once live, en_directo stays true, so a later change of directo_desde does not
            // interrupt the recording.
            if (!en_directo && g.directo_desde->load() > 0) {
                en_directo = true;
                w.desde_clave();
            }
            // Headers pass even before that, so the format is known when the first frame is let
            // in.
            if (en_directo || std::holds_alternative<Cabecera>(m)) w.tomar(m);
        };
        while (sigue) {
            // Half a second at most between writes; what came meanwhile goes out as one batch.
            if (auto m = e.canal->recibir(milliseconds(500))) {
                tomar(*m);
                while (auto otro = e.canal->recibir(milliseconds(0))) tomar(*otro);
            }
            // Only ends the loop after this pass, so the last packets drained are still written
            // below.
            if (e.canal->agotado()) sigue = false;
            if (auto r = w.escribir(); !r) break;
            const auto ahora = nucleo::reloj::monotono();
            const bool medir = ahora - medida >= std::chrono::seconds(2);
            if (medir) medida = ahora;
            poner_grabacion(g, e.numero, w.progreso(e.numero, medir));
            if (ahora - disco >= std::chrono::seconds(5)) {
                disco = ahora;
                const auto libre = espacio_libre(e.carpeta);
                if (libre < kDiscoLleno) {
                    // Not treated as an error: the file is finished as usual and the saved notice
                    // adds the reason.
                    disco_lleno = true;
                    break;
                }
                if (libre < kPocoDisco && !poco_avisado) {
                    poco_avisado = true;
                    avisar_grabacion(idioma::traducir("Queda poco disco: la grabación se parará sola antes de que se llene."));
                }
            }
        }
    }
    soltar_grabacion(g, e.numero);
    // Needed besides soltar_grabacion, which leaves the channel alone when the slot has passed to
    // another recording or its lock is poisoned.
    e.canal->cerrar();
    w.cerrar_archivo();
    // Read after cerrar_archivo, whose last write or finishing can fail too.
    if (error.empty()) error = w.error();
    poner_grabacion(g, e.numero, std::nullopt);
    if (error.empty()) {
        // A recording that took no video, such as one of a stream that was never live, ends
        // without a notice.
        if (w.segundos() > 0) {
            auto texto = idioma::traducir("Directo guardado ({tiempo})", {{"tiempo", texto_duracion(w.segundos())}});
            if (disco_lleno) texto += ". " + idioma::traducir("Se ha parado porque se acababa el disco.");
            avisar_grabacion(texto);
        }
    } else {
        const auto linea = "grabar el directo: " + error;
        nucleo::diag("replayvyr", "{}", linea);
        registrar(linea);
        avisar_grabacion(idioma::traducir("No se pudo grabar el directo: {error}", {{"error", idioma::motivo(error)}}));
    }
    avisar_interfaz();
}

bool empezar_grabacion(Grabador& g) {
    const auto calidad = video::calidad_mayor(calidades_pedidas(g));
    if (!calidad) return false;
    EntradaGrabacion e;
    e.canal = std::make_shared<CanalDirecto>(4000);
    e.carpeta = carpeta_grabaciones(leer_ajustes()) / "Directos" / "Grabaciones";
    // Dashes separate the time because Windows does not allow colons in file names.
    e.base = "Directo " + nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H-%M-%S");
    e.numero = ++siguiente_grabacion;
    {
        auto r = g.grabacion_directo.bloquear();
        if (r.envenenado()) return false;
        // A recording still in the slot is ended by closing its channel; its thread then finishes
        // its file by itself.
        if (r->canal) r->canal->cerrar();
        // The writer drops everything until it has a header, so the new channel starts with the
        // latest one known. If that cannot be queued, resincronizar is set.
        const auto cabecera = ultima_cabecera(g, *calidad);
        r->canal = e.canal;
        r->calidad = *calidad;
        r->numero = e.numero;
        r->resincronizar = cabecera && !e.canal->intentar_enviar(*cabecera);
    }
    // Copied now because e is moved into the thread below, and a failed start still needs the
    // number.
    const auto numero = e.numero;
    std::string fallo;
    {
        auto l = g.hilos_directo.bloquear();
        if (l.envenenado()) {
            fallo = "hilos envenenados";
        } else {
            try {
                // g is captured by reference, so the recorder must outlive the threads in
                // hilos_directo.
                l->emplace_back("replayvyr-grabar-directo", [&g, e = std::move(e)](std::stop_token) { hilo_grabacion(g, e); });
            } catch (const std::system_error& x) {
                fallo = x.what();
            }
        }
    }
    if (fallo.empty()) return true;
    const auto linea = "grabar el directo: " + fallo;
    nucleo::diag("replayvyr", "{}", linea);
    registrar(linea);
    // Without a thread nobody would drain the channel, so the slot filled above is emptied again.
    soltar_grabacion(g, numero);
    return false;
}

}  // namespace replay::directo
