// The platform's key-value preference storage of text values: what a phone's preference API gives.
// The protected store (SecurityPlayerPrefs) lies on top of it.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

class PreferenceStorage {
public:
    virtual ~PreferenceStorage() = default;
    virtual std::optional<std::string> GetString(const std::string& key) const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Makes what was set durable. Returns false (and keeps the old file) when writing fails.
    virtual bool Save() = 0;
};

// Kept in memory only: for tests.
class MemoryPreferenceStorage : public PreferenceStorage {
public:
    std::optional<std::string> GetString(const std::string& key) const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    bool Save() override;

    const std::map<std::string, std::string>& entries() const { return _entries; }
    int saveCount() const { return _saves; }

private:
    std::map<std::string, std::string> _entries;
    int _saves = 0;
};

}  // namespace platform
