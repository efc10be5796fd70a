#pragma once
// Whether a measured session was made on this PC's graphics card and processor, and the name
// comparison it rests on. (Shared by the frame-rate area and the community summaries.)
#include <string_view>

namespace comunidad {

// Equal when both names hold the same letters and digits (Unicode), lower-cased: "AMD Ryzen 7
// 7800X3D" and "amd ryzen 7 7800x3d" are one processor, "RTX 4070" and "RTX 4070 Ti" are not.
bool mismo_nombre(std::string_view a, std::string_view b);

// The session's graphics card, made specific with its processor where it was a generic integrated
// one, must not name another card than `gpu`; when the session names a processor, it must be `cpu`.
// A session that names neither matches any PC.
bool mismo_equipo(std::string_view sesion_gpu, std::string_view sesion_cpu, std::string_view gpu, std::string_view cpu);

}  // namespace comunidad
