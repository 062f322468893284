// The consent service: the user's consent information, the consent form and the privacy options form.
// Every callback arrives on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings consentDebugSettings;
};

struct FormError {
    int errorCode = 0;
    std::string message;
};

enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };

using ConsentCallback = std::function<void(std::optional<FormError>)>;

class ConsentService {
  public:
    virtual ~ConsentService() = default;
    // Refreshes the consent information; onComplete receives an error or none.
    virtual void Update(const ConsentRequestParameters& parameters, ConsentCallback onComplete) = 0;
    // Loads the consent form and shows it when the user's consent is required; onDismissed runs when it
    // has gone, or at once when no form was needed.
    virtual void LoadAndShowConsentFormIfRequired(ConsentCallback onDismissed) = 0;
    virtual bool CanRequestAds() const = 0;
    virtual PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const = 0;
    virtual void ShowPrivacyOptionsForm(ConsentCallback onDismissed) = 0;
};

}  // namespace platform
