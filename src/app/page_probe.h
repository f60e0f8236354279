// What a test that drives the game in a browser reads of it: the scene, the run, the plane,
// the coins and the buttons on screen (canvas units) as one line of JSON. The web build exports
// contrail_probe() to the page; elsewhere nothing calls it.
#pragma once

namespace contrail {

class Engine;

// The engine the probe reads; null when none runs.
void setProbedEngine(Engine* engine);

}  // namespace contrail

extern "C" const char* contrail_probe();
