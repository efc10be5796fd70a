#pragma once
// Cover images the user chose for games: kept in the data folder's "portadas_propias" with an
// index (indice.json, game id → file name), stored reduced, handed to the page as data addresses.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "nucleo/resultado.hpp"

namespace portadas_propias {

namespace fs = std::filesystem;

inline constexpr const char* kCarpeta = "portadas_propias";
inline constexpr const char* kIndice = "indice.json";
inline constexpr std::uint64_t kTamanoMaximo = 8ull * 1024 * 1024;  // a chosen file, inclusive
inline constexpr std::uint64_t kUmbralReducir = 400ull * 1024;        // stored files above it shrink again
inline constexpr std::uint32_t kAnchoMaximo = 1200;
inline constexpr std::uint32_t kAltoMaximo = 900;

using Indice = std::map<std::string, std::string>;

std::optional<fs::path> carpeta(const std::optional<fs::path>& carpeta_datos);

// Empty on any failure (missing, unreadable, not an object of texts).
Indice leer_indice(const fs::path& carpeta);
[[nodiscard]] nucleo::Resultado<void> guardar_indice(const fs::path& carpeta, const Indice& indice);

// "image/png", "image/jpeg" or "image/webp" for png, jpg, jpeg, webp (any case).
std::optional<std::string> tipo_por_extension(std::string_view extension);

// The 16 hex digits that name a game's cover file.
std::string nombre_base(std::string_view id);

// The bytes and extension to store: the reduced copy (as png or jpg) when it is shorter, else
// the input with its own extension.
std::pair<std::string, std::string> ajustar(std::string bytes, std::string extension);

// The data address of a stored cover; nothing when its name is not a plain accepted file name or
// it cannot be read.
std::optional<std::string> url_datos(const fs::path& carpeta, std::string_view nombre);

// Stores the chosen file as the game's cover and answers its data address. The file must be a
// PNG, JPEG or WebP by name and by content, of at most 8 MiB. The new file is written before the
// old one (of another name) is deleted, so a failure leaves the previous cover in place.
nucleo::Resultado<std::string> elegir(const std::optional<fs::path>& carpeta_datos, std::string_view id,
                                      const fs::path& elegida);

// Every cover that can be read, by game id, after shrinking stored files above 400 KiB.
std::map<std::string, std::string> todas(const std::optional<fs::path>& carpeta_datos);

// Forgets the game's cover and deletes its file; the index is written in every case.
[[nodiscard]] nucleo::Resultado<void> quitar(const std::optional<fs::path>& carpeta_datos, std::string_view id);

}  // namespace portadas_propias
