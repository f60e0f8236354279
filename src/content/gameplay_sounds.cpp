// The run's sounds, as content. Music and effects sit under a holder each, which is how the
// sound settings tell them apart.
#include "content/gameplay_sounds.h"

#include "content/scene_kit.h"
#include "progress/sounds_setting.h"
#include "run/game_manager.h"

namespace contrail {

namespace {

using namespace kit;

void buildMusic(Scene& s, GameManager& gm, SceneObject& music) {
    gm.gamePlay = sound(s, music, "GamePlayMusic", "music_run", true, 0.6f);
    gm.mainMenu = sound(s, music, "MenuMusic", "music_menu", true, 0.6f);
    // Of the three tunes only this one has the flag set here. The game-play and selection tunes
    // are left as `sound` makes them.
    gm.mainMenu->playOnWake = true;
    gm.playerSelectionSound = sound(s, music, "SelectionMusic", "music_menu", true, 0.6f);
}

// The effects' volumes are set so that each sits a little above the music (which plays at 0.6)
// and a volley of shots with an explosion on top stays clear of clipping.
void buildSoundEffects(Scene& s, GameManager& gm, SceneObject& sfx) {
    gm.countDown = sound(s, sfx, "CountDown", "countdown", false, 0.6f);
    gm.boosterSOund = sound(s, sfx, "Booster", "pickup");
    gm.endCoinsSound = sound(s, sfx, "EndCoins", "coin");
    gm.bestScoreSound = sound(s, sfx, "BestScore", "coin");
    gm.gameOverSound = sound(s, sfx, "GameOver", "game_over");
    gm.shieldSound = sound(s, sfx, "Shield", "pickup");
    gm.fuelPickSound = sound(s, sfx, "FuelPick", "pickup");
    gm.shipSound = sound(s, sfx, "Ship", "buzzer", false, 0.6f);
    gm.buzzerSound = sound(s, sfx, "Buzzer", "buzzer", false, 0.6f);
    gm.playerDestroySound = sound(s, sfx, "PlayerDestroy", "explosion", false, 0.8f);
    for (int i = 0; i < 2; ++i)
        gm.shootSounds.push_back(sound(s, sfx, "Shot", "shot", false, 0.3f));
    for (int i = 0; i < 2; ++i)
        gm.explosionSounds.push_back(sound(s, sfx, "Boom", "explosion", false, 0.7f));
}

}  // namespace

// The order matters: the loops at the end read the holders' children once, so a source created
// after them would be missed by the sound settings.
void buildSounds(Scene& s, GameManager& gm) {
    SceneObject& music = s.create("Music");
    SceneObject& sfx = s.create("SoundEffects");
    buildMusic(s, gm, music);
    buildSoundEffects(s, gm, sfx);
    auto& settings = s.create("SoundsSetting").addComponent<SoundsSetting>();
    // Whatever sits under a holder is collected, so a new sound needs no extra line here, but
    // under the wrong holder it would follow the wrong switch.
    for (SceneObject* o : music.children())
        settings.audios.push_back(o->getComponent<AudioSource>());
    // Despite its name, `btnAudios` receives all the effects of the run, explosions and shots
    // included.
    for (SceneObject* o : sfx.children())
        settings.btnAudios.push_back(o->getComponent<AudioSource>());
}

}  // namespace contrail
