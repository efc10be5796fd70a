#include "bench/grafica.hpp"

#include <string_view>
#include <thread>
#include <utility>

#include "nucleo/tareas.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/programa_hijo.hpp"

namespace bench::grafica {

bool CortadorLineas::anadir(std::string_view trozo, std::string& bloque) {
    bloque.clear();
    const std::size_t ultimo = trozo.rfind('\n');
    if (ultimo == std::string_view::npos) {
        if (pendiente_.size() + trozo.size() > kLineaMaxima) return false;
        pendiente_.append(trozo);
        return true;
    }
    // Only the first line can be longer than one read: it carries what came before.
    if (pendiente_.size() + trozo.find('\n') > kLineaMaxima) return false;
    bloque.reserve(pendiente_.size() + ultimo + 1);
    bloque.append(pendiente_).append(trozo.substr(0, ultimo + 1));
    pendiente_.assign(trozo.substr(ultimo + 1));
    if (pendiente_.size() > kLineaMaxima) return false;
    // A carriage return is dropped only where it ends a line.
    if (bloque.find('\r') != std::string::npos) {
        std::size_t escrito = 0;
        for (std::size_t i = 0; i < bloque.size(); ++i)
            if (!(bloque[i] == '\r' && i + 1 < bloque.size() && bloque[i + 1] == '\n')) bloque[escrito++] = bloque[i];
        bloque.resize(escrito);
    }
    return true;
}

std::optional<std::string> CortadorLineas::resto() {
    if (pendiente_.empty()) return std::nullopt;
    std::string r = std::exchange(pendiente_, {});
    if (r.back() == '\r') r.pop_back();
    return r;
}

void lector_lineas(nucleo::Descriptor salida, CanalLineas::Emisor emisor) {
    CortadorLineas cortador;
    std::string bloque;  // the whole lines of one read, sent together
    char leido[kBufferLector];
    for (;;) {
        const long n = plataforma::archivos::leer(salida.get(), leido, sizeof leido);
        if (n <= 0) break;
        // A line past the bound is no child's message: the reader stops, the channel closes as if
        // the child had ended, and the child loses its output.
        if (!cortador.anadir(std::string_view(leido, static_cast<std::size_t>(n)), bloque)) return;
        if (!emisor.enviar_bloque(bloque)) return;
    }
    if (auto r = cortador.resto()) emisor.enviar(std::move(*r));
}

void esperar_hijo(plataforma::Hijo& hijo) {
    const auto limite = nucleo::reloj::monotono() + kEsperaHijo;
    for (;;) {
        const auto e = hijo.estado();
        if (e == plataforma::Hijo::Estado::acabado) {
            hijo.esperar();
            return;
        }
        if (e == plataforma::Hijo::Estado::error) return;
        if (nucleo::reloj::monotono() >= limite) break;
        nucleo::reloj::dormir(kPasoEsperaHijo);
    }
    matar_hijo(hijo);
}

void matar_hijo(plataforma::Hijo& hijo) {
    hijo.matar();
    hijo.esperar();
}

nucleo::Resultado<HijoLeido> arrancar(const std::vector<std::string>& argumentos) {
    auto hijo = plataforma::hijos()->iniciar(argumentos);
    if (!hijo) return hijo.error();
    auto [emisor, receptor] = CanalLineas::crear();
    std::jthread lector([salida = (*hijo)->tomar_salida(), emisor = std::move(emisor)]() mutable {
        plataforma::nombrar_hilo("kestrun-hijo");
        nucleo::ejecutar_protegido("lector de un hijo", [&] { lector_lineas(std::move(salida), std::move(emisor)); });
    });
    return HijoLeido{std::move(lector), std::move(*hijo), std::move(receptor)};
}

}  // namespace bench::grafica
