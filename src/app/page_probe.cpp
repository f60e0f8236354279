// The probe's JSON, read fresh on every call.
#include "app/page_probe.h"

#include <nlohmann/json.hpp>
#include <string>

#include "app/play_state.h"
#include "app/players.h"
#include "content/save_notice.h"
#include "platform/services/preferences.h"
#include "run/game_logic.h"
#include "run/plane_controller.h"

namespace contrail {

namespace {
// Serves the running game's state as JSON on request: setProbedEngine keeps a borrowed pointer,
// and contrail_probe reads the play state, the buttons and the controllers through it, so the
// pointer must be cleared before its engine goes.
Engine* probed = nullptr;
}

void setProbedEngine(Engine* engine) {
    probed = engine;
}

}  // namespace contrail

extern "C" const char* contrail_probe() {
    using namespace contrail;
    // Static, so the returned pointer outlives the call; the next call overwrites the text, so a
    // caller copies it first.
    static std::string text;
    nlohmann::json j;
    if (!probed) {
        j["running"] = false;
    } else {
        PlayReader reader;
        PlayState s = reader.read(*probed);
        // This assignment replaces the whole object, so keys set one by one have to come after it.
        j = {{"running", true},
             {"scene", s.scene},
             {"frame", s.frame},
             {"gameSeconds", s.gameSeconds},
             {"run", s.run},
             {"started", s.started},
             {"died", s.died},
             {"overUp", s.overUp},
             {"coins", s.coins},
             {"runCoins", s.runCoins},
             {"distance", s.distance},
             {"kilometersRecord", s.kilometersRecord},
             {"fuel", s.fuel},
             {"plane", s.plane},
             {"planeX", s.planePosition.x},
             {"planeZ", s.planePosition.z},
             {"timeScale", s.timeScale},
             {"saveNotice", saveNoticeText(Preferences::saveState())}};
        Screen screen(*probed);
        // Made an array up front so that a screen without buttons gives [] and not null.
        nlohmann::json buttons = nlohmann::json::array();
        for (const VisibleButton& b : screen.buttons())
            buttons.push_back({{"name", b.name},
                               {"x", b.rect.x},
                               {"y", b.rect.y},
                               {"width", b.rect.width},
                               {"height", b.rect.height}});
        j["buttons"] = buttons;
        // Off the runway: drags steer from then on.
        PlaneController* pc = PlaneController::Instance.get();
        // Without a plane controller this is false, not a missing key.
        j["steering"] = pc && pc->touchControl;
        GameLogic* logic = GameLogic::Instance.get();
        j["shooting"] = logic && logic->isShooting;
    }
    // Indent -1 keeps the JSON on one line; invalid UTF-8 becomes U+FFFD, where the default
    // handler would throw.
    text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}
