// The desktop's local notifications: the schedule (id, channel, title, text, icons, fire time, status)
// is kept in a text file that survives restarts and that a person can read. Entries whose time has
// come are marked delivered. The permission answer is configured.
//
// File format, UTF-8, one record a line, fields separated by tabs (tab, newline and backslash in a
// field written as \t, \n and \\):
//   channel <id> <name> <description> <importance>
//   notification <id> <status> <fire time, local, ISO 8601> <fire ticks> <channel> <title> <text> <small
//   icon> <large icon>
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/notification_service.hpp"

namespace platform {

class StandInTicker;

class StandInNotificationService : public NotificationService {
  public:
    struct Entry {
        int id = 0;
        NotificationStatus status = NotificationStatus::Scheduled;
        std::string channelId;
        Notification notification;
    };

    // With a ticker, the changes of one frame reach the file in one write at the next frame (a start
    // reschedules every reminder at once); without one each change is written as it is made.
    StandInNotificationService(std::filesystem::path file, const Clock& clock, bool permissionGranted = true,
                               StandInTicker* ticker = nullptr);
    // Writes what is still pending.
    ~StandInNotificationService() override;

    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    NotificationStatus CheckScheduledNotificationStatus(int id) override;
    void CancelNotification(int id) override;
    void UpdateScheduledNotification(int id, const Notification& notification,
                                     const std::string& channelId) override;
    void SendNotificationWithExplicitId(const Notification& notification, const std::string& channelId,
                                        int id) override;
    std::unique_ptr<PermissionRequest> CreatePermissionRequest() override;
    bool HasUserAuthorizedPermission(const std::string& permission) const override;

    // Marks every scheduled entry whose fire time has passed as delivered.
    void DeliverDue();
    const std::map<int, Entry>& entries() const { return _entries; }
    // The schedule as a table for people, in fire-time order.
    std::string Describe() const;
    // Reads a schedule file and describes it (the desktop program's option to print it).
    static std::string DescribeFile(const std::filesystem::path& file);

  private:
    void Load();
    void Store();
    void Flush();
    void Put(int id, const Notification& notification, const std::string& channelId);

    std::filesystem::path _file;
    const Clock& _clock;
    bool _permissionGranted;
    std::vector<NotificationChannel> _channels;
    std::map<int, Entry> _entries;
    StandInTicker* _ticker = nullptr;
    bool _storePending = false;
};

}  // namespace platform
