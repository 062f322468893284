#include "build_settings.hpp"
#include "game/Game.hpp"

const std::string Game::APPLE_ID = settings::APPLE_ID;
const std::string Game::APP_ID = settings::APP_ID;
const std::string Game::CROSS_URL = settings::CROSS_URL;
const std::string Game::REVIEW_URL = std::string("market://details?id=") + settings::APP_ID;
const std::string Game::DEVELOPER_URL = "market://search?q=pub:Morvane Interactive";
