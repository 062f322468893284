// Small helpers that reach into the operating system.
#pragma once

#include <string>

namespace platform {
class OsBridge;
}

class Utilities {
  public:
    // The engine's player class, whose static field "currentActivity" is the running activity.
    static inline const std::string mainActivityClassName = "org.quorvex.engine.PlayerActivity";

    // Opens the system's notification settings page of this game. A failing bridge call throws
    // platform::OsBridgeError to the caller; every handle taken so far is released first.
    static void OpenNotificationSettings(platform::OsBridge& bridge);
};
