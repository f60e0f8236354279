// The platform's systems in the order they take part in a frame. Every way of running the game
// (a person, a scripted player, a replay) installs them through here, so a replayed frame is
// made of the same steps in the same order as the recorded one.
#pragma once

#include <memory>

#include "platform/engine/engine.h"
#include "platform/sdk/simulated_sdk.h"

namespace contrail {

class AudioBackend;
class PreferenceStore;

struct PlatformSystems {
    std::unique_ptr<EngineSystem> afterInput;  // right after the input is sampled (a recorder)
    std::unique_ptr<AudioBackend> audio;
    std::unique_ptr<PreferenceStore> store;
    sdk::SimulatedOptions ads;
};

// Input (a script until another source is set), `afterInput`, the pointer's clicks, physics,
// audio, the preference store, and the ad and consent stand-ins.
void installSystems(Engine& engine, PlatformSystems parts);

}  // namespace contrail
