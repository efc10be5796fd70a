#include "replay/fragmentos_tv.hpp"

#include <algorithm>
#include <chrono>

namespace replay::fmp4 {

void publicar_trozo(tvvyr::web::EstadoDirecto& estado, int tipo, std::vector<std::uint8_t> bytes, bool bandera) {
    using std::chrono::seconds;
    if (tipo < 0 || tipo > 2) return;
    {
        std::lock_guard l(estado.cerrojo);
        const auto ahora = nucleo::reloj::monotono();
        auto edad = seconds(5);
        if (tipo == tvvyr::web::kFragmentos) {
            if (estado.ultimo_uso && ahora - *estado.ultimo_uso < seconds(60)) edad = seconds(24);
            if (bandera) ++estado.claves;
        }
        auto& cola = estado.colas[static_cast<std::size_t>(tipo)];
        cola.trozos.push_back({ahora, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), cola.secuencia,
                               static_cast<std::uint8_t>(bandera ? 1 : 0)});
        ++cola.secuencia;
        while (!cola.trozos.empty() && ahora - cola.trozos.front().publicado > edad) cola.trozos.pop_front();
    }
    estado.despertar.fetch_add(1);
    estado.despertar.notify_all();
}

void enviar_lote(tvvyr::web::EstadoDirecto& estado, EscritorMemoria& e, std::vector<almacen::Muestra>& pendiente,
                 bool& empezado) {
    if (pendiente.empty()) return;
    const auto video = std::find_if(pendiente.begin(), pendiente.end(), [](const almacen::Muestra& m) { return m.pista == 0; });
    if (video == pendiente.end() && !empezado) return;
    empezado = true;
    const bool clave = video != pendiente.end() && video->clave != 0;
    if (escribir_fragmento(e, pendiente)) {
        auto bytes = e.salida.sacar();
        if (!bytes.empty()) publicar_trozo(estado, tvvyr::web::kFragmentos, std::move(bytes), clave);
    }
    pendiente.clear();
}

}  // namespace replay::fmp4
