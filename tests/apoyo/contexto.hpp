#pragma once
// The running state a test works in. The test programs' entry point gives every test a fresh
// context (nucleo/contexto.hpp), set on the test's thread from the test's start to its end, as an
// application sets its own on the threads it runs: no cache, listener, cancel or stopped runtime
// of one test reaches the next, and nothing in the program needs a way to forget its state.
#include <memory>
#include <type_traits>
#include <utility>

#include "nucleo/contexto.hpp"

namespace apoyo {

// A new run of the program as far as its running state goes: the test's context ends here
// (stopping its runtime, which waits for its tasks) and a fresh one takes its place. Called on
// the test's own thread, outside any scope the test set itself (an Ambito, an AplicacionPrueba):
// the test fails otherwise.
void contexto_nuevo();

// For the entry point: the test's context ends, and its thread is left with none.
void terminar_contexto();

// A thread the test starts itself is no thread of the runtime: `f` wrapped so that it runs in the
// calling thread's context, as the runtime's own threads do.
template <class F>
auto en_este_contexto(F f) {
    return [c = nucleo::contexto_compartido(), f = std::move(f)]<class... A>(
               A&&... a) mutable -> std::invoke_result_t<F&, A...> {
        nucleo::Ambito ambito(c);
        return f(std::forward<A>(a)...);
    };
}

}  // namespace apoyo
