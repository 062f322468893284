// The cross-promotion popup. Until its fetch and cache land, nothing is fetched and resuming does nothing.
#include "game/Game.hpp"

engine::Routine Game::WWWBannerInfo() { co_return; }

void Game::OnResume() {}
