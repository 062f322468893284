// The game's debug log. Log calls exist only in builds configured with ENABLE_LOG; elsewhere they are
// empty inline functions that the compiler removes.
#pragma once

#include <string>

#ifdef ENABLE_LOG
#include "engine/log.hpp"
#endif

class Logger {
  public:
#ifdef ENABLE_LOG
    static constexpr bool ENABLE_LOGS = true;
    static void Log(const std::string& message) {
        engine::Log(message);
    }
    // The context names the object the message is about (an element, a component...).
    static void Log(const std::string& message, const void* context) {
        engine::Log(message + " [" + ContextText(context) + "]");
    }
#else
    static constexpr bool ENABLE_LOGS = false;
    static void Log(const std::string&) {}
    static void Log(const std::string&, const void*) {}
#endif

  private:
    static std::string ContextText(const void* context);
};
