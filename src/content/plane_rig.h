// A plane as the run flies it: the model, the wreck, the guns, the booster, the shield bubble,
// the crash fire, the hit sparks and the sensors ahead, with their colliders and behaviours.
#pragma once

#include <string>
#include <vector>

#include "content/plane_paint.h"
#include "platform/engine/scene.h"

namespace contrail {

class BulletPooling;
class MeshRenderer;
class PlaneController;
class PlaneDetection;

struct PlaneRig {
    SceneObject* root = nullptr;          // tagged "Player"; hidden until the manager shows it
    SceneObject* body = nullptr;          // child 0: the model, tilted by the controller
    SceneObject* wreck = nullptr;         // child 1: what a crash leaves
    SceneObject* fire = nullptr;          // crash fire
    SceneObject* shieldBubble = nullptr;  // tagged "ShieldParticle", with a trigger of its own
    SceneObject* flame = nullptr;         // booster effect, tagged "booster", with a trigger
    SceneObject* sparks = nullptr;        // played on a hit
    MeshRenderer* look = nullptr;         // the body's first renderer: its fuselage
    PlaneController* controller = nullptr;
    PlaneDetection* detection = nullptr;
    std::vector<BulletPooling*> guns;
    std::vector<BulletPooling*> boosterGuns;  // under a holder the booster shows
};

// Builds the plane `name` in `paint`, firing copies of `shot`, at the runway's start.
PlaneRig buildPlaneRig(Scene& s, const std::string& name, const PlanePaint& paint,
                       SceneObject& shot);

}  // namespace contrail
