// Small helpers that reach into the operating system.
#pragma once

#include <string>

#include "base/result.hpp"

namespace platform {
class OsBridge;
}

class Utilities {
  public:
    // The engine's player class, whose static field "currentActivity" is the running activity.
    static inline const std::string mainActivityClassName = "org.quorvex.engine.PlayerActivity";

    // Opens the system's notification settings page of this game. Stops at the first bridge call that
    // fails and says why; every handle taken so far is released first.
    static qv::Status OpenNotificationSettings(platform::OsBridge& bridge);
};
