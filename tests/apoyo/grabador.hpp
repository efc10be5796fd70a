#pragma once
// The recorder's state a unit test works on. The application owns one and hands it over; a test
// keeps one in its own context, so that each test starts with a fresh one and the threads it
// starts in that context (apoyo::en_este_contexto) reach the same one.
#include <memory>

#include "nucleo/contexto.hpp"
#include "replay/estado.hpp"

namespace apoyo {

inline replay::Grabador& grabador() { return nucleo::contexto().pieza<replay::Grabador>(); }

// The same state where a neighbours' struct wants it shared; the test's context owns it.
inline std::shared_ptr<replay::Grabador> grabador_compartido() {
    return std::shared_ptr<replay::Grabador>(std::shared_ptr<void>(), &grabador());
}

}  // namespace apoyo
