/*
 * Keeps a notification schedule in a tab-separated file and marks entries delivered once their
 * time has passed. The constructor loads the file, the public calls change channels and entries in
 * memory, and Store has Flush write the whole schedule, at once or through the ticker. Delivery is
 * worked out when a status is asked for, not by a timer. Describe and DescribeFile turn the
 * schedule into a table for reading.
 */
#include "platform/standins/stand_in_notification_service.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <fstream>
#include <sstream>

#include "engine/log.hpp"
#include "engine/terminal_text.hpp"
#include "platform/atomic_file.hpp"
#include "platform/standins/stand_in_ticker.hpp"

namespace platform {

namespace {

// Tabs separate fields and newlines separate records, so neither may appear raw. The backslash is
// escaped too, or a backslash followed by t in a text would read back as a tab.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char n = text[++i];
        // Any other escaped character stands for itself, which also turns a doubled backslash back
        // into one.
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    }
    return out;
}

// A whole field as a number; none when any of it is not one. (Nothing here throws: the web build
// catches no exceptions, and a damaged line is skipped, not the end of the game.)
template <class Number>
std::optional<Number> WholeNumber(const std::string& field) {
    Number value{};
    const char* end = field.data() + field.size();
    const auto [at, error] = std::from_chars(field.data(), end, value);
    // For 12x, from_chars reads 12 and stops at the x, short of end, so the field is refused; a
    // number too large for the type sets the error.
    if (field.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        // The split comes before Unescape, so an escaped tab stays inside its field. Empty fields
        // are kept: four tabs give five fields, which the counts in Load rely on. After the last
        // tab the length is huge and substr stops at the line's end.
        fields.push_back(Unescape(line.substr(start, tab - start)));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// StatusFromName reads the first two words back from the file, so they must change together.
const char* StatusName(NotificationStatus status) {
    switch (status) {
        case NotificationStatus::Scheduled:
            return "scheduled";
        case NotificationStatus::Delivered:
            return "delivered";
        case NotificationStatus::Unavailable:
            return "unavailable";
        default:
            return "unknown";
    }
}

// Any other word becomes Unknown, and DeliverDue leaves such an entry alone.
NotificationStatus StatusFromName(const std::string& name) {
    if (name == "scheduled") return NotificationStatus::Scheduled;
    if (name == "delivered") return NotificationStatus::Delivered;
    return NotificationStatus::Unknown;
}

class ConfiguredPermissionRequest : public PermissionRequest {
  public:
    explicit ConfiguredPermissionRequest(bool granted) : _granted(granted) {}
    PermissionStatus Status() const override {
        return _granted ? PermissionStatus::Allowed : PermissionStatus::Denied;
    }

  private:
    bool _granted;
};

}  // namespace

StandInNotificationService::StandInNotificationService(std::filesystem::path file, const Clock& clock,
                                                       bool permissionGranted, StandInTicker* ticker)
    : _file(std::move(file)), _clock(clock), _permissionGranted(permissionGranted), _ticker(ticker) {
    Load();
}

StandInNotificationService::~StandInNotificationService() {
    // A write still waiting for the ticker is done now, so the last changes are not lost.
    if (_storePending) Flush();
}

void StandInNotificationService::Load() {
    std::ifstream in(_file);
    for (std::string line; std::getline(in, line);) {
        const auto f = Fields(line);
        // Lines with another first word or number of fields are passed over without a warning; a
        // well-shaped one with an unreadable number is logged and skipped.
        if (f.size() == 5 && f[0] == "channel") {
            const auto importance = WholeNumber<int>(f[4]);
            if (!importance) {
                engine::LogWarning("Skipped a damaged line of the notification schedule");
                continue;
            }
            NotificationChannel channel;
            channel.id = f[1];
            channel.name = f[2];
            channel.description = f[3];
            channel.importance = static_cast<Importance>(*importance);
            _channels.push_back(channel);
        } else if (f.size() == 10 && f[0] == "notification") {
            // The time comes from the ticks in field 4; field 3 holds the same time as ISO text
            // for a human reader and is not parsed.
            const auto id = WholeNumber<int>(f[1]);
            const auto ticks = WholeNumber<long long>(f[4]);
            if (!id || !ticks) {
                engine::LogWarning("Skipped a damaged line of the notification schedule");
                continue;
            }
            Entry e;
            e.id = *id;
            e.status = StatusFromName(f[2]);
            e.notification.fireTime = DateTime(*ticks, DateTimeKind::Local);
            e.channelId = f[5];
            e.notification.title = f[6];
            e.notification.text = f[7];
            e.notification.smallIcon = f[8];
            e.notification.largeIcon = f[9];
            _entries[e.id] = e;
        }
    }
}

void StandInNotificationService::Store() {
    // Without a ticker a change is written at once. With one, changes made before it fires share a
    // single write: a channel and three notifications cost one write, not four.
    if (!_ticker) return Flush();
    if (_storePending) return;
    _storePending = true;
    _ticker->After(0, [this] { Flush(); });
}

void StandInNotificationService::Flush() {
    // Left set, this would make Store return early from then on and later changes would not be
    // queued.
    _storePending = false;
    std::ostringstream out;
    for (const auto& c : _channels)
        out << "channel\t" << Escape(c.id) << '\t' << Escape(c.name) << '\t' << Escape(c.description) << '\t'
            << static_cast<int>(c.importance) << '\n';
    for (const auto& [id, e] : _entries) {
        const auto& n = e.notification;
        out << "notification\t" << id << '\t' << StatusName(e.status) << '\t' << n.fireTime.ToIso8601()
            << '\t' << n.fireTime.Ticks() << '\t' << Escape(e.channelId) << '\t' << Escape(n.title) << '\t'
            << Escape(n.text) << '\t' << Escape(n.smallIcon) << '\t' << Escape(n.largeIcon) << '\n';
    }
    const qv::Status written = WriteFileAtomically(_file, out.str());
    // The schedule in memory is kept, and since Flush writes everything, a later one makes up for
    // the failure.
    if (!written) engine::LogWarning(written.error());
}

void StandInNotificationService::RegisterNotificationChannel(const NotificationChannel& channel) {
    std::erase_if(_channels, [&](const NotificationChannel& c) { return c.id == channel.id; });
    _channels.push_back(channel);
    Store();
}

void StandInNotificationService::DeliverDue() {
    const DateTime now = _clock.LocalNow();
    bool changed = false;
    for (auto& [id, e] : _entries) {
        // A fire time equal to now counts as due. A delivered entry stays in the schedule until it
        // is cancelled or replaced.
        if (e.status == NotificationStatus::Scheduled && e.notification.fireTime <= now) {
            e.status = NotificationStatus::Delivered;
            changed = true;
        }
    }
    if (changed) Store();
}

NotificationStatus StandInNotificationService::CheckScheduledNotificationStatus(int id) {
    // Due entries are marked first, or one whose time has passed would still be reported as
    // scheduled.
    DeliverDue();
    const auto it = _entries.find(id);
    return it == _entries.end() ? NotificationStatus::Unknown : it->second.status;
}

void StandInNotificationService::CancelNotification(int id) {
    if (_entries.erase(id)) Store();
}

void StandInNotificationService::Put(int id, const Notification& notification, const std::string& channelId) {
    // Replaces whatever has this id, so a delivered notification becomes scheduled again, and
    // updating an id that is not there adds it.
    _entries[id] = Entry{id, NotificationStatus::Scheduled, channelId, notification};
    Store();
}

void StandInNotificationService::UpdateScheduledNotification(int id, const Notification& notification,
                                                             const std::string& channelId) {
    Put(id, notification, channelId);
}

void StandInNotificationService::SendNotificationWithExplicitId(const Notification& notification,
                                                                const std::string& channelId, int id) {
    Put(id, notification, channelId);
}

std::unique_ptr<PermissionRequest> StandInNotificationService::CreatePermissionRequest() {
    return std::make_unique<ConfiguredPermissionRequest>(_permissionGranted);
}

bool StandInNotificationService::HasUserAuthorizedPermission(const std::string& permission) const {
    return permission != POST_NOTIFICATIONS_PERMISSION || _permissionGranted;
}

// Shows statuses as they stand without calling DeliverDue, so an entry past its time may still be
// listed as scheduled.
std::string StandInNotificationService::Describe() const {
    std::vector<const Entry*> order;
    for (const auto& [id, e] : _entries) order.push_back(&e);
    // The stable sort leaves entries with the same fire time in the order _entries gives them.
    std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
        return a->notification.fireTime < b->notification.fireTime;
    });
    std::ostringstream out;
    out << "id\tstatus\tfire time (local)\tchannel\ttitle\ttext\n";
    for (const Entry* e : order)
        out << e->id << '\t' << StatusName(e->status) << '\t' << e->notification.fireTime.ToIso8601() << '\t'
            << engine::EscapeForTerminal(e->channelId) << '\t' << engine::EscapeForTerminal(e->notification.title)
            << '\t' << engine::EscapeForTerminal(e->notification.text) << '\n';
    return out.str();
}

std::string StandInNotificationService::DescribeFile(const std::filesystem::path& file) {
    // A clock at the start of time: reading never marks anything delivered.
    static const ManualClock epoch(DateTime(0, DateTimeKind::Utc));
    // Loading and describing queue no write, so the temporary's destructor leaves the file as it
    // was.
    return StandInNotificationService(file, epoch).Describe();
}

}  // namespace platform
