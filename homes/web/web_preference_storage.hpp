// The browser's preference storage: the desktop's file, kept in a folder that the page mirrors into
// IndexedDB. The page's memory is all a file write reaches, so every save, and every trip to the
// background, copies the folder out to IndexedDB; the folder is read back in before the game starts.
#pragma once

#include "platform/preference_storage.hpp"

namespace platform {

class FilePreferenceStorage;

class WebPreferenceStorage : public PreferenceStorage {
  public:
    explicit WebPreferenceStorage(FilePreferenceStorage& file) : _file(file) {}

    std::optional<std::string> GetString(const std::string& key) const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    bool Save() override;
    std::optional<std::string> SaveFault() const override;
    bool LoadedFromOlderSave() const override;
    bool NothingCouldBeRead() const override;
    std::vector<std::string> DamagedCopies() const override;
    const std::map<std::string, std::string>* OtherGeneration() const override;
    std::optional<std::string> NewestGeneration() const override;
    bool TakeGeneration(const std::string& bytes) override;

    // Writes the file and copies the data folder out, as when the page is hidden.
    void SaveOnPause();
    // Writes the file as the page goes and copies the data folder out.
    void SaveOnQuit();

    // Starts copying the data folder out to IndexedDB; a copy asked for while one runs follows it.
    // Does nothing where the folder is not mirrored (under node the files are the disk's own).
    static void SyncDataFolder();

  private:
    FilePreferenceStorage& _file;
};

}  // namespace platform
