/*
 * Decodes a folder's pictures on one worker thread, for Take to collect. The constructor fixes the
 * list before the thread starts, and its length stays the same while the thread runs, so indices
 * and iterators into it hold. From then on the lock guards the entries' states and surfaces. The
 * worker moves an entry from Queued through Decoding to Done, and Take marks it Taken from either
 * end of that path.
 */
#include "engine/picture_prefetch.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/picture_file.hpp"

namespace engine {

namespace {

bool IsPictureFile(const std::filesystem::path& path) {
    for (const char* ending : PICTURE_FILE_ENDINGS)
        if (path.extension() == ending) return true;
    return false;
}

}  // namespace

PicturePrefetch::PicturePrefetch(const std::string& folder) {
    std::vector<std::pair<long long, std::string>> bySize;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty range instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || !IsPictureFile(entry.path())) continue;
        int width = 0, height = 0;
        if (ReadPictureFileSize(entry.path().string(), width, height))
            bySize.emplace_back(static_cast<long long>(width) * height, entry.path().string());
    }
    // Most pixels first, so 200x100 goes before 100x100; equal counts go by path, which keeps the
    // order independent of the directory's.
    std::sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (auto& [pixels, file] : bySize) _entries.push_back({std::move(file)});
    if (_entries.empty()) return;
    try {
        _worker = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        _entries.clear();  // no thread to decode on (the browser's build): every sprite decodes its own
    }
}

PicturePrefetch::~PicturePrefetch() {
    {
        std::lock_guard hold(_lock);
        _stopping = true;
    }
    // Joined with the lock released, because the worker needs it to store the picture it is on;
    // that decode is finished before the surfaces are freed.
    if (_worker.joinable()) _worker.join();
    for (Entry& entry : _entries)
        if (entry.surface) SDL_FreeSurface(entry.surface);
}

void PicturePrefetch::Work() {
    for (std::size_t i = 0;; ++i) {
        std::string file;
        {
            std::lock_guard hold(_lock);
            while (i < _entries.size() && _entries[i].state != State::Queued) ++i;
            if (_stopping || i >= _entries.size()) return;
            // Claimed under the lock but decoded outside it, so Take can serve other files
            // meanwhile.
            _entries[i].state = State::Decoding;
            file = _entries[i].file;
        }
        std::string error;  // a picture that fails here fails again, and is reported, where it is drawn
        SDL_Surface* surface = LoadPictureFile(file, error);
        {
            std::lock_guard hold(_lock);
            _entries[i].surface = surface;
            _entries[i].state = State::Done;
        }
        _decoded.notify_all();
    }
}

SDL_Surface* PicturePrefetch::Take(const std::string& file) {
    std::unique_lock hold(_lock);
    const auto entry =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.file == file; });
    if (entry == _entries.end() || entry->state == State::Taken) return nullptr;
    // Only a picture being decoded is waited for. A Queued one passes at once with a null surface,
    // and marking it Taken makes the worker skip it.
    _decoded.wait(hold, [&] { return entry->state != State::Decoding; });
    entry->state = State::Taken;
    return std::exchange(entry->surface, nullptr);
}

}  // namespace engine
