/*
 * Writes filled buffers to a descriptor in the order they are handed over, with a bounded number
 * in use. A caller takes a vector from buffer(), fills it and passes it to write(), which writes
 * the first itself and queues later ones for the thread in run(). mutex_ guards the state they
 * share, and changed_ wakes both a caller short of buffers and a thread short of chunks.
 */
#include "format/writer.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace fdpreserve {

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

ChunkWriter::ChunkWriter(int fd, std::size_t chunk_bytes, std::size_t chunks_in_flight)
    : fd_(fd), chunk_bytes_(chunk_bytes), limit_(chunks_in_flight) {}

ChunkWriter::~ChunkWriter() { finish(); }

std::vector<char> ChunkWriter::buffer() {
  std::unique_lock lock(mutex_);
  // in_flight_ counts buffers handed out and not yet given back: with a limit of 2, a third call
  // waits until one has been written.
  changed_.wait(lock, [this] { return in_flight_ < limit_; });
  ++in_flight_;
  if (spare_.empty()) return std::vector<char>(chunk_bytes_);
  std::vector<char> bytes = std::move(spare_.back());
  spare_.pop_back();
  return bytes;
}

void ChunkWriter::write(std::vector<char> chunk, std::size_t size) {
  if (!wrote_first_) {  // no thread yet: nothing to share
    wrote_first_ = true;
    error_ = write_all(fd_, chunk.data(), size);
    spare_.push_back(std::move(chunk));
    --in_flight_;
    return;
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  {
    std::lock_guard lock(mutex_);
    queued_.push_back({std::move(chunk), size});
  }
  changed_.notify_all();
}

int ChunkWriter::error() {
  std::lock_guard lock(mutex_);
  return error_;
}

int ChunkWriter::finish() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  return error_;
}

void ChunkWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queued_.empty() || closing_; });
    if (queued_.empty()) return;  // closing, and all written
    Chunk chunk = std::move(queued_.front());
    queued_.pop_front();
    // After a failure chunks are still taken and their buffers given back, or a caller waiting in
    // buffer() would never wake. Skipped chunks yield 0, so the first error stays.
    const bool failed = error_ != 0;
    // Unlocked during the write, so that callers can queue and take buffers meanwhile.
    lock.unlock();
    const int error = failed ? 0 : write_all(fd_, chunk.bytes.data(), chunk.size);
    lock.lock();
    if (error != 0) error_ = error;
    spare_.push_back(std::move(chunk.bytes));
    --in_flight_;
    changed_.notify_all();
  }
}

}  // namespace fdpreserve
