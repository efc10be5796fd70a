#include "apoyo/contexto.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace apoyo {

namespace {

// Only the test's own thread sets or reads it: the entry point's listener and the test body.
struct DelTest {
    std::shared_ptr<nucleo::Contexto> contexto;
    std::optional<nucleo::Ambito> ambito;
};

DelTest& del_test() {
    static DelTest d;
    return d;
}

}  // namespace

void terminar_contexto() {
    auto& d = del_test();
    d.ambito.reset();
    // Ends here, outside the scope: its runtime's end waits for tasks that may still use it.
    d.contexto.reset();
}

void contexto_nuevo() {
    auto& d = del_test();
    if (d.contexto && &nucleo::contexto() != d.contexto.get()) {
        ADD_FAILURE() << "contexto_nuevo() inside a scope the test set itself: leave it first";
        return;
    }
    terminar_contexto();
    d.contexto = nucleo::Contexto::crear();
    d.ambito.emplace(d.contexto);
}

}  // namespace apoyo
