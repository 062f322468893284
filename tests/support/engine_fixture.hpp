// A windowless engine at exact 1/60 s frames, with the error log captured.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/virtual_driver.hpp"

namespace qvtest {

// Collects error messages for as long as it lives, then puts the previous sink back. Other levels
// are dropped. The sink holds this object's address, so the object must stay where it was built.
class LogCapture {
  public:
    LogCapture() {
        _previous = engine::SetLogSink([this](engine::LogLevel level, const std::string& message) {
            if (level == engine::LogLevel::Error) errors.push_back(message);
        });
    }
    ~LogCapture() { engine::SetLogSink(std::move(_previous)); }
    std::vector<std::string> errors;

  private:
    engine::LogSink _previous;
};

struct EngineFixture {
    EngineFixture() : engine(Options()), driver(engine) {}
    static engine::EngineOptions Options() {
        engine::EngineOptions options;
        // A fixed seed makes random outcomes repeat from run to run.
        options.seed = 12345;
        return options;
    }
    engine::Element& Box(const std::string& name, engine::Vector2 position, engine::Vector2 size,
                         engine::Element* parent = nullptr) {
        engine::Element& e = engine.CreateElement(name);
        e.localPosition = position;
        e.size = size;
        e.AddImage();
        if (parent) e.SetParent(parent);
        return e;
    }

    // The order of these members matters: the log is built first and destroyed last, so it also
    // catches errors from the engine's own start and teardown, and the driver needs an engine that
    // already exists.
    LogCapture log;
    engine::Engine engine;
    engine::VirtualDriver driver;
};

}  // namespace qvtest
