// In a browser the game's loop hands the page back once a frame: the drawing is shown, and
// input and timers run, only then. waitForDisplayFrame() returns at the browser's next
// animation frame there, and at once everywhere else; displayFrameSleep() is a FramePacer
// sleep made of such waits in a browser (empty, a real sleep, elsewhere).
#pragma once

#include "platform/sdl/frame_pacer.h"

namespace contrail {

void waitForDisplayFrame();
FramePacer::SleepUntil displayFrameSleep();

}  // namespace contrail
