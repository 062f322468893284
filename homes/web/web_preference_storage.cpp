/*
 * Passes each preference call on to the file storage it was given, and starts a copy of the data
 * folder after the calls that may have written the file. Reads, edits and questions about the save
 * start no copy, so an edit needs a later save, pause or quit to be carried out of the page's
 * memory. The file storage is held by reference and must outlive this object.
 */
#include "homes/web/web_preference_storage.hpp"

#include <emscripten.h>

#include "platform/file_preference_storage.hpp"

namespace platform {
namespace {

// Module.qvSyncDataFolder is set by the page's start-up script once it has mounted the folder.
// clang-format off
EM_JS(void, qv_sync_data_folder, (), {
    if (Module["qvSyncDataFolder"]) Module["qvSyncDataFolder"]();
});
// clang-format on

}  // namespace

std::optional<std::string> WebPreferenceStorage::GetString(const std::string& key) const {
    return _file.GetString(key);
}

void WebPreferenceStorage::SetString(const std::string& key, const std::string& value) {
    _file.SetString(key, value);
}

bool WebPreferenceStorage::HasKey(const std::string& key) const {
    return _file.HasKey(key);
}

void WebPreferenceStorage::DeleteKey(const std::string& key) {
    _file.DeleteKey(key);
}

void WebPreferenceStorage::DeleteAll() {
    _file.DeleteAll();
}

// The copy starts only after a successful write. The result is the file's alone: true does not say
// that the copy has finished.
bool WebPreferenceStorage::Save() {
    const bool saved = _file.Save();
    if (saved) SyncDataFolder();
    return saved;
}

std::optional<std::string> WebPreferenceStorage::SaveFault() const {
    return _file.SaveFault();
}

bool WebPreferenceStorage::LoadedFromOlderSave() const {
    return _file.LoadedFromOlderSave();
}

bool WebPreferenceStorage::NothingCouldBeRead() const {
    return _file.NothingCouldBeRead();
}

std::vector<std::string> WebPreferenceStorage::DamagedCopies() const {
    return _file.DamagedCopies();
}

const std::map<std::string, std::string>* WebPreferenceStorage::OtherGeneration() const {
    return _file.OtherGeneration();
}

std::optional<std::string> WebPreferenceStorage::NewestGeneration() const {
    return _file.NewestGeneration();
}

bool WebPreferenceStorage::TakeGeneration(const std::string& bytes) {
    const bool taken = _file.TakeGeneration(bytes);
    if (taken) SyncDataFolder();
    return taken;
}

// Unlike Save, this starts the copy without looking at an outcome; the file call must stay first
// so that the copy includes what it wrote.
void WebPreferenceStorage::SaveOnPause() {
    _file.SaveOnPause();
    SyncDataFolder();
}

void WebPreferenceStorage::SaveOnQuit() {
    _file.SaveOnQuit();
    SyncDataFolder();
}

void WebPreferenceStorage::SyncDataFolder() {
    qv_sync_data_folder();
}

}  // namespace platform
