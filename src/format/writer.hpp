#pragma once
// Writes chunks to a file descriptor, in order, on a thread of its own, so
// that copying the input to the output overlaps with reading it. The first
// chunk is written at once: an input of one chunk needs no thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace fdpreserve {

class ChunkWriter {
 public:
  ChunkWriter(int fd, std::size_t chunk_bytes, std::size_t chunks_in_flight);
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // A buffer of chunk_bytes to fill; waits while all are in flight.
  std::vector<char> buffer();

  // Queues the first `size` bytes of a buffer from buffer() for writing.
  void write(std::vector<char> chunk, std::size_t size);

  // Nonzero (an errno value) once a write has failed; nothing more is
  // written after that.
  int error();

  // Waits until everything queued is written; returns error().
  int finish();

 private:
  struct Chunk {
    std::vector<char> bytes;
    std::size_t size;
  };
  void run();

  int fd_;
  std::size_t chunk_bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> queued_;
  std::vector<std::vector<char>> spare_;
  std::size_t in_flight_ = 0, limit_;
  bool closing_ = false;
  bool wrote_first_ = false;
  int error_ = 0;
  std::thread thread_;
};

// Writes all of data, retrying after interrupted and partial writes.
// Returns 0, or the errno value of the failure.
int write_all(int fd, const char* data, std::size_t size);

}  // namespace fdpreserve
