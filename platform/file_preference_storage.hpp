// The preference storage of the desktop: one file in the player's data folder, and the one before it.
// Saving writes a fresh file beside the old one, flushes it and reads it back; only then does the old
// one become the previous generation and the new one take its name, so that a crash at any instant
// leaves at least one whole save on disk. At start the newest file that verifies is read, else the one
// before it, else the records of one of them that still decode (never a mix of the two, whose records
// would not agree). Only a regular file of a sane size is read; anything else in its place (a folder, a
// pipe, a device, a link) is damage like any other, moved aside under a name no earlier copy holds.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/preference_storage.hpp"

namespace platform {

class FilePreferenceStorage : public PreferenceStorage {
  public:
    // Where the entries came from at start.
    // Where the entries came from at start. Unreadable: there were files, and not one record of them read.
    enum class Origin { Fresh, Newest, Previous, Salvaged, Unreadable };
    // Larger than any save the game makes by far; a file above it is not a save.
    static constexpr std::size_t MAX_FILE_BYTES = 8u << 20;

    // Playing clears leftover temporaries and moves damaged files aside; inspecting (another program
    // reading the player's save, perhaps while the game runs) changes nothing on disk.
    enum class Use { Play, Inspect };

    explicit FilePreferenceStorage(std::filesystem::path path, Use use = Use::Play);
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
    // What the start found; a later save does not change it.
    bool LoadedFromOlderSave() const override { return _origin == Origin::Previous || _origin == Origin::Salvaged; }
    bool NothingCouldBeRead() const override { return _origin == Origin::Unreadable; }
    std::vector<std::string> DamagedCopies() const override { return _keptAside; }
    const std::map<std::string, std::string>* OtherGeneration() const override {
        return _otherGeneration ? &*_otherGeneration : nullptr;
    }
    std::optional<std::string> NewestGeneration() const override;
    bool TakeGeneration(const std::string& bytes) override;

    // The application calls these when it is paused and when it quits.
    bool SaveOnPause() { return Save(); }
    bool SaveOnQuit() { return Save(); }

    // Whether the folder takes a save: writes and flushes as many bytes as a save would, beside the
    // file, and removes them. A failure counts as a failed save until one succeeds.
    qv::Status CheckWritable();

    const std::filesystem::path& path() const { return _path; }
    const std::map<std::string, std::string>& entries() const { return _entries; }
    Origin origin() const { return _origin; }
    // True when the newest file verified (or there was none). Whatever was read first.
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
    void ClearLeftovers() const;
    bool MoveDamagedAside();
    void NoteSaved(bool saved, const std::string& error);

    std::filesystem::path _path;
    Use _use;
    std::map<std::string, std::string> _entries;
    bool _dirty = false;
    Origin _origin = Origin::Fresh;
    std::vector<std::filesystem::path> _damaged;  // to move aside before the next write
    std::vector<std::string> _keptAside;          // where damaged files went
    // The records of the generation not loaded, when the newest did not verify: what they prove
    // (counts that only grow) still bounds what was loaded.
    std::optional<std::map<std::string, std::string>> _otherGeneration;
    std::optional<std::string> _saveFault;
};

}  // namespace platform
