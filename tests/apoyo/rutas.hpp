#pragma once
// Where the test programs find the project: read at run time from the build they belong to, not
// compiled in, so an object file does not name the clone that compiled it.
#include <string>

namespace apoyo {

// The build folder the running test program lives in (build/debug): the program, its helpers
// and the generated files sit there.
const std::string& carpeta_binarios();
// The project's own folder, as the build's configuration names it.
const std::string& carpeta_raiz();
// The built front end the program embeds (web/dist unless the build names another).
const std::string& carpeta_front_end();
// tests/fixtures of the project.
const std::string& carpeta_fixtures();

}  // namespace apoyo
