#include "bench/grafica.hpp"

#include <unistd.h>

#include <cerrno>
#include <thread>

#include "nucleo/tareas.hpp"
#include "plataforma/programa_hijo.hpp"

namespace bench::grafica {

void lector_lineas(nucleo::Descriptor salida, CanalLineas::Emisor emisor) {
    std::string pendiente;
    std::vector<std::string> lineas;  // the whole lines of one read, sent together
    char bloque[kBufferLector];
    for (;;) {
        const ssize_t n = ::read(salida.get(), bloque, sizeof bloque);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pendiente.append(bloque, static_cast<std::size_t>(n));
        std::size_t inicio = 0;
        for (std::size_t fin; (fin = pendiente.find('\n', inicio)) != std::string::npos; inicio = fin + 1) {
            std::size_t largo = fin - inicio;
            if (largo > 0 && pendiente[fin - 1] == '\r') --largo;
            lineas.push_back(pendiente.substr(inicio, largo));
        }
        pendiente.erase(0, inicio);
        if (!lineas.empty() && !emisor.enviar(lineas)) return;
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
