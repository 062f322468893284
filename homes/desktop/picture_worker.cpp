/*
 * Queues picture jobs and decodes them in order on one thread. Submit adds a job and starts the
 * thread if there is none; Run takes jobs out under the lock but decodes outside it, so Submit
 * need not wait for a decode. The destructor joins the thread, which lets a decode under way
 * finish.
 */
#include "homes/desktop/picture_worker.hpp"

#include "platform/picture_codec.hpp"

namespace platform {

PictureWorker::PictureWorker(std::function<void()> beforeDecode, std::function<void()> afterDecode)
    : _beforeDecode(std::move(beforeDecode)), _afterDecode(std::move(afterDecode)) {}

PictureWorker::~PictureWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void PictureWorker::Submit(std::shared_ptr<PictureJob> job) {
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(job));
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
    }
    _wake.notify_one();
}

void PictureWorker::Run() {
    while (true) {
        std::shared_ptr<PictureJob> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // Tested before the queue is read, so jobs still waiting at shutdown are dropped and
            // their done stays false.
            if (_stopping) return;
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        // A job whose request was dropped meanwhile is not worth decoding.
        if (job.use_count() > 1) {
            if (_beforeDecode) _beforeDecode();
            job->decoded = DecodePicture(job->bytes, job->maxSide);
        }
        // The release store publishes decoded to an owner that loads done with acquire.
        job->done.store(true, std::memory_order_release);
        job.reset();
        if (_afterDecode) _afterDecode();
    }
}

}  // namespace platform
