/*
 * Plays the consent flow from the desktop options. Update comes first, since CanRequestAds and the
 * privacy status depend on the _updated flag it sets. The two forms are overlays that report back
 * when closed; where no form is shown, the answer goes through the ticker instead.
 */
#include "platform/standins/stand_in_consent_service.hpp"

#include "platform/standins/stand_in_overlay.hpp"
#include "platform/standins/stand_in_ticker.hpp"

namespace platform {

void StandInConsentService::Update(const ConsentRequestParameters&, ConsentCallback onComplete) {
    _ticker.After(0, [this, onComplete] {
        std::optional<FormError> error;
        // A failed update leaves _updated as it was, so an earlier success still counts.
        if (_options.consentError)
            error = FormError{2, "Consent information could not be updated (desktop setting)."};
        else
            _updated = true;
        if (onComplete) onComplete(error);
    });
}

void StandInConsentService::LoadAndShowConsentFormIfRequired(ConsentCallback onDismissed) {
    if (!_options.consentRequired || _answered) {
        _ticker.After(0, [onDismissed] {
            if (onDismissed) onDismissed(std::nullopt);
        });
        return;
    }
    StandInOverlay::Options o;
    o.name = "consent";
    o.title = "YOUR PRIVACY";
    o.body = "This game and its partners use data to show ads.\nDo you consent?";
    // Without a close button the player leaves by an answer, which sets _answered.
    o.closeButton = false;
    // Either answer keeps the form from being shown again during this run; CanRequestAds follows
    // the options, not the choice.
    o.answers = {{"CONSENT", [this] { _answered = true; }}, {"DO NOT CONSENT", [this] { _answered = true; }}};
    o.onClosed = [onDismissed](bool) {
        if (onDismissed) onDismissed(std::nullopt);
    };
    StandInOverlay::Open(_engine, std::move(o));
}

PrivacyOptionsRequirementStatus StandInConsentService::GetPrivacyOptionsRequirementStatus() const {
    if (!_updated) return PrivacyOptionsRequirementStatus::Unknown;
    return _options.privacyOptionsRequired ? PrivacyOptionsRequirementStatus::Required
                                           : PrivacyOptionsRequirementStatus::NotRequired;
}

void StandInConsentService::ShowPrivacyOptionsForm(ConsentCallback onDismissed) {
    // Unknown fails here too, so Update must have succeeded before the form can open.
    if (GetPrivacyOptionsRequirementStatus() != PrivacyOptionsRequirementStatus::Required) {
        _ticker.After(0, [onDismissed] {
            if (onDismissed) onDismissed(FormError{5, "Privacy options form is not required."});
        });
        return;
    }
    StandInOverlay::Options o;
    o.name = "privacyOptions";
    o.title = "PRIVACY OPTIONS";
    o.body = "Change how this game and its partners use your data.";
    // No action is attached: whichever is picked, this service's state stays the same.
    o.answers = {{"CONSENT", nullptr}, {"DO NOT CONSENT", nullptr}};
    o.onClosed = [onDismissed](bool) {
        if (onDismissed) onDismissed(std::nullopt);
    };
    StandInOverlay::Open(_engine, std::move(o));
}

}  // namespace platform
