// The preference storage of the desktop: one file in the player's data folder, and the one before it.
// Saving writes a fresh file beside the old one, flushes it and reads it back; only then does the old
// one become the previous generation and the new one take its name, so that a crash at any instant
// leaves at least one whole save on disk. At start the newest file that verifies is read, else the one
// before it, else every record of either that still decodes; a damaged file is moved aside for
// inspection before anything is written over it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/preference_storage.hpp"

namespace platform {

class FilePreferenceStorage : public PreferenceStorage {
  public:
    // Where the entries came from at start.
    enum class Origin { Fresh, Newest, Previous, Salvaged };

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
    // Writes when something changed, and also whenever the last save failed, so that saving is
    // retried at every save point until progress is kept again.
    bool Save() override;
    std::optional<std::string> SaveFault() const override { return _saveFault; }
    bool LoadedFromOlderSave() const override { return _origin == Origin::Previous || _origin == Origin::Salvaged; }
    std::optional<std::string> NewestGeneration() const override;
    bool TakeGeneration(const std::string& bytes) override;

    // The application calls these when it is paused and when it quits.
    bool SaveOnPause() { return Save(); }
    bool SaveOnQuit() { return Save(); }

    // Whether the folder takes a save: writes and flushes as many bytes as a save would, beside the
    // file, and removes them. A failure counts as a failed save until one succeeds.
    std::optional<std::string> CheckWritable();

    const std::filesystem::path& path() const { return _path; }
    const std::map<std::string, std::string>& entries() const { return _entries; }
    Origin origin() const { return _origin; }
    // True when the newest file verified (or there was none).
    bool loadedCleanly() const { return _origin == Origin::Fresh || _origin == Origin::Newest; }

    // The previous generation of `file`, and the names damaged files are moved aside to.
    static std::filesystem::path PreviousPath(const std::filesystem::path& file);
    static std::filesystem::path AsidePath(const std::filesystem::path& file, int n);

    // The file's text for a set of entries; its parse when the whole file verifies; and every record of
    // a damaged one that still decodes.
    static std::string Serialize(const std::map<std::string, std::string>& entries);
    static std::optional<std::map<std::string, std::string>> Parse(const std::string& text);
    static std::map<std::string, std::string> Salvage(const std::string& text);

  private:
    void Load();
    bool MoveDamagedAside();
    void NoteSaved(bool saved, const std::string& error);

    std::filesystem::path _path;
    std::map<std::string, std::string> _entries;
    bool _dirty = false;
    Origin _origin = Origin::Fresh;
    std::vector<std::filesystem::path> _damaged;  // to move aside before the next write
    std::optional<std::string> _saveFault;
};

}  // namespace platform
