// The flyover behind the menus.
#include "content/flyover.h"

#include <cmath>

#include "content/models.h"
#include "content/scene_kit.h"
#include "platform/engine/time.h"
#include "platform/services/camera.h"
#include "platform/services/shadow.h"

namespace contrail {

using namespace kit;

namespace {

constexpr float kTile = 40;
constexpr float kFrom = -120, kTo = 640;  // the stretch of ground laid, along z
constexpr float kWidth = 90;

// A fixed scatter, the same every launch: the menus leave the run's random numbers alone.
float scatter(int i) {
    float v = std::sin(static_cast<float>(i) * 12.9898f) * 43758.5453f;
    return v - std::floor(v);
}

void buildGround(Scene& s, SceneObject& ground, float loop) {
    int n = 0;
    for (float z = kFrom; z < kTo; z += kTile, ++n) {
        Color c = (n % 2) ? palette::ground : palette::groundDark;
        solid(s, "Tile", {0, -0.5f, z + kTile / 2}, {kWidth, 1, kTile}, c, &ground);
        for (float side : {-1.0f, 1.0f})
            solid(s, "Verge", {side * (kWidth / 2 + 60), -0.6f, z + kTile / 2}, {120, 1, kTile},
                  palette::wideGround, &ground);
    }
    // Trees and hills in a pattern that repeats every `loop`, so that the jump back is not seen.
    const int perLoop = static_cast<int>(loop / 20);
    for (float z = kFrom; z < kTo; z += 20) {
        int k = static_cast<int>(std::lround((z - kFrom) / 20)) % perLoop;
        for (float side : {-1.0f, 1.0f}) {
            float x = side * (18 + 30 * scatter(k * 2 + (side > 0)));
            float h = 5 + 6 * scatter(k * 7 + 3);
            models::tree(marker(s, "Tree", {x, h / 2, z}, &ground), h);
        }
        if (k % 4 == 1)
            for (float side : {-1.0f, 1.0f})
                models::hill(marker(s, "Hill", {side * 75, 5, z}, &ground), 10);
    }
}

}  // namespace

void Flyover::update() {
    // Real frames: the menus move even while a pause left the clock standing.
    const float dt = Time::realFrameTime();
    clock_ += dt;
    travelled_ = std::fmod(travelled_ + speed * dt, loop);
    if (ground) ground->transform().setLocalPosition({0, 0, -travelled_});
    if (plane) {
        plane->transform().setLocalPosition(planeAt + Vec3{0, 0.4f * std::sin(clock_ * 1.3f), 0});
        Vec3 e = plane->transform().localEulerAngles();
        plane->transform().setLocalEulerAngles({e.x, e.y, 9 * std::sin(clock_ * 0.7f)});
    }
}

Flyover& buildFlyover(Scene& s, const PlanePaint& paint, const FlyoverView& view) {
    SceneObject& camObj = s.create("Main Camera");
    camObj.setTag("MainCamera");
    camObj.transform().setPosition(view.camera);
    camObj.transform().setEulerAngles(view.cameraAngles);
    auto& camera = camObj.addComponent<Camera>();
    camera.fieldOfView = 55;
    camera.fogStart = 100;
    camera.farClip = 420;

    SceneObject& root = s.create("Flyover");
    auto& fly = root.addComponent<Flyover>();
    SceneObject& ground = s.create("Ground", &root);
    buildGround(s, ground, fly.loop);
    fly.ground = ground;

    SceneObject& plane = s.create("Plane", &root);
    plane.transform().setPosition(view.plane);
    fly.planeAt = view.plane;
    plane.transform().setEulerAngles({0, view.planeTurn, 0});
    models::plane(plane, paint);
    models::canopy(s.create("Canopy", &plane), paint);
    auto& shadow = plane.addComponent<Shadow>();
    shadow.width = 5.6f;
    shadow.length = 4.2f;
    fly.plane = plane;
    return fly;
}

}  // namespace contrail
