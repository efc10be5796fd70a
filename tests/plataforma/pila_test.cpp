// Where an exception was thrown, kept for the fault report after the stack has unwound.
#include "plataforma/pila.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "apoyo/marco.hpp"

// Outside any unnamed namespace: only exported functions have a name to show.
namespace prueba_pila {

APOYO_MARCO_PROPIO void lanzar_aqui(int n) {
    if (n >= 0) throw std::runtime_error("roto");
}

APOYO_MARCO_PROPIO int leer_fuera(const std::vector<int>& v) { return v.at(v.size() + 3); }

APOYO_MARCO_PROPIO std::optional<plataforma::Lanzamiento> atrapar(void (*f)()) {
    try {
        f();
    } catch (...) {
        return plataforma::lanzamiento_actual();
    }
    return std::nullopt;
}

}  // namespace prueba_pila

namespace {

using plataforma::lanzamiento_actual;

TEST(Pila, nombre_corto_sin_parametros_ni_argumentos_de_plantilla) {
    struct Caso {
        const char* simbolo;
        const char* esperado;
    };
    const Caso casos[] = {
        {"tiendas::leer_vdf(std::basic_string_view<char, std::char_traits<char> >)", "tiendas::leer_vdf"},
        {"a::B<int, std::vector<int, std::allocator<int> > >::f(int) const", "a::B<…>::f"},
        {"(anonymous namespace)::abrir(int)", "(anonymous namespace)::abrir"},
        {"nucleo::Hilo::Hilo(std::string, std::function<void (std::stop_token)>)::{lambda(std::stop_token)#1}::"
         "operator()(std::stop_token) const",
         "nucleo::Hilo::Hilo::{lambda#1}::operator()"},
        {"foo::operator()(int) const", "foo::operator()"},
        {"bool std::operator< <char>(std::string const&, std::string const&)", "bool std::operator< <…>"},
        {"x::operator<<(int)", "x::operator<<"},
        {"x::Y::operator->() &&", "x::Y::operator->"},
        {"f(int) [clone .cold]", "f"},
        {"main", "main"},
        {"g::{lambda(int)#2}", "g::{lambda#2}"},
        {"f(int (*)(char), long)", "f"},
        {"(", "("},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(plataforma::nombre_corto(c.simbolo), c.esperado) << c.simbolo;
}

TEST(Pila, el_lanzamiento_guarda_la_funcion_que_lanzo) {
    auto l = prueba_pila::atrapar([] { prueba_pila::lanzar_aqui(1); });
    ASSERT_TRUE(l);
    EXPECT_EQ(l->donde.rfind("prueba_pila::lanzar_aqui", 0), 0u) << l->donde;
    EXPECT_NE(l->traza.find("prueba_pila::lanzar_aqui(int)"), std::string::npos) << l->traza;
    EXPECT_NE(l->traza.find(": 0x"), std::string::npos);

    // A throw inside the standard library names the code that called it, not its throwing helper.
    auto fuera = prueba_pila::atrapar([] { prueba_pila::leer_fuera({1, 2}); });
    ASSERT_TRUE(fuera);
    EXPECT_EQ(fuera->donde.find("__throw"), std::string::npos) << fuera->donde;
    EXPECT_NE(fuera->donde.find("prueba_pila::leer_fuera"), std::string::npos) << fuera->donde;
}

TEST(Pila, el_lanzamiento_es_el_de_la_excepcion_que_se_atiende) {
    EXPECT_FALSE(lanzamiento_actual()) << "outside a handler";
    // A later exception, thrown and caught while handling the first, does not take its place;
    // nor does rethrowing it.
    auto l = prueba_pila::atrapar([] {
        try {
            prueba_pila::lanzar_aqui(1);
        } catch (...) {
            try {
                throw std::logic_error("otra");
            } catch (...) {
            }
            throw;
        }
    });
    ASSERT_TRUE(l);
    EXPECT_EQ(l->donde.rfind("prueba_pila::lanzar_aqui", 0), 0u) << l->donde;

    // Thrown on another thread: not known here.
    std::exception_ptr ajena;
    std::thread([&] {
        try {
            prueba_pila::lanzar_aqui(2);
        } catch (...) {
            ajena = std::current_exception();
        }
    }).join();
    static std::exception_ptr guardada;
    guardada = ajena;
    EXPECT_FALSE(prueba_pila::atrapar([] { std::rethrow_exception(guardada); }));
    guardada = nullptr;
}

}  // namespace
