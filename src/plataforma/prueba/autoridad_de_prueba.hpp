/*
 * Joins the public roots and a test's own PEM into one text and installs it for the lifetime of a
 * scope object.
 */
#pragma once
// A test's own root authority trusted beside the stored public roots while it lives.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "plataforma/confianza.hpp"

namespace plataforma::prueba {

class RaicesConPrueba final : public confianza::Autoridades {
public:
    // The newline keeps the two PEM texts on separate lines even if the first lacks a final one.
    explicit RaicesConPrueba(std::string pem_prueba)
        : pem_(std::string(confianza::raices_publicas()) + "\n" + std::move(pem_prueba)) {}
    std::string_view pem() override { return pem_; }

private:
    // pem() returns a view into this string, valid only while the object lives.
    std::string pem_;
};

class AutoridadDePrueba {
public:
    explicit AutoridadDePrueba(std::string pem) {
        confianza::fijar_autoridades(std::make_shared<RaicesConPrueba>(std::move(pem)));
    }
    ~AutoridadDePrueba() { confianza::fijar_autoridades(nullptr); }
    AutoridadDePrueba(const AutoridadDePrueba&) = delete;
    AutoridadDePrueba& operator=(const AutoridadDePrueba&) = delete;
};

}  // namespace plataforma::prueba
