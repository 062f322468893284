/*
 * Turns build settings into the machine's fixed strings at program start; each phone review
 * address embeds the same application id as its constant, so a changed id reaches both together.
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
const std::string Game::IOS_REVIEW_URL = std::string("itms-apps://itunes.apple.com/app/id") + settings::APPLE_ID;
