#include "core/held_output.hpp"

namespace fdpreserve {

HeldOutput::HeldOutput() : std::ostream(static_cast<std::streambuf*>(this)) {
  // Room for all that is kept in memory, made once: the pages are taken
  // only as they are written, and the string never grows past it.
  held_.reserve(kInMemory);
}

bool HeldOutput::spill_to_file() {
  if (!file_) {
    file_.reset(std::tmpfile());
    if (!file_) return false;
  }
  if (std::fwrite(held_.data(), 1, held_.size(), file_.get()) != held_.size()) return false;
  held_.clear();
  return true;
}

std::streamsize HeldOutput::xsputn(const char* s, std::streamsize n) {
  if (failed_) return 0;
  const auto count = static_cast<std::size_t>(n);
  if (held_.size() + count > kInMemory) {
    if (!spill_to_file()) {
      failed_ = true;
      return 0;
    }
    // More than memory holds at once goes straight on.
    if (count > kInMemory) {
      if (std::fwrite(s, 1, count, file_.get()) != count) {
        failed_ = true;
        return 0;
      }
      return n;
    }
  }
  held_.append(s, count);
  return n;
}

int HeldOutput::overflow(int c) {
  if (c == std::char_traits<char>::eof()) return std::char_traits<char>::not_eof(c);
  const char ch = std::char_traits<char>::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : std::char_traits<char>::eof();
}

bool HeldOutput::commit(std::ostream& destination) {
  if (failed_) return false;
  if (file_) {
    if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0) return false;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_.get())) > 0;)
      destination.write(buffer, static_cast<std::streamsize>(got));
    if (std::ferror(file_.get())) return false;
  }
  destination << held_;
  held_.clear();
  return true;
}

}  // namespace fdpreserve
