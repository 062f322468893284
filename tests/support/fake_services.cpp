/*
 * Records platform service calls as text lines in a log per fake and answers them from outcome
 * fields that the test sets beforehand. Callbacks normally run before the call returns, so both
 * the outcome and any event handler must be in place first. Some paths park the answer instead,
 * until the test calls a second method such as CompleteInitialization, FinishLoad or ReleaseHeld.
 * The ads service lends its log by reference to the banners and full-screen ads it creates, so
 * their calls interleave in one sequence, and an ad must not be used after its service is gone.
 */
#include "tests/support/fake_services.hpp"

#include <sstream>
#include <utility>
#include <variant>

namespace fakes {

using namespace platform;

namespace {

// Skips an event that has no handler; invoking an empty std::function would throw
// std::bad_function_call. The callable is taken by reference, not copied, so a caller whose
// callback may overwrite the stored listener has to pass a copy, as CompleteShow and FailShow do.
template <class F, class... A>
void Raise(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}

std::string Text(const OsValue& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            // The bool branch has to precede the fallback, because std::to_string would promote
            // true to an int and log 1. Quotes keep the string "5" distinct from the number 5, and
            // # marks a handle.
            if constexpr (std::is_same_v<T, std::string>)
                return "\"" + x + "\"";
            else if constexpr (std::is_same_v<T, OsObjectArg>)
                return "#" + std::to_string(x.id);
            else if constexpr (std::is_same_v<T, bool>)
                return x ? "true" : "false";
            else
                return std::to_string(x);
        },
        v);
}

// Each value brings its own leading space, so an empty list adds nothing to the line. Calling show
// on handle 2 with true and the string hi logs: Call #2 show true "hi".
std::string Args(const std::vector<OsValue>& args) {
    std::string out;
    for (auto& a : args) out += " " + Text(a);
    return out;
}

}  // namespace

// --- consent

void FakeConsentService::Update(const ConsentRequestParameters& parameters, ConsentCallback onComplete) {
    calls.push_back("Update");
    // Stored before the callback runs, so the callback can already see the parameters.
    lastParameters = parameters;
    Raise(onComplete, updateError);
}

void FakeConsentService::LoadAndShowConsentFormIfRequired(ConsentCallback onDismissed) {
    calls.push_back("LoadAndShowConsentFormIfRequired");
    // Only a required form counts as shown, but the callback runs either way, so a flow that waits
    // for it continues when no form is needed.
    if (formRequired) ++formsShown;
    Raise(onDismissed, formError);
}

bool FakeConsentService::CanRequestAds() const {
    return canRequestAds;
}

PrivacyOptionsRequirementStatus FakeConsentService::GetPrivacyOptionsRequirementStatus() const {
    return privacyStatus;
}

void FakeConsentService::ShowPrivacyOptionsForm(ConsentCallback onDismissed) {
    calls.push_back("ShowPrivacyOptionsForm");
    Raise(onDismissed, privacyFormError);
}

// --- ads

void FakeBannerView::LoadAd(const AdRequest&) {
    // The outcome is raised inside this call, so handlers attached after LoadAd miss it. The count
    // goes up first, so a handler already sees the new value.
    ++loads;
    _calls.push_back("BannerView.LoadAd");
    if (fill)
        RaiseLoaded();
    else
        RaiseLoadFailed();
}

void FakeBannerView::RaiseLoaded() {
    Raise(onBannerAdLoaded);
}
void FakeBannerView::RaiseLoadFailed() {
    Raise(onBannerAdLoadFailed, AdError{3, "No fill"});
}

// Leaves the ad open: the opened and impression events fire here, while the closing, failure and
// payment events wait for the test to call Close, FailToShow or Pay. CanShowAd is not consulted,
// so a Show on a destroyed ad is still counted and logged.
void FakeInterstitialAd::Show() {
    ++shows;
    _calls.push_back("InterstitialAd.Show");
    Raise(events.onAdFullScreenContentOpened);
    Raise(events.onAdImpressionRecorded);
}

void FakeInterstitialAd::Destroy() {
    // Only marks the ad, which makes CanShowAd false. The service's list still shares ownership,
    // so a test can go on inspecting the object.
    destroyed = true;
    _calls.push_back("InterstitialAd.Destroy");
}

void FakeInterstitialAd::Close() {
    Raise(events.onAdFullScreenContentClosed);
}
void FakeInterstitialAd::FailToShow() {
    Raise(events.onAdFullScreenContentFailed, AdError{1, "Show failed"});
}
void FakeInterstitialAd::Pay(const std::string& currency, std::int64_t value) {
    Raise(events.onAdPaid, AdValue{currency, value});
}

void FakeRewardedAd::Show(std::function<void(const Reward&)> onReward) {
    ++shows;
    _calls.push_back("RewardedAd.Show");
    // Kept before the opened event, so even that handler could trigger EarnReward. Showing alone
    // grants nothing, and a Close without EarnReward plays a user who leaves early.
    _onReward = std::move(onReward);
    Raise(events.onAdFullScreenContentOpened);
}

void FakeRewardedAd::Destroy() {
    destroyed = true;
    _calls.push_back("RewardedAd.Destroy");
}

void FakeRewardedAd::EarnReward() {
    // The stored callback is not cleared, so a second call grants the reward again.
    Raise(_onReward, Reward{"credits", 25});
}
void FakeRewardedAd::Close() {
    Raise(events.onAdFullScreenContentClosed);
}
void FakeRewardedAd::FailToShow() {
    Raise(events.onAdFullScreenContentFailed, AdError{1, "Show failed"});
}

void FakeAdsService::SetRaiseAdEventsOnMainThread(bool onMainThread) {
    calls.push_back(std::string("SetRaiseAdEventsOnMainThread ") + (onMainThread ? "true" : "false"));
}

void FakeAdsService::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    calls.push_back("Initialize");
    // When deferred, only the callback is parked. The status is read on completion, so a test may
    // still change initStatus in between.
    if (deferInitialization)
        _pendingInit = std::move(onComplete);
    else
        Raise(onComplete, initStatus);
}

void FakeAdsService::CompleteInitialization() {
    // The callback is moved out and the member cleared before it runs. A second completion
    // therefore raises nothing, and a callback that calls Initialize again does not have its new
    // pending callback wiped. The explicit nullptr is needed because a moved-from std::function
    // has an unspecified state.
    auto f = std::move(_pendingInit);
    _pendingInit = nullptr;
    Raise(f, initStatus);
}

void FakeAdsService::SetRequestConfiguration(const RequestConfiguration& configuration) {
    calls.push_back("SetRequestConfiguration");
    configurations.push_back(configuration);
}

AdSize FakeAdsService::GetPortraitAnchoredAdaptiveBannerSizeAtFullWidth() {
    // A fixed size, so a caller that passes it on unchanged logs 360x56 in the CreateBannerView
    // line.
    return AdSize{360, 56};
}

std::unique_ptr<BannerView> FakeAdsService::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                             AdPosition position) {
    std::ostringstream line;
    line << "CreateBannerView " << adUnitId << " " << size.width << "x" << size.height << " "
         << (position == AdPosition::Bottom ? "bottom" : "top");
    calls.push_back(line.str());
    auto view = std::make_unique<FakeBannerView>(calls, bannerHeight);
    // Copied once at creation: changing bannerFill later affects only new views, so script an
    // existing one through its own fill field. The raw banner pointer follows the latest view and
    // is valid only while the caller keeps that view.
    view->fill = bannerFill;
    banner = view.get();
    return view;
}

void FakeAdsService::LoadInterstitialAd(const std::string& adUnitId, const AdRequest&,
                                        InterstitialLoadCallback onLoaded) {
    ++interstitialLoads;
    calls.push_back("LoadInterstitialAd " + adUnitId);
    // Without fill the callback gets a null ad and an error, and nothing joins interstitials. The
    // list can therefore be shorter than interstitialLoads.
    if (!interstitialFill) return Raise(onLoaded, nullptr, AdError{3, "No fill"});
    auto ad = std::make_shared<FakeInterstitialAd>(calls);
    // Listed before delivery, so inside the callback interstitials.back() is already this ad.
    interstitials.push_back(ad);
    Raise(onLoaded, ad, std::nullopt);
}

void FakeAdsService::LoadRewardedAd(const std::string& adUnitId, const AdRequest&,
                                    RewardedLoadCallback onLoaded) {
    ++rewardedLoads;
    calls.push_back("LoadRewardedAd " + adUnitId);
    if (!rewardedFill) return Raise(onLoaded, nullptr, AdError{3, "No fill"});
    auto ad = std::make_shared<FakeRewardedAd>(calls);
    // Same order as for interstitials: the ad is in the list by the time the callback runs.
    rewardeds.push_back(ad);
    Raise(onLoaded, ad, std::nullopt);
}

void FakeAdsService::SetMediationPartnerCcpaStatus(bool doNotSell) {
    calls.push_back(std::string("SetMediationPartnerCcpaStatus ") + (doNotSell ? "true" : "false"));
}

void FakeAdsService::SetMediationPartnerGdprStatus(bool consent, const std::string& version) {
    calls.push_back(std::string("SetMediationPartnerGdprStatus ") + (consent ? "true " : "false ") + version);
}

void FakeAdsService::SetVideoNetworkConsentMetaData(const std::string& key, bool value) {
    calls.push_back("SetVideoNetworkConsentMetaData " + key + " " + (value ? "true" : "false"));
}

// --- video ads

void FakeVideoAdsNetwork::Initialize(const std::string& gameId, bool testMode,
                                     VideoAdsInitializationListener listener) {
    calls.push_back("Initialize " + gameId + (testMode ? " test" : ""));
    // Must be stored first, since CompleteInitialization reads the member. With Pending neither
    // branch runs, and the listener waits for the test to complete it.
    initListener = std::move(listener);
    if (initOutcome == Outcome::Succeed)
        CompleteInitialization();
    else if (initOutcome == Outcome::Fail)
        Raise(initListener.onInitializationFailed, VideoAdsInitializationError::InternalError, "failed");
}

void FakeVideoAdsNetwork::CompleteInitialization() {
    Raise(initListener.onInitializationComplete);
}

void FakeVideoAdsNetwork::Load(const std::string& placementId, VideoAdsLoadListener listener) {
    calls.push_back("Load " + placementId);
    // A new load for the same placement replaces the earlier listener, so FinishLoad answers only
    // the latest one. With Pending the test calls FinishLoad itself.
    loadListeners[placementId] = std::move(listener);
    if (loadOutcome != Outcome::Pending) FinishLoad(placementId, loadOutcome == Outcome::Succeed);
}

void FakeVideoAdsNetwork::FinishLoad(const std::string& placementId, bool loaded) {
    auto listener = loadListeners[placementId];  // a copy: the callback may load again
    if (loaded)
        Raise(listener.onAdLoaded, placementId);
    else
        Raise(listener.onFailedToLoad, placementId, VideoAdsLoadError::NoFill, "no fill");
}

int FakeVideoAdsNetwork::LoadCount(const std::string& placementId) const {
    int n = 0;
    // Compares whole lines, so names that merely start alike stay apart: after "Load a", "Load
    // ab", "Load a", the count for a is 2.
    for (auto& c : calls) n += c == "Load " + placementId;
    return n;
}

void FakeVideoAdsNetwork::Show(const std::string& placementId, VideoAdsShowListener listener) {
    calls.push_back("Show " + placementId);
    shownPlacement = placementId;
    showListener = std::move(listener);
    // Only the start is reported; the show stays open until CompleteShow or FailShow. The
    // placement and listener are set beforehand, so a start handler may already finish the show.
    Raise(showListener.onShowStart, placementId);
}

void FakeVideoAdsNetwork::CompleteShow(VideoAdsShowCompletionState state,
                                       std::optional<std::string> placement) {
    // A copy, because the callback may call Show again and replace showListener while it is still
    // running. value_or also yields its own string, so the reported placement survives a change of
    // shownPlacement.
    auto listener = showListener;
    Raise(listener.onShowComplete, placement.value_or(shownPlacement), state);
}

void FakeVideoAdsNetwork::FailShow(std::optional<std::string> placement) {
    auto listener = showListener;
    Raise(listener.onShowFailure, placement.value_or(shownPlacement), VideoAdsShowError::VideoPlayerError,
          "failed");
}

// --- games

void FakeGamesService::Authenticate(std::function<void(SignInStatus)> onResult) {
    calls.push_back("Authenticate");
    // Set before the callback, so IsAuthenticated is already true inside it. Any other result
    // leaves the flag as it was: a failed attempt does not sign out a player who was signed in.
    if (silentResult == SignInStatus::Success) authenticated = true;
    Raise(onResult, silentResult);
}

void FakeGamesService::ManuallyAuthenticate(std::function<void(SignInStatus)> onResult) {
    calls.push_back("ManuallyAuthenticate");
    if (manualResult == SignInStatus::Success) authenticated = true;
    Raise(onResult, manualResult);
}

void FakeGamesService::ShowLeaderboardUI(const std::string& leaderboardId) {
    calls.push_back("ShowLeaderboardUI " + leaderboardId);
}

void FakeGamesService::ShowAchievementsUI() {
    calls.push_back("ShowAchievementsUI");
}

void FakeGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                   std::function<void(bool)> onDone) {
    calls.push_back("ReportScore " + std::to_string(score) + " " + leaderboardId);
    Raise(onDone, true);
}

void FakeGamesService::ReportProgress(const std::string& achievementId, double progress,
                                      std::function<void(bool)> onDone) {
    std::ostringstream line;
    // Stream formatting drops trailing zeros, so a progress of 100.0 logs as 100, where
    // std::to_string would give 100.000000.
    line << "ReportProgress " << achievementId << " " << progress;
    calls.push_back(line.str());
    Raise(onDone, true);
}

// Single gate for the answers the screens wait for. Sign-in, score and progress reports bypass it
// and answer at once even when holdAnswers is set.
void FakeGamesService::Answer(std::function<void()> answer) {
    if (holdAnswers)
        held.push_back(std::move(answer));
    else
        answer();
}

void FakeGamesService::ReleaseHeld() {
    // The list is emptied before any answer runs. An answer that makes another request while
    // holdAnswers is set then queues it for the next ReleaseHeld, instead of growing the vector
    // being iterated.
    auto answers = std::exchange(held, {});
    for (auto& answer : answers) answer();
}

void FakeGamesService::SetDisplayName(const std::string& newName, std::function<void(qv::Status)> onDone) {
    calls.push_back("SetDisplayName " + newName);
    // The name changes at once, even if the answer is held. Unlike Raise, the answer does not
    // check for an empty onDone, so the caller must pass a real callback; the same goes for the
    // other methods that use Answer.
    name = newName;
    Answer([onDone] { onDone({}); });
}

void FakeGamesService::LoadBoard(const std::string& leaderboardId, platform::BoardSpan span,
                                 std::function<void(qv::Result<platform::Board>)> onDone) {
    // Indexed by the enum's value, so the order of these words must match the order of BoardSpan,
    // whose values must stay within 0 to 2.
    const char* spans[] = {"all-time", "week", "today"};
    calls.push_back("LoadBoard " + leaderboardId + " " + spans[static_cast<int>(span)]);
    // A copy taken at request time, so later changes to board do not alter a held answer. The
    // requested span is written only into a successful result, as a failed one has no board to
    // write to.
    qv::Result<platform::Board> answer = board;
    if (answer) answer->span = span;
    Answer([onDone, answer] { onDone(answer); });
}

void FakeGamesService::LoadAchievements(
    std::function<void(qv::Result<std::vector<platform::AchievementInfo>>)> onDone) {
    calls.push_back("LoadAchievements");
    Answer([onDone, answer = achievements] { onDone(answer); });
}

void FakeGamesService::MakeTransferCode(std::function<void(qv::Result<std::string>)> onDone) {
    calls.push_back("MakeTransferCode");
    Answer([onDone, answer = transferCode] { onDone(answer); });
}

void FakeGamesService::TakeAccountByCode(const std::string& code, std::function<void(qv::Status)> onDone) {
    calls.push_back("TakeAccountByCode " + code);
    // The sign-in takes effect immediately, while the progress swap waits with the answer. The
    // result is captured now, but takeProgress is looked up only when the answer runs.
    if (takeResult) authenticated = true;
    Answer([this, onDone, answer = takeResult] {
        // As the network service does: the store is replaced and the game reloads it before the answer.
        if (answer && takeProgress) {
            takeProgress();
            if (_progressReplaced) _progressReplaced();
        }
        onDone(answer);
    });
}

// --- notifications

namespace {

// Holds no status of its own: each look goes to the service's queue, so several requests share one
// script. The reference means a request must not outlive its service.
class FakePermissionRequest : public PermissionRequest {
  public:
    explicit FakePermissionRequest(FakeNotificationService& service) : _service(service) {}
    PermissionStatus Status() const override {
        ++_service.permissionLooks;
        auto& q = _service.permissionStatuses;
        // An empty queue counts as Allowed. The front is removed only while another status
        // follows, so with two scripted statuses the first look gets the first, and the second and
        // later looks get the second.
        const PermissionStatus s = q.empty() ? PermissionStatus::Allowed : q.front();
        if (q.size() > 1) q.pop_front();
        return s;
    }

  private:
    FakeNotificationService& _service;
};

}  // namespace

void FakeNotificationService::Deliver(int id) {
    auto it = entries.find(id);
    // An id that is not scheduled is ignored, so nothing is created by delivering it.
    if (it != entries.end()) it->second.status = NotificationStatus::Delivered;
}

void FakeNotificationService::RegisterNotificationChannel(const NotificationChannel& channel) {
    calls.push_back("RegisterNotificationChannel " + channel.id);
    channels.push_back(channel);
}

NotificationStatus FakeNotificationService::CheckScheduledNotificationStatus(int id) {
    calls.push_back("CheckScheduledNotificationStatus " + std::to_string(id));
    auto it = entries.find(id);
    // A cancelled id is erased rather than marked, so it reads as Unknown, just like one that was
    // never sent.
    return it == entries.end() ? NotificationStatus::Unknown : it->second.status;
}

void FakeNotificationService::CancelNotification(int id) {
    calls.push_back("CancelNotification " + std::to_string(id));
    entries.erase(id);
}

void FakeNotificationService::UpdateScheduledNotification(int id, const Notification& notification,
                                                          const std::string& channelId) {
    calls.push_back("UpdateScheduledNotification " + std::to_string(id));
    // Overwrites the entry or creates it if the id is new, and puts a delivered one back to
    // Scheduled. The effect equals that of SendNotificationWithExplicitId; only the logged line
    // tells them apart.
    entries[id] = Entry{notification, channelId, NotificationStatus::Scheduled};
}

void FakeNotificationService::SendNotificationWithExplicitId(const Notification& notification,
                                                             const std::string& channelId, int id) {
    calls.push_back("SendNotificationWithExplicitId " + std::to_string(id));
    entries[id] = Entry{notification, channelId, NotificationStatus::Scheduled};
}

std::unique_ptr<PermissionRequest> FakeNotificationService::CreatePermissionRequest() {
    calls.push_back("CreatePermissionRequest");
    return std::make_unique<FakePermissionRequest>(*this);
}

bool FakeNotificationService::HasUserAuthorizedPermission(const std::string&) const {
    // Ignores which permission is asked about and is independent of permissionStatuses: a request
    // that reports Allowed does not change it, so a test sets both.
    return hasPermission;
}

// --- OS bridge

qv::Status FakeOsBridge::Step(const std::string& line) {
    calls.push_back(line);
    // The line is logged before the check, so the failing call is the last one in the log at that
    // moment. The count starts at 1, which is why failAtCall 0 never matches. With failAtCall 2,
    // FindClass yields handle 1 and the next step fails without acquiring a handle.
    if (++_callCount == failAtCall) return qv::Fail("bridge call failed: " + line);
    return {};
}

OsObjectId FakeOsBridge::Acquire(const std::string& what) {
    // Ids start at 1 and are not reused after a release, so a number in the log refers to one
    // object throughout.
    const OsObjectId id = _next++;
    live[id] = what;
    return id;
}

qv::Result<OsObjectId> FakeOsBridge::FindClass(const std::string& className) {
    if (qv::Status step = Step("FindClass " + className); !step) return qv::Fail(step.error());
    return Acquire("class " + className);
}

qv::Result<OsObjectId> FakeOsBridge::GetStaticObjectField(OsObjectId classId, const std::string& field) {
    if (qv::Status step = Step("GetStaticObjectField #" + std::to_string(classId) + " " + field); !step)
        return qv::Fail(step.error());
    return Acquire("field " + field);
}

qv::Result<OsObjectId> FakeOsBridge::NewObject(const std::string& className, const std::vector<OsValue>& args) {
    if (qv::Status step = Step("NewObject " + className + Args(args)); !step) return qv::Fail(step.error());
    return Acquire("object " + className);
}

qv::Status FakeOsBridge::Call(OsObjectId object, const std::string& method, const std::vector<OsValue>& args) {
    return Step("Call #" + std::to_string(object) + " " + method + Args(args));
}

qv::Result<std::string> FakeOsBridge::CallString(OsObjectId object, const std::string& method,
                                                 const std::vector<OsValue>& args) {
    if (qv::Status step = Step("CallString #" + std::to_string(object) + " " + method + Args(args)); !step)
        return qv::Fail(step.error());
    // The same answer whatever the method; the log shows which one was asked for.
    return packageName;
}

void FakeOsBridge::Release(OsObjectId object) {
    // Bypasses Step, so a release cannot fail and does not shift the numbering used by failAtCall.
    // Clean-up after a forced failure can thus be checked by live being empty. Releasing an
    // unknown handle changes only the log.
    calls.push_back("Release #" + std::to_string(object));
    live.erase(object);
}

// --- addresses

qv::Status FakeAddressOpener::OpenURL(const std::string& url) {
    // Checked before anything is recorded, so an address ends up in exactly one of the two lists,
    // and a refusal also reaches the caller as an error.
    if (!IsAllowedAddress(url)) {
        refused.push_back(url);
        return qv::Fail("Refused to open address: " + url);
    }
    opened.push_back(url);
    return {};
}

}  // namespace fakes
