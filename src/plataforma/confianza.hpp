#pragma once
// The root authorities the program's own TLS connections trust: public web roots stored in the
// program, never the system's store read at run time and never "no check at all".
#include <memory>
#include <string_view>

namespace plataforma::confianza {

class Autoridades {
public:
    virtual ~Autoridades() = default;
    // The trusted root certificates as concatenated PEM blocks.
    virtual std::string_view pem() = 0;
};
std::shared_ptr<Autoridades> autoridades();
void fijar_autoridades(std::shared_ptr<Autoridades> a);  // nullptr: back to the stored roots

// The stored public roots themselves.
std::string_view raices_publicas();

}  // namespace plataforma::confianza
