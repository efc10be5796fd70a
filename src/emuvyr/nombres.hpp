#pragma once
// Game titles as the emulator front end and the other areas compare them: two titles name the
// same game when their title keys are equal.
#include <string>
#include <string_view>

namespace emuvyr::nombres {

// The title lower-cased, cut into runs of letters and digits, "and" dropped, the roman numerals
// ii to ix made digits, the runs joined: "Star Quest VII" and "star-quest 7" give "starquest7".
// Possibly empty.
std::string clave_titulo(std::string_view titulo);

}  // namespace emuvyr::nombres
