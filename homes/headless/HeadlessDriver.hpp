// The run without a display: the software renderer at the screen's size, silence, the frames and input
// of an automation script at 60 virtual frames a second, and addresses logged rather than opened.
// The clock follows the frames, and a run that cannot keep what it plays does not start: checking what
// the game keeps is what scripted runs are for.
#pragma once

#include <string>

#include "app/core/Home.hpp"

class HeadlessDriver : public Driver {
  public:
    // script: the automation script's file, "-" for standard input.
    HeadlessDriver(std::string script, int width, int height);

    std::unique_ptr<engine::AudioBackend> MakeAudio() const override;
    bool ClockFollowsFrames() const override { return true; }
    std::unique_ptr<platform::AddressOpener> MakeAddressOpener() const override;
    bool NeedsKeptProgress() const override { return true; }
    int Run(GameApp& app) override;

  private:
    std::string _script;
    int _width;
    int _height;
};
