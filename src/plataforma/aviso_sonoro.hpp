#pragma once
// The desktop's error sound (the system's "critical stop"), played to the end before returning.
#include <memory>

namespace plataforma {

class AvisoSonoro {
public:
    virtual ~AvisoSonoro() = default;
    // Plays it once and waits until it ended (bounded); a desktop without sounds stays silent.
    virtual void sonar_error() = 0;
};

std::shared_ptr<AvisoSonoro> aviso_sonoro();
void fijar_aviso_sonoro(std::shared_ptr<AvisoSonoro> a);  // nullptr: back to the host's

}  // namespace plataforma
