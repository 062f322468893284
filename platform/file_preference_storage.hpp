// The preference storage of the desktop: one file in the player's data folder.
// Saving writes a fresh file beside the old one, flushes it, renames it over the old one and flushes the
// folder, so that a crash at any instant leaves exactly the old or the new state on disk.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/preference_storage.hpp"

namespace platform {

class FilePreferenceStorage : public PreferenceStorage {
  public:
    // Loads the file; a missing or damaged one loads as empty (a damaged one is logged).
    explicit FilePreferenceStorage(std::filesystem::path path);
    // Writes what is pending, as a phone's storage does when the application goes away.
    ~FilePreferenceStorage() override;

    FilePreferenceStorage(const FilePreferenceStorage&) = delete;
    FilePreferenceStorage& operator=(const FilePreferenceStorage&) = delete;

    std::optional<std::string> GetString(const std::string& key) const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    bool Save() override;

    // The application calls these when it is paused and when it quits.
    bool SaveOnPause() { return Save(); }
    bool SaveOnQuit() { return Save(); }

    const std::filesystem::path& path() const { return _path; }
    const std::map<std::string, std::string>& entries() const { return _entries; }
    // False when the file existed but could not be read back whole.
    bool loadedCleanly() const { return _loadedCleanly; }

    // The file's text for a set of entries, and its parse (nullopt when damaged).
    static std::string Serialize(const std::map<std::string, std::string>& entries);
    static std::optional<std::map<std::string, std::string>> Parse(const std::string& text);

  private:
    void Load();
    bool WriteAtomically(const std::string& text) const;

    std::filesystem::path _path;
    std::map<std::string, std::string> _entries;
    bool _dirty = false;
    bool _loadedCleanly = true;
};

}  // namespace platform
