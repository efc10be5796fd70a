/*
 * Sends one command through the dispatcher as the main window would and hands back its answer;
 * error() builds on llamar() to return the text of a refusal.
 */
#include "apoyo/despacho.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace apoyo {

puente::Respuesta Despacho::llamar(const std::string& comando, Json argumentos) {
    puente::Respuesta r;
    int respuestas = 0;
    puente::Invocacion inv;
    inv.comando = comando;
    inv.argumentos = std::move(argumentos);
    inv.webview = inv.ventana = "main";
    // Captures locals by reference, so it must not run after llamar() returns.
    inv.contestar = [&](puente::Respuesta x) {
        r = std::move(x);
        ++respuestas;
    };
    d.despachar(std::move(inv));
    EXPECT_EQ(respuestas, 1) << comando;
    return r;
}

std::string Despacho::error(const std::string& comando, Json argumentos) {
    auto r = llamar(comando, std::move(argumentos));
    EXPECT_FALSE(r.exito) << comando << " answered " << r.json;
    return r.error;
}

}  // namespace apoyo
