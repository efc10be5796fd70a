#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/bandeja.hpp"
#include "app/entrada.hpp"
#include "app/gtk/bandeja_gtk.hpp"
#include "app/gtk/shell_gtk.hpp"
#include "app/shell.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/sistema.hpp"

int main(int argc, char** argv) {
    plataforma::conectar_nucleo();
    std::vector<std::string> args(argv, argv + argc);
    app::Modos modos = app::modos_de_serie();
    modos.crear_shell = [] {
        auto s = app::crear_shell_gtk();
        if (!s) {
            std::fprintf(stderr, "no se pudo arrancar Vornelle Kestrun: no hay pantalla donde abrir la ventana\n");
            std::exit(1);
        }
        return s;
    };
    modos.crear_icono = [] { return app::crear_icono_gtk(); };
    int codigo = app::principal(args, modos);
    if (app::elegir_modo(args) == app::ModoProceso::baja) {
        // The uninstaller's sender may still be sending: the process ends without waiting for it.
        std::fflush(nullptr);
        std::_Exit(codigo);
    }
    // The task pools end here, while everything their tasks may touch still exists.
    nucleo::detener_tareas();
    return codigo;
}
