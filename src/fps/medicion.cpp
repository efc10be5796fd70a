/*
 * Builds the capture tool's command lines, normalises game folders for comparison and keeps the
 * single capture slot. Capturas::medir compares the running games with the measured ones, and
 * starts, updates or ends the capture through the Anfitrion. inicio_ covers a whole start, while
 * m_ guards the slot and the list for short moments; where both are held, inicio_ is taken first.
 */
#include "fps/medicion.hpp"

#include <algorithm>

#include "fps/csv.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/texto.hpp"

namespace fps {

std::vector<std::string> argumentos_captura(std::string_view propio, std::optional<std::uint32_t> modo_prueba_overlay) {
    std::vector<std::string> a = {"--output_stdout",         "--no_console_stats", "--session_name", kSesionCaptura,
                                  "--stop_existing_session", "--no_track_input"};
    // Each name needs its own --exclude flag in front of it.
    for (std::string_view excluido : {std::string_view("dwm.exe"), propio, std::string_view("msedgewebview2.exe"),
                                      std::string_view("Discord.exe"), std::string_view("DiscordPTB.exe"),
                                      std::string_view("DiscordCanary.exe"), std::string_view("obs64.exe"),
                                      std::string_view("Streamlabs OBS.exe"), std::string_view("Streamlabs Desktop.exe")}) {
        a.emplace_back("--exclude");
        a.emplace_back(excluido);
    }
    // Exactly one of the two flags is passed; an absent value does not equal 5 and selects
    // --track_frame_type.
    a.emplace_back(modo_prueba_overlay == 5u ? "--no_track_display" : "--track_frame_type");
    return a;
}

std::vector<std::string> argumentos_terminar() {
    return {"--terminate_existing_session", "--session_name", kSesionCaptura};
}

std::optional<std::string> carpeta_normalizada(std::string_view carpeta) {
    std::string r = nucleo::texto::minusculas(carpeta);
    for (char& c : r)
        if (c == '\\') c = '/';
    if (r.empty() || r.back() != '/') r += '/';
    // "C:\Games\Foo" becomes "c:/games/foo/". A drive root ends as "c:/", three characters, and is
    // refused because as a prefix it would match every program on that drive; an empty folder
    // becomes "/" and is refused too.
    if (r.size() <= 3) return std::nullopt;
    return r;
}


void Capturas::medir(const std::vector<std::string>& ids) {
    bool empezada = false;
    if (!ids.empty()) {
        bool vacia = false;
        {
            std::lock_guard g(m_);
            vacia = !ranura_;
        }
        if (vacia && anfitrion_->puede_medir()) {
            std::lock_guard inicio(inicio_);
            bool sigue_vacia = false;
            {
                std::lock_guard g(m_);
                sigue_vacia = !ranura_;
            }
            // The slot is checked again because another call may have filled it while this one
            // waited for inicio_; without this a second capture would start. m_ is free during
            // iniciar, so readers of the slot do not wait for the tool.
            if (sigue_vacia) {
                if (auto nueva = anfitrion_->iniciar()) {
                    {
                        std::lock_guard g(m_);
                        ranura_ = std::move(nueva);
                        medidos_.clear();
                    }
                    empezada = true;
                }
            }
        }
    }
    std::shared_ptr<Medicion> actual;
    std::vector<std::string> salidos, medidos;
    {
        std::lock_guard g(m_);
        // Reached with games when measuring is not allowed or the tool did not start; a later call
        // tries again.
        if (!ranura_) return;
        actual = ranura_;
        if (ids.empty()) {
            ranura_.reset();
            medidos.swap(medidos_);
        } else {
            // With A and B measured and B and C running, C is added and A moves to salidos. The
            // search also keeps a repeated id from being listed twice.
            for (const auto& id : ids)
                if (std::find(medidos_.begin(), medidos_.end(), id) == medidos_.end()) medidos_.push_back(id);
            for (auto it = medidos_.begin(); it != medidos_.end();) {
                if (std::find(ids.begin(), ids.end(), *it) == ids.end()) {
                    salidos.push_back(*it);
                    it = medidos_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // Announced once the games it measures are listed, so whoever hears it finds them there.
    if (empezada) anfitrion_->midiendo();
    // The host is called with no lock held, so it may take its time or call back into this object.
    // actual keeps the capture alive even though the slot may already be empty.
    if (ids.empty())
        anfitrion_->terminar(std::move(actual), std::move(medidos));
    else if (!salidos.empty())
        anfitrion_->juegos_terminados(std::move(salidos), std::move(actual));
}

bool Capturas::en_marcha() {
    std::lock_guard g(m_);
    return static_cast<bool>(ranura_);
}

std::vector<std::string> Capturas::medidos() {
    std::lock_guard g(m_);
    return medidos_;
}

}  // namespace fps

namespace fps {

std::shared_ptr<Medicion> Capturas::actual() {
    std::lock_guard g(m_);
    return ranura_;
}

std::pair<std::shared_ptr<Medicion>, std::vector<std::string>> Capturas::sacar() {
    // Waits for a start in progress, so a capture about to enter the slot is handed over as well.
    std::lock_guard inicio(inicio_);
    std::lock_guard g(m_);
    std::pair<std::shared_ptr<Medicion>, std::vector<std::string>> r{std::move(ranura_), std::move(medidos_)};
    ranura_.reset();
    // A moved-from vector has no guaranteed content, so it is cleared explicitly.
    medidos_.clear();
    return r;
}

std::optional<gpu_extra::TablaFps> tabla_en_vivo(Capturas& capturas) {
    auto c = capturas.actual();
    TablaContadores* contadores = c ? c->contadores_en_vivo() : nullptr;
    if (!contadores) return std::nullopt;
    gpu_extra::TablaFps t;
    std::lock_guard g(contadores->cerrojo);
    for (const auto& [pid, e] : contadores->procesos) {
        // Skips processes with no frame in the live window, which also makes it valid to
        // dereference ultimo_frame below.
        if (!e.ultimo_frame || e.ventana.empty()) continue;
        t.entradas.push_back({pid, e.ruta, *e.ultimo_frame, static_cast<std::uint32_t>(e.ventana.size()), e.suma_ventana});
    }
    return t;
}

}  // namespace fps
