// Reads the game's shared instances, its scene and the store into a plain record.
#include "app/play_state.h"

#include <charconv>
#include <string_view>

#include "contact/gaint_ship_controller.h"
#include "contact/plane_detection.h"
#include "content/gameplay_hud.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/physics/box_collider.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/preferences.h"
#include "progress/goals.h"
#include "progress/player_upgrade_manager.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"

namespace contrail {

namespace {

// An empty reference counts as not up, so callers may pass a panel that the scene never set.
bool up(const Ref<SceneObject>& o) {
    return o && o->activeInHierarchy();
}

// Each reference adds one entry to allShips, even when its ship is gone or inactive, so a ship
// keeps its place there from frame to frame while the list of references stands. Only active ships
// also get a full ShipState.
void readShips(const std::vector<Ref<Component>>& ships, PlayState& s) {
    for (const Ref<Component>& ref : ships) {
        auto* ship = dynamic_cast<GaintShipController*>(ref.get());
        s.allShips.push_back({ship && ship->object().activeInHierarchy(), ship ? ship->hits : 0});
        if (!ship || !ship->object().activeInHierarchy()) continue;
        ShipState st;
        st.position = ship->transform().position();
        st.controllerOn = ship->isActiveAndEnabled();
        // A ship's zones are looked for among the children of its own parent, so a ship without a
        // parent is listed with no zones.
        if (SceneObject* group = ship->object().parent()) {
            for (SceneObject* part : group->children()) {
                if (!part->activeInHierarchy() || !part->hasTag("GaintShipArea")) continue;
                if (auto zone = part->getComponent<BoxCollider>()) st.zones.push_back(boxOf(*zone));
            }
        }
        s.ships.push_back(std::move(st));
    }
}

// Without a plane instance this returns at once and the plane's fields keep their defaults, with
// s.plane left unset.
void readPlane(PlayState& s, PlaneParts& parts) {
    PlaneController* pc = PlaneController::Instance.get();
    if (!pc) return;
    SceneObject& root = pc->object();
    s.plane = true;
    s.planePosition = root.transform().position();
    s.planeForward = root.transform().forward();
    s.planeActive = root.activeInHierarchy();
    s.minLimit = pc->minPositionLimit;
    s.maxLimit = pc->maxpositionLimit;
    s.startMoving = pc->startMoving;
    s.stopped = pc->stop;
    // What of the plane touches the track: its own collider and, while they are up, the shield
    // bubble and the booster effect, which widen the limits as the plane does. Which objects
    // those are changes only with the scene's objects; whether they are up, every frame.
    const Scene& scene = root.scene();
    // The tagged parts are raw pointers, good only while the same root, scene and change count
    // stand. If any of the three differs, the list is built again before it is used.
    if (parts.root != &root || parts.scene != scene.id() ||
        parts.changes != scene.objectChanges()) {
        parts.root = &root;
        parts.scene = scene.id();
        parts.changes = scene.objectChanges();
        parts.tagged.clear();
        std::vector<SceneObject*>& open = parts.open;
        // The walk uses a list kept in parts instead of recursion, so its room is reused. It
        // starts with the root, which is therefore tested for the tags too.
        open.assign(1, &root);
        while (!open.empty()) {
            // The reference is to the object, not to the slot in the list, so it outlives both the
            // pop and the pushes that may move the list's storage.
            SceneObject& o = *open.back();
            open.pop_back();
            for (SceneObject* child : o.children()) open.push_back(child);
            if (o.hasTag("Player") || o.hasTag("ShieldParticle") || o.hasTag("booster"))
                parts.tagged.push_back(&o);
        }
    }
    for (SceneObject* o : parts.tagged) {
        if (!o->activeInHierarchy()) continue;
        if (auto c = o->getComponent<BoxCollider>(); c && c->isActiveAndEnabled())
            s.planeBoxes.push_back(boxOf(*c));
    }
    s.speed = pc->movingSpeed;
    // These parts are known by their place under the root: child 1 is read as the wreck, and child
    // 0 stands in for the body when planeBody is not set. Reordering the children would change
    // what is reported.
    s.wreckShown = root.childCount() > 1 && root.child(1).activeInHierarchy();
    SceneObject* body =
        pc->planeBody ? pc->planeBody.get() : (root.childCount() > 0 ? &root.child(0) : nullptr);
    if (body && body->activeInHierarchy()) {
        auto look = body->getComponent<MeshRenderer>();
        // An enabled renderer is not enough: a body coloured almost black counts as not shown.
        // Channels of 0.01 each add up to 0.03 and fail, while 0.02 each make 0.06 and pass.
        s.bodyShown = look && look->isActiveAndEnabled() &&
                      (look->material.r + look->material.g + look->material.b) > 0.05f;
    }
}

// The selected plane's value on an upgrade track: what is stored for it, or the scene's value
// before anything is.
float ownValue(std::size_t track) {
    PlayerUpgradeManager* upgrades = PlayerUpgradeManager::Instance.get();
    if (!upgrades) return 0;
    // A negative index becomes a huge one through the cast, so the single upper-bound test below
    // turns it away as well.
    const auto at = static_cast<std::size_t>(upgrades->planeIndex);
    if (at >= upgrades->planes.size() || track >= upgrades->planes[at].specs.size()) return 0;
    const auto& plane = upgrades->planes[at];
    const auto& spec = plane.specs[track];
    float stored = FloatPref{stored::upgradeValueKey(plane.PlaneName, spec.upgradeName)}.get();
    // A stored value of 0 or less counts as nothing stored.
    return stored > 0 ? stored : spec.Value;
}

// Lives as the HUD shows them: its lit icons (three images make one).
void readLivesShown(const LivesShown* lives, PlayState& s) {
    if (!lives || !lives->isActiveAndEnabled()) return;
    int lit = 0;
    for (const Ref<Image>& icon : lives->icons)
        if (icon && icon->isActiveAndEnabled() && icon->color == lives->live) ++lit;
    // Whole division drops a life that is only partly lit: 7 lit icons give 2 lives shown, and a
    // row of 9 icons has room for 3.
    s.livesShown = lit / 3;
    s.livesRow = static_cast<int>(lives->icons.size() / 3);
}

// Both the manager and the logic must exist. Otherwise s.run stays unset and neither the ships nor
// the plane are read, and RunFigures takes such a frame as one outside a run.
void readRun(const std::vector<Ref<Component>>& ships, PlayState& s, PlaneParts& parts,
             const LivesShown* lives) {
    GameManager* gm = GameManager::Instance.get();
    GameLogic* logic = GameLogic::Instance.get();
    if (!gm || !logic) return;
    s.run = true;
    s.started = gm->isGameStarted;
    if (gm->countDownText) {
        s.countdownShown = gm->countDownText->isActiveAndEnabled();
        s.countdownText = gm->countDownText->text;
    }
    s.died = GameManager::isDied;
    // The run's end shows first as this pending call, before a panel is up. RunFigures::losses
    // takes the frame where it turns true as the end of the run.
    s.endPending = gm->isCallPending("RevivePanel");
    s.overUp = up(gm->restartPanel);
    s.reviveUp = up(gm->revivePanel);
    s.pauseUp = up(gm->pausePanel);
    s.selectionUp = up(gm->playerSelectionPanel);
    if (logic->kilometerSlider) {
        s.distance = logic->kilometerSlider->value();
        s.barMax = logic->kilometerSlider->maxValue();
    }
    s.booster = GameLogic::booster;
    s.slowKilometer = GameLogic::slowKilometer;
    // The upgrade tracks are picked by position, 0 for speed and 1 for fuel, so the order of a
    // plane's specs matters here.
    s.ownSpeed = ownValue(0);
    s.ownFuel = ownValue(1);
    readLivesShown(lives, s);
    if (logic->kilometerText) s.distanceText = logic->kilometerText->text;
    if (logic->fuelSider) {
        s.fuel = logic->fuelSider->value();
        s.fuelMax = logic->fuelSider->maxValue();
    }
    s.runCoins = gm->gamePlayCoins;
    if (gm->CoinsCollectInGame) s.runCoinsText = gm->CoinsCollectInGame->text;
    if (gm->TotalCoinsCollect) s.totalCoinsText = gm->TotalCoinsCollect->text;
    s.hits = gm->hits;
    s.shooting = logic->isShooting;
    if (gm->gameOverSound) s.gameOverPlays = gm->gameOverSound->playCount();
    s.soundOn = SoundsSetting::soundOff;
    s.warningUp = gm->buzzerImage && up(Ref<SceneObject>(gm->buzzerImage->object()));
    // Without a PlaneDetection instance the lives and crash flags keep their defaults. RunFigures
    // finds losses by comparing these values with the last frame's.
    if (PlaneDetection* pd = PlaneDetection::Instance.get()) {
        s.lives = pd->lifes;
        s.respawning = pd->isSequenceRunning("ResetPlayer");
        s.hurdleCrash = pd->hurdleCollider;
        s.enemyCrash = pd->enemyCollider;
        s.inShipZone = pd->gaintShip;
        s.shield = pd->shield;
        s.fireShown = up(pd->fire);
    }
    readShips(ships, s);
    readPlane(s, parts);
    // The game's own panels go into the list first and read() appends the dialogs afterwards.
    // stateDigest hashes the names in list order, so changing this order changes the digest.
    if (s.pauseUp) s.modals.push_back({"PausePanel", gm->pausePanel});
    if (s.overUp) s.modals.push_back({"RunOverPanel", gm->restartPanel});
    // The revive offer opens as a part of the run-over panel: the two are one panel.
    if (s.reviveUp && !(s.overUp && gm->revivePanel->parent() == gm->restartPanel.get()))
        s.modals.push_back({"RevivePanel", gm->revivePanel});
}

}  // namespace

// Names are put in front while climbing to the root, giving "root/parent/name". An object without
// a parent gives its bare name.
std::string objectPath(const SceneObject& o) {
    std::string path = o.name();
    for (const SceneObject* p = o.parent(); p; p = p->parent()) path.insert(0, p->name() + "/");
    return path;
}

namespace {

// A box of `size` at `offset` from the transform, scaled and turned with it; axis-aligned
// bounds of its centre and half sizes (the track's boxes are not turned).
WorldBox worldBox(const Transform& t, Vec3 offset, Vec3 size) {
    // The offset is scaled before it is turned, so it follows the object's own axes. The half
    // sizes are scaled but not turned, and taken as absolute values, since a mirrored scale would
    // otherwise swap the corners: size 4 at scale -0.5 gives a half size of 1.
    Vec3 s = t.worldScale();
    Vec3 centre =
        t.position() + t.rotation() * Vec3{offset.x * s.x, offset.y * s.y, offset.z * s.z};
    Vec3 half{std::fabs(size.x * s.x) / 2, std::fabs(size.y * s.y) / 2,
              std::fabs(size.z * s.z) / 2};
    return {centre - half, centre + half};
}

}  // namespace

WorldBox boxOf(const BoxCollider& c) {
    return worldBox(c.transform(), c.center, c.size);
}

WorldBox boxOf(const MeshRenderer& m) {
    return worldBox(m.transform(), m.offset, m.size);
}

PlayState PlayReader::read(Engine& engine) {
    PlayState s;
    read(engine, s);
    return s;
}

namespace {

// `s` as a fresh record, its strings and lists emptied but keeping their room.
void clearKeepingRoom(PlayState& s) {
    // Moving the value out first saves its buffer from the assignment of a fresh PlayState below,
    // and clear() then empties it without giving up the room.
    auto keep = [](auto& v) {
        auto kept = std::move(v);
        kept.clear();
        return kept;
    };
    std::string scene = keep(s.scene), countdown = keep(s.countdownText),
                distance = keep(s.distanceText), runCoins = keep(s.runCoinsText),
                totalCoins = keep(s.totalCoinsText);
    std::vector<ShipState> ships = keep(s.ships);
    std::vector<ShipRecord> allShips = keep(s.allShips);
    std::vector<WorldBox> planeBoxes = keep(s.planeBoxes);
    std::vector<ModalPanel> modals = keep(s.modals);
    // Every other field returns to its default here, including loads, which playSession therefore
    // sets after each read. A new string or list field is still reset if it is not added to this
    // function, but loses its room.
    s = PlayState{};
    s.scene = std::move(scene);
    s.countdownText = std::move(countdown);
    s.distanceText = std::move(distance);
    s.runCoinsText = std::move(runCoins);
    s.totalCoinsText = std::move(totalCoins);
    s.ships = std::move(ships);
    s.allShips = std::move(allShips);
    s.planeBoxes = std::move(planeBoxes);
    s.modals = std::move(modals);
}

}  // namespace

// Fills a record that the caller reuses from frame to frame. The searches through the scene are
// cached, while the values and active flags are read anew on each call.
void PlayReader::read(Engine& engine, PlayState& s) {
    clearKeepingRoom(s);
    Scene& scene = engine.scene();
    // The ships and the lives row are searched for only when dirty_ is set, so one added later is
    // not seen until it is set again.
    if (dirty_) {
        ships_.clear();
        for (GaintShipController* ship : scene.findObjectsOfType<GaintShipController>(true))
            ships_.emplace_back(*ship);
        auto hud = scene.findObjectsOfType<LivesShown>(true);
        lives_ = hud.empty() ? Ref<Component>{} : Ref<Component>(*hud.front());
        dirty_ = false;
    }
    s.scene = scene.name();
    s.frame = engine.clock().frameCount;
    s.gameSeconds = engine.clock().seconds();
    s.timeScale = Time::timeScale();
    s.kilometersRecord = stored::KilometersRecord.get();
    s.bestScore = stored::BestScore.get();
    // As stored: the coins' handle repairs a balance below 0, and the checks look, not mend.
    s.coins = Preferences::getInt(stored::Coins.key);
    s.goalCoins = Goals::coinsPaid();
    // An empty lives_ comes through the cast as null, which readLivesShown accepts.
    readRun(ships_, s, plane_, dynamic_cast<const LivesShown*>(lives_.get()));
    // The SDK's dialogs lie over whatever scene is loaded, each an object of its own.
    Ref<SceneObject> consent, ad, settings, stats;
    using namespace std::string_view_literals;
    // As views, so that names of another length are told apart without comparing them.
    // Shots are copies of these two templates (which sit under an inactive holder).
    auto shot = [](std::string_view name) {
        return name == "PlayerBullet"sv || name == "EnemyBullet"sv;
    };
    auto dialog = [](std::string_view name) {
        return name == "SdkConsent"sv      ? Dialog::Consent
               : name == "SdkFullScreen"sv ? Dialog::Ad
               : name == "SettingsPanel"sv ? Dialog::Settings
               : name == "StatsPanel"sv    ? Dialog::Stats
                                           : Dialog::None;
    };
    // Walking the whole scene is the costly part, so it is repeated only when the scene or its
    // change count differs. The kept object pointers rely on that count too.
    if (&scene != countedScene_ || scene.objectChanges() != countedChanges_) {
        counted_.clear();
        scene.forEachObject([&](SceneObject& o) {
            // Only an object without a parent can be a dialog, so a nested object that shares one
            // of the names is not taken for one.
            Counted c{&o, o.hasTag("Enemy"sv), shot(o.name()), o.name() == "PlayerBullet"sv,
                      o.parent() ? Dialog::None : dialog(o.name())};
            if (c.enemy || c.shot || c.dialog != Dialog::None) counted_.push_back(c);
        });
        countedScene_ = &scene;
        countedChanges_ = scene.objectChanges();
    }
    for (const Counted& c : counted_) {
        SceneObject& o = *c.object;
        // An object already marked for destruction may still be in the scene, but no longer
        // counts. Activity is tested here and not in the walk, since it can change without a
        // rebuild.
        if (!o.activeInHierarchy() || o.destroyRequested()) continue;
        if (c.enemy) ++s.enemies;
        if (c.shot) ++s.projectiles;
        // A player's shot is counted twice on purpose of the two totals: in projectiles with the
        // enemy's, and here on its own.
        if (c.playerShot) ++s.playerShots;
        switch (c.dialog) {
            case Dialog::Consent:
                consent = o;
                break;
            case Dialog::Ad:
                ad = o;
                break;
            case Dialog::Settings:
                settings = o;
                break;
            case Dialog::Stats:
                stats = o;
                break;
            case Dialog::None:
                break;
        }
    }
    // The dialogs are appended in a fixed order, whatever order the walk met them in, so the list
    // does not depend on how the scene stores its objects.
    if (settings) s.modals.push_back({"SettingsPanel", settings});
    if (stats) s.modals.push_back({"StatsPanel", stats});
    if (consent) s.modals.push_back({"consent dialog", consent});
    if (ad) {
        s.modals.push_back({"full-screen ad", ad});
        s.fullScreenAd = ad;
    }
}

namespace {

// The digest's text: numbers as printf's %g writes them (six digits), fields apart.
class DigestText {
  public:
    DigestText& operator<<(double v) {
        // Six digits hide tiny differences: 0.1f widened to double is still written as 0.1, and
        // 123456789.0 becomes 1.23457e+08. sep() has left at least 64 bytes free, more than any
        // number written here needs.
        auto r = std::to_chars(buf_ + n_, buf_ + sizeof buf_, v, std::chars_format::general, 6);
        n_ = static_cast<std::size_t>(r.ptr - buf_);
        return sep();
    }
    DigestText& operator<<(std::int64_t v) {
        auto r = std::to_chars(buf_ + n_, buf_ + sizeof buf_, v);
        n_ = static_cast<std::size_t>(r.ptr - buf_);
        return sep();
    }
    DigestText& operator<<(bool v) { return *this << static_cast<std::int64_t>(v); }
    DigestText& operator<<(std::string_view v) {
        // Pending numbers are hashed first to keep the fields in order. The text then goes
        // straight to the hash, so its length is not bound by the buffer.
        hash({buf_, n_});
        n_ = 0;
        hash(v);
        return sep();
    }
    // Meant as the last call: the pending text is hashed but not emptied, so a second call would
    // mix it in again.
    std::uint64_t value() {
        hash({buf_, n_});
        return h_;
    }

  private:
    DigestText& sep() {
        // The mark keeps neighbouring fields apart: 12 and 3 give "12|3|", while 1 and 23 give
        // "1|23|".
        if (n_ < sizeof buf_) buf_[n_++] = '|';
        // Past 192 of the 256 bytes the buffer is hashed and started again. The hash works byte by
        // byte, so where the text is split does not affect the result.
        if (n_ > sizeof buf_ - 64) {
            hash({buf_, n_});
            n_ = 0;
        }
        return *this;
    }
    void hash(std::string_view text) {
        for (unsigned char c : text) h_ = (h_ ^ c) * 1099511628211ull;  // FNV-1a
    }
    char buf_[256];
    std::size_t n_ = 0;
    std::uint64_t h_ = 1469598103934665603ull;
};

}  // namespace

// The order and form of the fields are part of the digest, so adding, moving or retyping one
// changes the result for the same state. Fields left out, such as loads or planeForward, can
// differ unnoticed.
std::uint64_t stateDigest(const PlayState& s) {
    DigestText d;
    // Numbers are widened explicitly because a plain int would fit several overloads equally well
    // and not compile. The braces also refuse a conversion that could lose part of the value.
    d << std::string_view(s.scene) << s.frame << s.gameSeconds << double{s.timeScale}
      << double{s.kilometersRecord} << double{s.bestScore} << std::int64_t{s.coins}
      << double{s.distance} << double{s.fuel} << std::int64_t{s.runCoins} << std::int64_t{s.lives}
      << std::int64_t{s.hits} << s.died << s.respawning << s.overUp << s.reviveUp << s.pauseUp
      << s.warningUp << s.shooting << double{s.planePosition.x} << double{s.planePosition.y}
      << double{s.planePosition.z} << static_cast<std::int64_t>(s.ships.size())
      << std::int64_t{s.enemies} << std::int64_t{s.projectiles};
    // The names come last, so their count need not be written: one more open panel simply adds
    // more text.
    for (const ModalPanel& m : s.modals) d << std::string_view(m.name);
    return d.value();
}

}  // namespace contrail
