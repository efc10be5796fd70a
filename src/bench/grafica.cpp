#include "bench/grafica.hpp"

#include <string_view>
#include <thread>

#include "nucleo/tareas.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/programa_hijo.hpp"

namespace bench::grafica {

void lector_lineas(nucleo::Descriptor salida, CanalLineas::Emisor emisor) {
    std::string pendiente;  // an unended line carried to the next read
    std::string bloque;     // the whole lines of one read, sent together
    char leido[kBufferLector];
    for (;;) {
        const long n = plataforma::archivos::leer(salida.get(), leido, sizeof leido);
        if (n <= 0) break;
        const std::string_view trozo(leido, static_cast<std::size_t>(n));
        const std::size_t ultimo = trozo.rfind('\n');
        if (ultimo == std::string_view::npos) {
            pendiente.append(trozo);
            continue;
        }
        bloque.reserve(pendiente.size() + ultimo + 1);
        bloque.append(pendiente).append(trozo.substr(0, ultimo + 1));
        pendiente.assign(trozo.substr(ultimo + 1));
        // A carriage return is dropped only where it ends a line.
        if (bloque.find('\r') != std::string::npos) {
            std::size_t escrito = 0;
            for (std::size_t i = 0; i < bloque.size(); ++i)
                if (!(bloque[i] == '\r' && i + 1 < bloque.size() && bloque[i + 1] == '\n')) bloque[escrito++] = bloque[i];
            bloque.resize(escrito);
        }
        if (!emisor.enviar_bloque(bloque)) return;
    }
    if (!pendiente.empty()) {
        if (pendiente.back() == '\r') pendiente.pop_back();
        emisor.enviar(std::move(pendiente));
    }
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
