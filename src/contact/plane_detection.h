// The plane's contact component: pickups and zones (trigger side), crashes into hurdles, enemies
// and asteroids (solid side), the lives and the respawn, and the buzzer warning of the giant
// ship's zone. Other behaviours reach the plane's contact state through `Instance`.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class PlaneDetection : public ComponentOf<PlaneDetection> {
  public:
    static inline Ref<PlaneDetection> Instance;

    Ref<SceneObject> fire;             // crash fire, shown on a crash or wreck
    Ref<SceneObject> ShieldParticle;   // the shield bubble, active exactly while the shield is up
    Ref<SceneObject> boosterParticle;  // booster effect, carries a particle effect
    Ref<SceneObject> hitParticle;      // played when an enemy shot hits the plane
    int lifes = 3;                     // lives left before a fatal contact ends the run
    bool shield = false;
    bool hurdleCollider = false;  // a hurdle crash is being handled
    bool enemyCollider = false;   // an enemy or asteroid crash is being handled
    bool gaintShip = false;       // inside the giant ship's zone
    float shieldTime = 5;
    float beforeGaintSpeed = 0;
    std::vector<Ref<SceneObject>> bulletPoolingObjects;  // the plane's gun points
    Ref<SceneObject> boosterBullet;                      // holder of the booster gun points
    std::vector<int> x{20, -20};  // where a shielded hurdle contact puts the plane sideways

    void wake() override { Instance = *this; }
    // A plane shown again (chosen once more for the run) is the plane again.
    void onEnable() override { Instance = *this; }
    void onOverlapBegin(Collider& other) override;
    void onOverlap(Collider& other) override;
    void onOverlapEnd(Collider& other) override;
    void onHit(const Collision& collision) override;

    void ShieldFalse();
    Sequence ShieldObjectFalse(Ref<SceneObject> other);

    // Takes a life and respawns the plane, or ends the run when none is left.
    void RemainingLifes();
    Sequence ResetPlayer();
    Sequence False(Ref<SceneObject> obj);
    Sequence EnableCollider(Ref<Collider> col);

    Sequence BuzzerTrue();
    Sequence BuzzerBlink();
    void StopBuzzerBlink() { stopSequence("BuzzerBlink"); }
    void StopRoutine(const std::string& stopCoRoutine) { stopSequence(stopCoRoutine); }

  private:
    void shieldPickup(SceneObject& pickup);
    void refuel(SceneObject& pickup);
    void enterShipZone(SceneObject& zone);
    void leaveShipZone(SceneObject& zone);
    void switchOffShipGroup(SceneObject& group);
    void endOfTakeOff();

    bool protectedNow() const;
    void hurdlePass(Collider& hurdle);
    void hurdleCrash(Collider& hurdle);
    void enemyPass(SceneObject& hit);
    void enemyCrash(SceneObject& hit);
    void setKinematic(bool on);
    void hideBuzzer();
    // The respawn's steps: the plane shown, dynamic and level again; then flying.
    void reappear();
    void resumeFlight();

    Ref<SceneObject> collidedObj;  // the hurdle last crashed into

    static inline SharedState::Reset resetShared{[] { Instance = {}; }};
};

}  // namespace contrail
