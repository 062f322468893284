// The local notification service: one channel, notifications scheduled under explicit ids, the
// permission request, and the system's answer whether the app may post notifications.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.hpp"

namespace platform {

enum class Importance { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility { Secret = -1, Private = 0, Public = 1 };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    Importance importance = Importance::Default;
    std::optional<std::string> group;
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<std::int64_t> vibrationPattern;
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

struct Notification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    DateTime fireTime;  // local time
};

enum class NotificationStatus { Unavailable = -1, Unknown = 0, Scheduled = 1, Delivered = 2 };

enum class PermissionStatus {
    NotRequested,
    Allowed,
    Denied,
    DeniedDontAskAgain,
    RequestPending,
    NotificationsBlockedForApp
};

// Creating a request asks the user where the system needs that; its status moves on by itself.
class PermissionRequest {
  public:
    virtual ~PermissionRequest() = default;
    virtual PermissionStatus Status() const = 0;
};

inline constexpr const char* POST_NOTIFICATIONS_PERMISSION = "android.permission.POST_NOTIFICATIONS";

class NotificationService {
  public:
    virtual ~NotificationService() = default;
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    virtual NotificationStatus CheckScheduledNotificationStatus(int id) = 0;
    // Removes both the schedule and a shown notification of the id.
    virtual void CancelNotification(int id) = 0;
    virtual void UpdateScheduledNotification(int id, const Notification& notification,
                                             const std::string& channelId) = 0;
    virtual void SendNotificationWithExplicitId(const Notification& notification,
                                                const std::string& channelId, int id) = 0;
    virtual std::unique_ptr<PermissionRequest> CreatePermissionRequest() = 0;
    // The operating system's permission query.
    virtual bool HasUserAuthorizedPermission(const std::string& permission) const = 0;
};

}  // namespace platform
