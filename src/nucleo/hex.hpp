#pragma once
// Bytes as hexadecimal text, as hashes, protected blobs and registry files carry them.
#include <optional>
#include <string>
#include <string_view>

namespace nucleo {

// The value of one hexadecimal digit of either case; -1 for any other character.
int digito_hex(char c);

// Two lower-case digits per byte.
std::string a_hex(std::string_view bytes);

// The bytes of an even number of digits of either case; nothing for any other text.
std::optional<std::string> de_hex(std::string_view texto);

}  // namespace nucleo
