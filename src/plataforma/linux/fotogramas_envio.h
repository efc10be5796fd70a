// What the OpenGL preload and the Vulkan layer share: one datagram per present to the capture
// program, sent so that the game never waits on it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Reports one present of this process now. Never blocks and leaves errno as it was.
void fotogramas_avisar_presente(void);

#ifdef __cplusplus
}
#endif
