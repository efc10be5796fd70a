#pragma once
// What the Kick sign-in and Kick's API calls share inside this area.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/http.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "replay/directo/kick.hpp"
#include "replay/sesiones_directo.hpp"

namespace replay::kick {

inline constexpr std::chrono::milliseconds kPlazoHttp{15'000};
inline constexpr const char* kSinAcceso = "Kick no ha dado acceso.";

// A request to Kick or the exchange service with the 15 s limit on the whole of it.
nucleo::http::Peticion peticion(std::string metodo, std::string url);

// A build setting replaced by the environment variable of that name. A variable that is present
// wins even when empty: it can take a sign-in away from a build.
std::string variable_o(const char* nombre, const char* compilada);
std::string sin_barra_final(std::string s);

// Starts a background thread kept in `hilos` (joined when the application ends), dropping the
// ones that have finished.
void lanzar_en(std::mutex& m, std::vector<nucleo::Hilo>& hilos, std::string nombre,
               std::function<void(std::stop_token)> cuerpo);
void lanzar_hilo(Sesion& s, std::string nombre, std::function<void(std::stop_token)> cuerpo);

// A saved account file (Kick's or Twitch's): its JSON object, or nothing for every failure (no
// folder, no file, not an object); nothing is logged.
std::optional<Json> leer_objeto(const std::optional<std::filesystem::path>& ruta);
// Writes an account file, pretty, through escribir_atomico; "sin carpeta de datos" without a folder.
nucleo::Resultado<void> escribir_objeto(const std::optional<std::filesystem::path>& ruta, const Json& j);
void borrar_archivo(const std::optional<std::filesystem::path>& ruta);
// Whether a background key fetch is due (none started in the last 59 s); when it is, now is
// stored as its start under the lock.
bool toca_pedir(std::mutex& m, std::optional<nucleo::reloj::Mono::time_point>& ultima);

// A platform's sign-in as the streaming page drives it: "replay_directo_<plataforma>" polls the
// state; "_entrar", "_salir", "_cancelar" and "_abrir" start, end, give up and reopen the sign-in.
struct Login {
    std::function<nucleo::Resultado<EstadoLogin>()> entrar;
    std::function<EstadoLogin()> salir;
    std::function<EstadoLogin()> cancelar;
    std::function<nucleo::Resultado<void>()> abrir;
    std::function<EstadoLogin()> estado;
};
void conectar_login(puente::Despachador& d, std::string_view plataforma, Login l);

// A status and the body as JSON, or `sin_conexion` with {e} the transport's own failure.
struct Contestacion;
nucleo::Resultado<Contestacion> contestacion(const nucleo::Resultado<nucleo::http::Respuesta>& r, const char* sin_conexion);

}  // namespace replay::kick
