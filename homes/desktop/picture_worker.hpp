// Decodes pictures on one background thread, one after another, so a large picture never stalls the
// frames and at most one picture's pixels are being made at a time. The main thread hands over the
// bytes and polls the job; nothing else is shared.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/picture_codec.hpp"

namespace platform {

struct PictureJob {
    std::string bytes;
    int maxSide = 0;
    // Written by the worker before done is set; read by the owner only after.
    qv::Result<OwnedSurface> decoded = qv::Fail("not decoded");
    std::atomic<bool> done{false};
};

class PictureWorker {
  public:
    // beforeDecode runs on the worker before each job (tests hold decoding with it); afterDecode runs
    // on the worker after each job (to wake a thread that waits for network activity).
    PictureWorker(std::function<void()> beforeDecode, std::function<void()> afterDecode);
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    void Submit(std::shared_ptr<PictureJob> job);

  private:
    void Run();

    std::function<void()> _beforeDecode;
    std::function<void()> _afterDecode;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::shared_ptr<PictureJob>> _queue;
    bool _stopping = false;
    std::thread _thread;  // started on the first job
};

}  // namespace platform
