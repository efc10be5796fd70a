/*
 * Each action goes through anotar, which stores the request under the mutex before it decides the
 * answer, so a request that fails still shows up in pedidas().
 */
#include "plataforma/prueba/acciones_grabadas.hpp"

namespace plataforma::prueba {

std::vector<AccionPedida> AccionesGrabadas::pedidas() const {
    std::lock_guard g(m_);
    return pedidas_;
}

void AccionesGrabadas::fallar_con(std::optional<std::string> mensaje) {
    std::lock_guard g(m_);
    fallo_ = std::move(mensaje);
}

nucleo::Resultado<void> AccionesGrabadas::anotar(std::string accion, std::string objetivo, const char* si_vacio) {
    std::lock_guard g(m_);
    // objetivo is copied rather than moved because the next line still tests it for being empty.
    pedidas_.push_back({std::move(accion), objetivo});
    // An empty target gets its own message even while fallo_ is set.
    if (objetivo.empty()) return nucleo::fallo(si_vacio);
    if (fallo_) return nucleo::fallo(*fallo_);
    return nucleo::hecho();
}

nucleo::Resultado<void> AccionesGrabadas::abrir(std::string_view direccion) {
    return anotar("abrir", std::string(direccion), "No hay nada que abrir");
}

nucleo::Resultado<void> AccionesGrabadas::mostrar_en_carpeta(const fs::path& ruta) {
    return anotar("mostrar", ruta.string(), "No hay nada que mostrar");
}

nucleo::Resultado<void> AccionesGrabadas::a_la_papelera(const fs::path& ruta) {
    return anotar("papelera", ruta.string(), "No hay nada que mover a la papelera");
}

}  // namespace plataforma::prueba
