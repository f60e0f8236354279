// What the play harness reads of the game after a frame: the run, the plane, the panels, the
// giant ships, the SDK's overlays and the store, as plain values. This is the one place in the
// program that reads the game's own classes (through their shared instances); the checks, the
// summary and the state digest work on this record alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"

namespace contrail {

// An axis-aligned box in world space.
struct WorldBox {
    Vec3 min, max;
    bool containsXZ(Vec3 p, float margin = 0) const {
        return p.x >= min.x - margin && p.x <= max.x + margin && p.z >= min.z - margin &&
               p.z <= max.z + margin;
    }
    bool overlapsXZ(const WorldBox& o, float margin = 0) const {
        return min.x - margin <= o.max.x && o.min.x <= max.x + margin &&
               min.z - margin <= o.max.z && o.min.z <= max.z + margin;
    }
};

class BoxCollider;
class MeshRenderer;
// World bounds of a collider's box, and of a renderer's box.
WorldBox boxOf(const BoxCollider& c);
WorldBox boxOf(const MeshRenderer& m);

struct ShipState {
    Vec3 position;
    bool controllerOn = false;
    std::vector<WorldBox> zones;  // its group's "GaintShipArea" triggers
};

// Every giant ship of the scene, up or not, in the same order each frame: what it takes to see
// one met and sunk.
struct ShipRecord {
    bool up = false;  // active in the hierarchy
    float hits = 0;   // player shots it has taken
};

// A modal panel on screen: what a click anywhere must land on while it is up.
struct ModalPanel {
    std::string name;
    Ref<SceneObject> object;
};

struct PlayState {
    std::string scene;
    int loads = 0;           // scene loads of this launch so far (set by the session)
    std::int64_t frame = 0;  // of this launch
    double gameSeconds = 0;
    float timeScale = 1;

    // The store.
    float kilometersRecord = 0;
    float bestScore = 0;
    int coins = 0;
    long long goalCoins = 0;  // paid for goals met, since the program started

    // The run (a game-play scene is loaded).
    bool run = false;
    bool started = false;         // the countdown has begun
    bool countdownShown = false;  // the countdown's label is up
    std::string countdownText;
    bool died = false;         // the plane is down
    bool respawning = false;   // a respawn is under way
    bool endPending = false;   // the run is over, its panel still to come
    bool overUp = false;       // the run-over panel
    bool reviveUp = false;     // the revive offer
    bool pauseUp = false;      // the pause panel
    bool selectionUp = false;  // the plane selection
    float distance = 0;
    std::string distanceText;
    float fuel = 0;
    float fuelMax = 0;
    int runCoins = 0;
    std::string runCoinsText;
    std::string totalCoinsText;
    int lives = 0;
    int hits = 0;              // enemy shots taken
    bool hurdleCrash = false;  // a hurdle crash is being handled
    bool enemyCrash = false;   // an enemy or asteroid crash is being handled
    bool inShipZone = false;   // the plane's own record of being in the giant ship's zone
    bool shooting = false;
    int gameOverPlays = 0;         // plays of the run-over sound since the scene loaded
    bool soundOn = true;           // sound effects are on
    bool warningUp = false;        // the giant ship's warning
    std::vector<ShipState> ships;  // giant ships active in the scene
    std::vector<ShipRecord> allShips;
    int enemies = 0;      // live enemies (active, tagged "Enemy")
    int projectiles = 0;  // shots in flight, the plane's and the enemies'
    int playerShots = 0;  // the plane's shots in flight

    // What the rules are reckoned from.
    float barMax = 0;      // the distance bar's end
    float ownSpeed = 0;    // the selected plane's upgraded speed
    float ownFuel = 0;     // the selected plane's upgraded tank
    float speed = 0;       // the plane controller's forward speed
    bool booster = false;  // the booster runs
    bool slowKilometer = false;
    bool shield = false;      // a shield is up
    bool fireShown = false;   // the crash fire on the plane
    bool wreckShown = false;  // the plane's wreck model
    int livesShown = -1;      // lives the HUD shows; -1 when it has no lives row
    int livesRow = 0;         // lives the HUD's row can show

    // The plane that flies.
    bool plane = false;
    Vec3 planePosition;
    Vec3 planeForward;
    bool planeActive = false;
    bool bodyShown = false;  // its model is active, drawn and not blacked out
    float minLimit = 0, maxLimit = 0;
    bool startMoving = false;
    bool stopped = false;              // forward motion suspended (end of the giant ship's zone)
    std::vector<WorldBox> planeBoxes;  // its colliders that count as the plane on the track

    // Modal panels up, in drawing order.
    std::vector<ModalPanel> modals;
    // The SDK's full-screen ad, while one shows.
    Ref<SceneObject> fullScreenAd;
};

// The objects of the plane that count as the plane on the track, kept while the scene's objects
// stay as they were.
struct PlaneParts {
    const SceneObject* root = nullptr;
    std::uint64_t scene = 0, changes = 0;
    std::vector<SceneObject*> tagged;  // in the order a walk from the root meets them
    std::vector<SceneObject*> open;    // the walk's objects still to look at
};

// Reads the state of the engine's scene after each step. It keeps what a scene is made of
// from one frame to the next; tell it of every scene load.
class PlayReader {
  public:
    void sceneLoaded() {
        dirty_ = true;
        countedScene_ = nullptr;
    }
    PlayState read(Engine& engine);
    // The same into `into`, whose strings and lists keep their room: the harness reads every
    // frame.
    void read(Engine& engine, PlayState& into);

  private:
    bool dirty_ = true;
    std::vector<Ref<Component>> ships_;  // the giant ships' controllers, active or not
    Ref<Component> lives_;               // the HUD's lives row
    // The objects a frame's counts and dialogs can come from (enemies, shots, the SDK's
    // dialogs), in scene order: made again whenever the scene's objects change, so a frame
    // reads these rather than every object.
    // Names and tags change only with the scene's objects: what each is, is read with them.
    enum class Dialog : std::uint8_t { None, Consent, Ad, Settings, Stats };
    struct Counted {
        SceneObject* object;
        bool enemy, shot, playerShot;
        Dialog dialog;
    };
    std::vector<Counted> counted_;
    PlaneParts plane_;
    const Scene* countedScene_ = nullptr;
    std::uint64_t countedChanges_ = 0;
};

// The object path for messages: "RunOverPanel/RestartButton".
std::string objectPath(const SceneObject& o);

// A digest of the state that matters from one second to the next: the scene and clock, the
// store's figures, the run's figures and flags, the plane's position, the giant ships, the live
// enemies and shots, and the panels up. The same launch played again gives the same digests;
// the play harness and the replays both take theirs with this.
std::uint64_t stateDigest(const PlayState& s);

}  // namespace contrail
