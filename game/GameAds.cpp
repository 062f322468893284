// The ad between screens.
#include "game/AdBetweenScreens.hpp"
#include "game/Game.hpp"

void Game::ShowInterstitial(std::function<void()> callback) {
    ShowAdBetweenScreens(_adMob, _videoAds, std::move(callback));
}
