// Cross-promotion: the developer file is read once per run into the shared list, and each panel
// rotates through it on its own timer.
#include "ads/tavo_cross_promotion.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "platform/engine/log.h"
#include "platform/services/assets.h"
#include "platform/services/device.h"

namespace contrail {

namespace {

// What a developer file may be: a publisher's list of a few games, never a burden on the menu.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;
constexpr const char* kMaxFileText = "1 MB";
constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxGames = 100;
// Store identifiers stay well below this; anything longer is not one.
constexpr std::size_t kMaxBundleIdLength = 150;

// The next node after `n` in document order within `root`, children first; null at the end.
// A walk by links, not by recursion: a file nested tens of thousands deep must not take the
// stack with it.
pugi::xml_node nextInside(pugi::xml_node n, const pugi::xml_node& root) {
    if (n.first_child()) return n.first_child();
    while (n != root) {
        if (n.next_sibling()) return n.next_sibling();
        n = n.parent();
    }
    return {};
}

// The text of an element and of everything inside it, in document order.
void appendText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node n = nextInside(node, node); n; n = nextInside(n, node))
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
}

// How deep the document's nodes go (its top-level nodes are at depth 1).
int depthOf(const pugi::xml_document& doc) {
    int deepest = 0;
    int depth = 0;
    for (pugi::xml_node n = doc.first_child(); n;) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Up until there is a next sibling, leaving a level each step.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (!n || n == doc) break;
        n = n.next_sibling();
        --depth;
    }
    return deepest;
}

// A value from the file as a message shows it: one line, cut short.
std::string shownValue(std::string_view text) {
    std::string out = "'";
    for (char c : text.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
        out += u < 0x20 || u == 0x7f ? '?' : c;
    }
    return out + (text.size() > 40 ? "...'" : "'");
}

// Surrounding white space is layout, never part of a name or an identifier.
std::string trimmed(std::string s) {
    constexpr const char* space = " \t\r\n";
    s.erase(s.find_last_not_of(space) + 1);  // all space: npos + 1 erases everything
    s.erase(0, s.find_first_not_of(space));
    return s;
}

pugi::xml_node lastElementChild(const pugi::xml_node& node) {
    for (pugi::xml_node n = node.last_child(); n; n = n.previous_sibling())
        if (n.type() == pugi::node_element) return n;
    return {};
}

void failed(const std::string& file, const std::string& why) {
    Log::error("Cross-promotion: developer file '" + file + "' " + why +
               "; the promotion panel stays hidden");
}

}  // namespace

bool isPackageIdentifier(std::string_view id) {
    if (id.empty() || id.size() > kMaxBundleIdLength) return false;
    int parts = 0;
    bool partStart = true;
    for (char c : id) {
        const auto u = static_cast<unsigned char>(c);
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        const bool digit = u >= '0' && u <= '9';
        if (partStart) {
            if (!letter) return false;
            partStart = false;
            ++parts;
        } else if (c == '.') {
            partStart = true;
        } else if (!letter && !digit && c != '_') {
            return false;
        }
    }
    return !partStart && parts >= 2;
}

std::string_view developerName(Developers developer) {
    switch (developer) {
        case Developers::NimbusForge:
            return "NimbusForge";
        case Developers::HarborLark:
            return "HarborLark";
        case Developers::QuillpineGames:
            return "QuillpineGames";
        case Developers::MossbrickStudio:
            return "MossbrickStudio";
        case Developers::AmberWhistle:
            return "AmberWhistle";
    }
    return {};
}

std::string appDetailsLink(std::string_view bundleId) {
    // Package identifiers are letters, digits, dots and underscores; anything else is escaped so
    // that a stray '&' or '#' cannot add to or cut the query.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string link = std::string(kAppStoreHost) + "/store/apps/details?id=";
    for (char c : bundleId) {
        auto u = static_cast<unsigned char>(c);
        bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                     u == '.' || u == '_' || u == '-' || u == '~';
        if (plain) {
            link += c;
        } else {
            link += '%';
            link += hex[u >> 4];
            link += hex[u & 0xF];
        }
    }
    return link;
}

std::optional<std::vector<Games>> readPromoGames(std::string_view text, std::string_view developer,
                                                 const std::string& file) {
    if (text.size() > kMaxFileBytes) {
        failed(file, std::string("is larger than ") + kMaxFileText);
        return std::nullopt;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        failed(file, std::string("is not well-formed XML (") + parsed.description() +
                         " at offset " + std::to_string(parsed.offset) + ")");
        return std::nullopt;
    }
    if (depthOf(doc) > kMaxDepth) {
        failed(file, "nests deeper than " + std::to_string(kMaxDepth) + " levels");
        return std::nullopt;
    }
    const pugi::xml_node list = lastElementChild(doc);
    if (!list) {
        failed(file, "has no list element");
        return std::nullopt;
    }

    // Read whole before anything is kept, so a broken file leaves no half list behind.
    static constexpr std::array<const char*, 3> fields{"name", "bundleid", "appid"};
    std::vector<Games> games;
    std::size_t position = 0;
    for (pugi::xml_node game : list.children()) {
        if (game.type() != pugi::node_element) continue;
        if (position == kMaxGames) {
            Log::error("Cross-promotion: developer file '" + file + "' has more than " +
                       std::to_string(kMaxGames) + " games; only the first " +
                       std::to_string(kMaxGames) + " are read");
            break;
        }
        std::array<std::string, 3> values;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            pugi::xml_node element = game.child(fields[f]);
            if (!element) {
                failed(file, "game " + std::to_string(position) + " <" + game.name() +
                                 "> has no <" + fields[f] + "> element");
                return std::nullopt;
            }
            appendText(element, values[f]);
            values[f] = trimmed(std::move(values[f]));
        }
        if (!isPackageIdentifier(values[1])) {
            Log::warning("Cross-promotion: developer file '" + file + "' game " +
                         std::to_string(position) + ": bundle id " + shownValue(values[1]) +
                         " is not a package identifier; the game is skipped");
            ++position;
            continue;
        }
        std::string icon = std::string(kIconsFolder) + std::string(developer) + "/" + values[1];
        // Loaded now, once per run; the images draw it from the same cache.
        if (!Assets::loadPicture(icon)) icon.clear();
        games.emplace_back(std::move(values[0]), std::move(icon), std::move(values[1]),
                           std::move(values[2]));
        ++position;
    }
    return games;
}

void Tavo_CrossPromotion::start() {
    if (!Initialized && !GetGames()) {
        // Nothing to show: a hidden panel rather than an empty one.
        if (PromotionPanel) PromotionPanel->setActive(false);
        return;
    }
    if (EnabePromotion) {
        callRepeating("RepeatPromo", 1.0f, RepeatRate, [this] { RepeatPromo(); });
        PromotionPanel->setActive(true);
        if (PromoType == Promo::Frame) {
            FramePanel->setActive(true);
            BannerPanel->setActive(false);
        } else if (PromoType == Promo::Banner) {
            BannerPanel->setActive(true);
            FramePanel->setActive(false);
        }
    } else {
        PromotionPanel->setActive(false);
    }
}

bool Tavo_CrossPromotion::GetGames() {
    const std::string_view developer = developerName(Developr);
    if (developer.empty()) {
        Log::error("Cross-promotion: Developr " + std::to_string(static_cast<int>(Developr)) +
                   " names no publisher account; the promotion panel stays hidden");
        return false;
    }
    const std::string file = std::string(kDeveloperFilesFolder) + std::string(developer);
    const auto found = Assets::find(file, {".xml", ".txt", ".json"});
    std::error_code sizeError;
    if (found && std::filesystem::file_size(*found, sizeError) > kMaxFileBytes && !sizeError) {
        failed(file, std::string("is larger than ") + kMaxFileText);
        return false;
    }
    std::optional<std::string> text = found ? Assets::loadText(file) : std::nullopt;
    if (!text) {
        failed(file, "is missing or unreadable");
        return false;
    }
    if (text->size() > kMaxFileBytes) {  // it grew since it was measured
        failed(file, std::string("is larger than ") + kMaxFileText);
        return false;
    }
    DeveloperFile = std::move(*text);
    std::optional<std::vector<Games>> games = readPromoGames(DeveloperFile, developer, file);
    if (!games) return false;
    PromoGames = std::move(*games);
    Initialized = true;
    Log::info("Cross-promotion: " + std::to_string(PromoGames.size()) + " games from '" + file +
              "'");
    return true;
}

void Tavo_CrossPromotion::RepeatPromo() {
    if (PromoGames.empty()) return;
    const Games& game = PromoGames.at(static_cast<std::size_t>(index));
    if (PromoType == Promo::Banner) {
        Icon_banner->picture = game.Icon;
        promoName = game.Name;
        Name_banner->text = promoName;
    } else if (PromoType == Promo::Frame) {
        Icon_frame->picture = game.Icon;
        promoName = game.Name;
    }
    promoLink = appDetailsLink(game.BundleID);
    index = index == static_cast<int>(PromoGames.size()) - 1 ? 0 : index + 1;
}

void Tavo_CrossPromotion::OpenPromoGame() {
    if (promoLink.empty()) {
        Log::warning("Cross-promotion: no game shown yet, nothing to open");
        return;
    }
    Device::openUrl(promoLink);
}

}  // namespace contrail
