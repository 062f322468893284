// Pictures decoded ahead, on a thread of their own, while the program opens its window: the files of
// a folder, the largest first. A sprite takes its picture from here once it is decoded, waits for it
// while it is being decoded, and decodes it itself when it was not reached yet; what no sprite takes
// is freed with the prefetch.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class PicturePrefetch {
  public:
    // Starts decoding the picture files of `folder` (none when it has none).
    explicit PicturePrefetch(const std::string& folder);
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // The picture of `file` as decoded here (the caller owns it); nullptr when the file is not one
    // of the folder's, did not decode, was taken already or is still to come (then it never will be
    // decoded here): the caller decodes it itself.
    SDL_Surface* Take(const std::string& file);

  private:
    enum class State { Queued, Decoding, Done, Taken };
    struct Entry {
        std::string file;
        State state = State::Queued;
        SDL_Surface* surface = nullptr;
    };

    void Work();

    std::mutex _lock;
    std::condition_variable _decoded;
    std::vector<Entry> _entries;  // in the order they are decoded
    bool _stopping = false;
    std::thread _worker;
};

}  // namespace engine
