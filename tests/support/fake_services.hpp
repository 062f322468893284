// Scripted stand-ins for the platform services: a test sets the outcomes (fill or no fill, errors,
// consent required, sign-in cancelled, permission granted...) and reads back the calls in order.
// Everything is delivered synchronously on the calling thread unless a fake says otherwise.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/address_opener.hpp"
#include "platform/ads_service.hpp"
#include "platform/consent_service.hpp"
#include "platform/games_service.hpp"
#include "platform/notification_service.hpp"
#include "platform/os_bridge.hpp"
#include "platform/video_ads_network.hpp"

namespace fakes {

// Calls as text lines, e.g. "LoadInterstitialAd unit-id".
using CallLog = std::vector<std::string>;

// As constructed, this fake plays the plainest case: the update brings no error, no form is due
// and ads may be requested. A test sets just the fields in which its case differs, and does so
// before the game asks, because the callbacks run inside the call.
class FakeConsentService : public platform::ConsentService {
  public:
    std::optional<platform::FormError> updateError;
    bool formRequired = false;
    std::optional<platform::FormError> formError;
    bool canRequestAds = true;
    platform::PrivacyOptionsRequirementStatus privacyStatus =
        platform::PrivacyOptionsRequirementStatus::NotRequired;
    std::optional<platform::FormError> privacyFormError;

    CallLog calls;
    // Optional, so a test can tell that no update was asked for from an update made with default
    // parameters.
    std::optional<platform::ConsentRequestParameters> lastParameters;
    int formsShown = 0;

    void Update(const platform::ConsentRequestParameters& parameters,
                platform::ConsentCallback onComplete) override;
    void LoadAndShowConsentFormIfRequired(platform::ConsentCallback onDismissed) override;
    bool CanRequestAds() const override;
    platform::PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override;
    void ShowPrivacyOptionsForm(platform::ConsentCallback onDismissed) override;
};

// Writes into a log it doesn't own, so that log has to outlive the view. In GameFixture the engine
// goes first and the fakes after it, which keeps this order.
class FakeBannerView : public platform::BannerView {
  public:
    // Takes the height by value: changing FakeAdsService::bannerHeight later doesn't alter a view
    // that already exists. Set heightInPixels on the view itself for that.
    FakeBannerView(CallLog& calls, float height) : heightInPixels(height), _calls(calls) {}
    void LoadAd(const platform::AdRequest&) override;
    float GetHeightInPixels() const override { return heightInPixels; }

    // Reports the outcome of a load, as the service does when it (re)loads on its own.
    void RaiseLoaded();
    void RaiseLoadFailed();

    float heightInPixels;
    bool fill = true;  // outcome of LoadAd, reported at once
    int loads = 0;

  private:
    CallLog& _calls;
};

// The test plays both the user and the service here. Show is the game's side of the exchange,
// while Close, FailToShow and Pay are called by the test afterwards, so it can look at the game
// while the ad is still up.
class FakeInterstitialAd : public platform::InterstitialAd {
  public:
    explicit FakeInterstitialAd(CallLog& calls) : _calls(calls) {}
    // Two flags, because the test switches canShow while destroyed tells of the ad's end.
    // Destruction wins: with canShow still true and destroyed true the answer is false.
    bool CanShowAd() const override { return canShow && !destroyed; }
    void Show() override;
    void Destroy() override;

    // What the user or the service does with the ad on screen.
    void Close();
    void FailToShow();
    void Pay(const std::string& currency, std::int64_t value);

    bool canShow = true;
    bool destroyed = false;
    int shows = 0;

  private:
    CallLog& _calls;
};

// Earning the reward and closing the ad are separate steps, so a test can close without a reward
// or look at the game's state between the two.
class FakeRewardedAd : public platform::RewardedAd {
  public:
    explicit FakeRewardedAd(CallLog& calls) : _calls(calls) {}
    bool CanShowAd() const override { return canShow && !destroyed; }
    void Show(std::function<void(const platform::Reward&)> onReward) override;
    void Destroy() override;

    void EarnReward();
    void Close();
    void FailToShow();

    bool canShow = true;
    bool destroyed = false;
    int shows = 0;

  private:
    CallLog& _calls;
    // Bridges the gap between Show, which is given the callback, and EarnReward, which takes no
    // arguments and needs one to report to.
    std::function<void(const platform::Reward&)> _onReward;
};

// Answers the game's ad requests from the outcome fields and keeps the objects it makes within the
// test's reach. An outcome has to be set before the request it concerns;
// GameFixtureOptions::scriptAds is the place for those that matter during construction, as it runs
// before the ad components are added.
class FakeAdsService : public platform::AdsService {
  public:
    // Scripted outcomes.
    platform::InitializationStatus initStatus;
    bool deferInitialization = false;  // true: CompleteInitialization() delivers it
    float bannerHeight = 150.0f;
    // For a view that already exists, the outcome of further loads is switched through its own
    // fill field.
    bool bannerFill = true;
    bool interstitialFill = true;
    bool rewardedFill = true;

    CallLog calls;
    std::vector<platform::RequestConfiguration> configurations;
    // Null until a banner has been created. The view knows nothing of this pointer and can't clear
    // it when its owner destroys it, so use it only while the owner still holds the view.
    FakeBannerView* banner = nullptr;  // owned by the caller of CreateBannerView
    std::vector<std::shared_ptr<FakeInterstitialAd>> interstitials;  // every one delivered, in order
    // Shared ownership, as for the interstitials: the test can still read destroyed and shows
    // after the game has let go of its own pointer.
    std::vector<std::shared_ptr<FakeRewardedAd>> rewardeds;
    // Counted apart from the list above, since a load without fill delivers no ad and so leaves no
    // entry there.
    int interstitialLoads = 0;
    int rewardedLoads = 0;

    void CompleteInitialization();

    void SetRaiseAdEventsOnMainThread(bool onMainThread) override;
    void Initialize(std::function<void(const platform::InitializationStatus&)> onComplete) override;
    void SetRequestConfiguration(const platform::RequestConfiguration& configuration) override;
    platform::AdSize GetPortraitAnchoredAdaptiveBannerSizeAtFullWidth() override;
    std::unique_ptr<platform::BannerView> CreateBannerView(const std::string& adUnitId, platform::AdSize size,
                                                           platform::AdPosition position) override;
    void LoadInterstitialAd(const std::string& adUnitId, const platform::AdRequest& request,
                            platform::InterstitialLoadCallback onLoaded) override;
    void LoadRewardedAd(const std::string& adUnitId, const platform::AdRequest& request,
                        platform::RewardedLoadCallback onLoaded) override;
    void SetMediationPartnerCcpaStatus(bool doNotSell) override;
    void SetMediationPartnerGdprStatus(bool consent, const std::string& consentMessageVersion) override;
    void SetVideoNetworkConsentMetaData(const std::string& key, bool value) override;

  private:
    // Holds the game's callback from Initialize until CompleteInitialization when
    // deferInitialization is set, so a test can run frames while the service is still starting.
    std::function<void(const platform::InitializationStatus&)> _pendingInit;
};

// Keeps the listeners it is given, so a test can report a result long after the call that asked
// for it, or for a placement other than the one shown.
class FakeVideoAdsNetwork : public platform::VideoAdsNetwork {
  public:
    // Pending gives no result within the call. For example, with loadOutcome at Pending, a Load of
    // "a" stays open until the test calls FinishLoad("a", true) or FinishLoad("a", false).
    enum class Outcome { Succeed, Fail, Pending };
    Outcome initOutcome = Outcome::Succeed;
    Outcome loadOutcome = Outcome::Succeed;

    CallLog calls;
    platform::VideoAdsInitializationListener initListener;
    std::map<std::string, platform::VideoAdsLoadListener> loadListeners;  // last load per placement
    platform::VideoAdsShowListener showListener;                          // of the last show
    // The placement CompleteShow and FailShow report for when their optional argument is left
    // empty.
    std::string shownPlacement;

    void Initialize(const std::string& gameId, bool testMode,
                    platform::VideoAdsInitializationListener listener) override;
    void Load(const std::string& placementId, platform::VideoAdsLoadListener listener) override;
    void Show(const std::string& placementId, platform::VideoAdsShowListener listener) override;

    // Reports for the last shown placement (or another one, to test that it is ignored).
    void CompleteShow(platform::VideoAdsShowCompletionState state, std::optional<std::string> placement = {});
    void FailShow(std::optional<std::string> placement = {});
    void CompleteInitialization();
    void FinishLoad(const std::string& placementId, bool loaded);
    // The listener map can't give this number: two loads of one placement leave a single entry
    // there, because the second replaces the first.
    int LoadCount(const std::string& placementId) const;
};

class FakeGamesService : public platform::GamesService {
  public:
    // The only thing IsAuthenticated looks at. Set it beforehand to start with a player who is
    // already signed in.
    bool authenticated = false;
    platform::SignInStatus silentResult = platform::SignInStatus::Success;
    platform::SignInStatus manualResult = platform::SignInStatus::Success;

    CallLog calls;

    void Authenticate(std::function<void(platform::SignInStatus)> onResult) override;
    void ManuallyAuthenticate(std::function<void(platform::SignInStatus)> onResult) override;
    bool IsAuthenticated() const override { return authenticated; }
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    void ShowAchievementsUI() override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> onDone) override;
    void ReportProgress(const std::string& achievementId, double progress,
                        std::function<void(bool)> onDone) override;

    // What the screens load: answered at once, or held until ReleaseHeld() when holdAnswers is set.
    platform::GamesConnection connection = platform::GamesConnection::Online;
    std::string name;
    qv::Result<platform::Board> board = platform::Board{};  // its span is set to the one asked for
    qv::Result<std::vector<platform::AchievementInfo>> achievements =
        std::vector<platform::AchievementInfo>{};
    qv::Result<std::string> transferCode = qv::Fail("No code today.");
    qv::Status takeResult;
    // Puts the account's progress in the store when a code is taken; the game is then told to read it.
    std::function<void()> takeProgress;
    bool holdAnswers = false;
    std::vector<std::function<void()>> held;
    void ReleaseHeld();

    platform::GamesConnection Connection() const override { return connection; }
    std::string DisplayName() const override { return name; }
    void SetDisplayName(const std::string& name, std::function<void(qv::Status)> onDone) override;
    void LoadBoard(const std::string& leaderboardId, platform::BoardSpan span,
                   std::function<void(qv::Result<platform::Board>)> onDone) override;
    void LoadAchievements(
        std::function<void(qv::Result<std::vector<platform::AchievementInfo>>)> onDone) override;
    void MakeTransferCode(std::function<void(qv::Result<std::string>)> onDone) override;
    void TakeAccountByCode(const std::string& code, std::function<void(qv::Status)> onDone) override;
    void OnProgressReplaced(std::function<void()> reload) override { _progressReplaced = std::move(reload); }

  private:
    void Answer(std::function<void()> answer);
    std::function<void()> _progressReplaced;
};

// Keeps notifications by id, as the game picks the ids itself. The map has room for one entry per
// id, so its size is the number of distinct ids and not the number of calls; the log tells the
// calls.
class FakeNotificationService : public platform::NotificationService {
  public:
    // Keeps the channel beside the notification, because the two arrive as separate arguments and
    // a test may want to check both.
    struct Entry {
        platform::Notification notification;
        std::string channelId;
        platform::NotificationStatus status = platform::NotificationStatus::Scheduled;
    };

    // Separate from permissionStatuses: this is whether permission is held, those are the answers
    // to a request for it.
    bool hasPermission = true;
    // Statuses a permission request reports, one per look; the last one stays.
    std::deque<platform::PermissionStatus> permissionStatuses{platform::PermissionStatus::Allowed};

    CallLog calls;
    std::vector<platform::NotificationChannel> channels;
    std::map<int, Entry> entries;
    // May exceed the number of scripted statuses. With two of them, the first look gets the first,
    // and the second, third and later looks all get the second.
    int permissionLooks = 0;

    // Marks an id delivered, as when its time has come.
    void Deliver(int id);

    void RegisterNotificationChannel(const platform::NotificationChannel& channel) override;
    platform::NotificationStatus CheckScheduledNotificationStatus(int id) override;
    void CancelNotification(int id) override;
    void UpdateScheduledNotification(int id, const platform::Notification& notification,
                                     const std::string& channelId) override;
    void SendNotificationWithExplicitId(const platform::Notification& notification,
                                        const std::string& channelId, int id) override;
    std::unique_ptr<platform::PermissionRequest> CreatePermissionRequest() override;
    bool HasUserAuthorizedPermission(const std::string& permission) const override;
};

// Hands out numbered handles, counts the live ones and fails on the call numbered failAtCall
// (1 = the first call), so a test can walk a failure through every step.
class FakeOsBridge : public platform::OsBridge {
  public:
    // With 3, two calls go through and the third fails. A test can raise the number from 1 until a
    // run gets through without failing, and so reach each step once.
    int failAtCall = 0;  // 0: never
    CallLog calls;
    // Whatever is left here after a run was never released. Checking that it is empty after a
    // failure at each step shows whether the error paths give their handles back.
    std::map<platform::OsObjectId, std::string> live;  // handle -> what it is
    std::string packageName = "com.example.game";

    qv::Result<platform::OsObjectId> FindClass(const std::string& className) override;
    qv::Result<platform::OsObjectId> GetStaticObjectField(platform::OsObjectId classId,
                                                          const std::string& field) override;
    qv::Result<platform::OsObjectId> NewObject(const std::string& className,
                                               const std::vector<platform::OsValue>& args) override;
    qv::Status Call(platform::OsObjectId object, const std::string& method,
                    const std::vector<platform::OsValue>& args) override;
    qv::Result<std::string> CallString(platform::OsObjectId object, const std::string& method,
                                       const std::vector<platform::OsValue>& args) override;
    void Release(platform::OsObjectId object) override;

  private:
    // Logs the call; fails it when it is the one failAtCall names.
    qv::Status Step(const std::string& line);
    platform::OsObjectId Acquire(const std::string& what);
    int _callCount = 0;
    platform::OsObjectId _next = 1;
};

class FakeAddressOpener : public platform::AddressOpener {
  public:
    std::vector<std::string> opened;  // the addresses it accepted
    std::vector<std::string> refused;
    qv::Status OpenURL(const std::string& url) override;
};

}  // namespace fakes
