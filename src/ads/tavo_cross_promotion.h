// `Tavo_CrossPromotion`: the panel that cycles through the publisher's other games and opens the
// shown one's store page. `Games` is one entry of the promoted list, read from a developer file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace contrail {

// One promoted game. `Icon` is the picture resource the icon images show, empty when the game
// has no picture. `AppID` is kept but not used.
struct Games {
    std::string Name;
    std::string Icon;
    std::string BundleID;
    std::string AppID;

    Games() = default;
    Games(std::string name_c, std::string icon_c, std::string bundleid_c, std::string appid_c)
        : Name(std::move(name_c)),
          Icon(std::move(icon_c)),
          BundleID(std::move(bundleid_c)),
          AppID(std::move(appid_c)) {}
};

// The publisher accounts; each name is its developer file's name and its icon folder's name.
enum class Developers {
    NimbusForge = 0,
    HarborLark = 1,
    QuillpineGames = 2,
    MossbrickStudio = 3,
    AmberWhistle = 4
};

enum class Promo { Banner = 0, Frame = 1 };

// The account's name; empty for a value that names no account.
std::string_view developerName(Developers developer);

// Where a promoted game's page lives: the store's app-details page, on every platform.
inline constexpr std::string_view kAppStoreHost = "https://store.example.com";
// kAppStoreHost + "/store/apps/details?id=" + the bundle id, escaped so that it stays one value.
std::string appDetailsLink(std::string_view bundleId);

inline constexpr std::string_view kDeveloperFilesFolder = "CrossPromotion/Developers/";
inline constexpr std::string_view kIconsFolder = "CrossPromotion/Icons/";

// The shape of a package identifier: two or more dot-separated parts, each a letter followed by
// letters, digits or underscores, 150 characters at most. Only such an id builds a store link
// or an icon path.
bool isPackageIdentifier(std::string_view id);

// The games of a developer file's text, in display order, each with the icon found under
// `developer`'s folder (none when there is no picture). Nothing, with an error naming `file`,
// when the text is larger than 1 MB, not well-formed XML, nested deeper than 32 levels, without
// a list or with a game lacking one of its elements. Games past the hundredth are left out with
// an error; a game whose bundle id is no package identifier is left out with a warning.
std::optional<std::vector<Games>> readPromoGames(std::string_view text, std::string_view developer,
                                                 const std::string& file);

class Tavo_CrossPromotion : public ComponentOf<Tavo_CrossPromotion> {
  public:
    bool EnabePromotion = false;
    Developers Developr = Developers::NimbusForge;
    Promo PromoType = Promo::Banner;
    float RepeatRate = 5;  // seconds between two rotation steps
    Ref<SceneObject> PromotionPanel;
    Ref<SceneObject> BannerPanel;
    Ref<SceneObject> FramePanel;
    Ref<Image> Icon_banner;
    Ref<Image> Icon_frame;
    Ref<Text> Name_banner;
    std::string DeveloperFile;  // the developer file's text, once this panel has read it

    // Shared by every panel for the whole run: the first panel to start fills the list.
    static inline bool Initialized = false;
    static inline std::vector<Games> PromoGames;

    std::string promoLink;  // the store page of the game shown last; empty before the first step
    std::string promoName;
    int index = 0;  // the game shown next

    void start() override;
    // Bound to the panel's button. Before the first game is shown there is nothing to open.
    void OpenPromoGame();

  private:
    // Reads the list of `Developr` into `PromoGames`; false, logged, when the file is missing or
    // malformed, and then the list is left as it was.
    bool GetGames();
    void RepeatPromo();

    static inline SharedState::Reset resetShared{[] {
        Initialized = false;
        PromoGames.clear();
    }};
};

}  // namespace contrail
