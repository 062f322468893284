// The desktop's consent service: answers after a frame, draws a simple consent form when configured
// to need one, and a privacy options form when those are required.
#pragma once

#include "platform/consent_service.hpp"
#include "platform/standins/stand_in_options.hpp"

namespace engine {
class Engine;
}

namespace platform {

class StandInTicker;

class StandInConsentService : public ConsentService {
  public:
    StandInConsentService(engine::Engine& engine, StandInTicker& ticker, const StandInOptions& options)
        : _engine(engine), _ticker(ticker), _options(options) {}

    void Update(const ConsentRequestParameters& parameters, ConsentCallback onComplete) override;
    void LoadAndShowConsentFormIfRequired(ConsentCallback onDismissed) override;
    bool CanRequestAds() const override { return _updated && !_options.consentDenied; }
    PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override;
    void ShowPrivacyOptionsForm(ConsentCallback onDismissed) override;

  private:
    engine::Engine& _engine;
    StandInTicker& _ticker;
    const StandInOptions& _options;
    bool _updated = false;
    bool _answered = false;
};

}  // namespace platform
