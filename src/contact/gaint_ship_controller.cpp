// The giant ship's advance and its end of the zone.
#include "contact/gaint_ship_controller.h"

#include "contact/plane_detection.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics/collider.h"
#include "progress/sounds_setting.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"

namespace contrail {

// Moves the ship each frame until the plane is down or stopped, and ends the run when the ship
// reaches the ShipAreaEnd trigger. PlaneDetection enables and disables this component with the
// zone.
void GaintShipController::start() {
    // The upper bound is exclusive, as the index draw in PlaneDetection::hurdlePass relies on, so
    // this gives 50 to 75.
    totalHits = Random::between(50, 76);
}

void GaintShipController::update() {
    if (GameManager::isDied || PlaneController::Instance->stop) return;
    Transform& t = transform();
    t.setPosition(t.position() + t.forward() * (speed * Time::frameTime()));
}

void GaintShipController::onOverlapBegin(Collider& other) {
    if (other.object().hasTag("ShipAreaEnd")) reachTheEnd();
}

void GaintShipController::reachTheEnd() {
    PlaneController& plane = *PlaneController::Instance;
    GameManager& gm = *GameManager::Instance;
    plane.stop = true;
    gm.RevivePanel(1.0f);
    plane.isRotate = false;
    // Must be set before RemainingLifes(), which then takes its first branch even with no lives
    // left and does not open the revive panel again.
    GameManager::isDied = true;
    if (SoundsSetting::soundOff) gm.playerDestroySound->play();
    GameLogic& logic = *GameLogic::Instance;
    logic.fuelFill->color = Color::grey();
    logic.Stop("BlinkFuelBar");
    PlaneDetection& detection = *PlaneDetection::Instance;
    gm.buzzerImage->object().setActive(false);
    gm.buzzerSound->stop();
    detection.StopBuzzerBlink();
    // Cancels a warning still in its three-second wait, which would otherwise show the buzzer
    // after the run has ended.
    detection.StopRoutine("BuzzerTrue");
    detection.fire->setActive(true);
    // The run is over already: this takes a life and plays its sound, but starts no respawn.
    detection.RemainingLifes();
}

}  // namespace contrail
