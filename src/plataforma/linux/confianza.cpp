/*
 * Hands out the PEM text of the root authorities built into the program, through a shared object
 * that fijar_autoridades() can replace; raices_publicas() keeps giving the built-in text.
 */
#include "plataforma/confianza.hpp"

#include "plataforma/instancia.hpp"

namespace plataforma::confianza {

namespace {

constexpr std::string_view raices =
#include "plataforma/linux/raices_publicas.inc"
    ;

class Publicas final : public Autoridades {
public:
    // Views static storage, so it outlives this object.
    std::string_view pem() override { return raices; }
};

constinit Instancia<Autoridades> instancia([]() -> std::shared_ptr<Autoridades> {
    return std::make_shared<Publicas>();
});

}  // namespace

std::shared_ptr<Autoridades> autoridades() { return instancia.obtener(); }
void fijar_autoridades(std::shared_ptr<Autoridades> a) { instancia.fijar(std::move(a)); }
std::string_view raices_publicas() { return raices; }

}  // namespace plataforma::confianza
