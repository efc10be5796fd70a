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
#include "replay/directo/oauth.hpp"
#include "replay/sesiones_directo.hpp"

namespace replay::kick {

inline constexpr std::chrono::milliseconds kPlazoHttp{15'000};
inline constexpr const char* kSinAcceso = "Kick no ha dado acceso.";

// replayvyr_kick.json as the sign-in's shared steps reach it.
inline constexpr oauth::Cuenta<Guardado> kCuenta{leer_cuenta, leer_tokens, proteger_tokens, guardar_cuenta, borrar_cuenta};

// A request to Kick or the exchange service with the 15 s limit on the whole of it.
nucleo::http::Peticion peticion(std::string metodo, std::string url);

// A build setting replaced by the environment variable of that name. A variable that is present
// wins even when empty: it can take a sign-in away from a build.
std::string variable_o(const char* nombre, const char* compilada);
std::string sin_barra_final(std::string s);

void lanzar_hilo(Sesion& s, std::string nombre, std::function<void(std::stop_token)> cuerpo);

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
