/*
 * Defines the game's ids and its store and web addresses, some copied from the build settings and
 * some built around an id; being strings set up at program start, they must not be read by another
 * file's static initialisers, whose order is not fixed.
 */
#include "build_settings.hpp"
#include "game/Game.hpp"

const std::string Game::APPLE_ID = settings::APPLE_ID;
const std::string Game::APP_ID = settings::APP_ID;
const std::string Game::CROSS_URL = settings::CROSS_URL;
const std::string Game::REVIEW_URL = std::string("market://details?id=") + settings::APP_ID;
const std::string Game::DEVELOPER_URL = "market://search?q=pub:Morvane Interactive";
const std::string Game::WEB_REVIEW_URL = settings::WEB_REVIEW_URL;
const std::string Game::WEB_DEVELOPER_URL = settings::WEB_DEVELOPER_URL;
// The store's own search for the maker's games, as the other platform's store address does.
const std::string Game::IOS_DEVELOPER_URL =
    "itms-apps://search.itunes.apple.com/WebObjects/MZSearch.woa/wa/"
    "search?media=software&term=Morvane%20Interactive";
const std::string Game::IOS_REVIEW_URL = std::string("itms-apps://itunes.apple.com/app/id") + settings::APPLE_ID;
