#include "commit/message_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "base/fd_io.hpp"
#include "base/signals.hpp"
#include "base/system_description.hpp"

namespace ccommit {

std::string TemporaryDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

namespace {

std::string PathIn(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.ends_with('/')) path += '/';
  return path.append(name);
}

}  // namespace

Expected<MessageFile> MessageFile::Create(std::string_view directory, const RandomSource& random) {
  // The file and its removal on a fatal signal come into being together.
  HoldTerminatingSignals hold;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string path = PathIn(directory, "git_commit_" + std::to_string(random()));
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd) {
      try {
        return MessageFile(std::move(fd), path);
      } catch (...) {  // no memory to arm the clean-up: the file goes at once
        ::unlink(path.c_str());
        throw;
      }
    }
    int error = errno;
    if (error != EEXIST) return Error{"open " + path + ": " + DescribeErrno(error)};
  }
  return Error{"createtemp " + PathIn(directory, "git_commit_*") + ": file already exists"};
}

MessageFile::MessageFile(Fd fd, std::string path)
    : fd_(std::move(fd)), path_(std::move(path)), removal_(path_.c_str()) {}

MessageFile::MessageFile(MessageFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, std::string())),
      removal_(std::move(other.removal_)) {}

MessageFile::~MessageFile() {
  fd_.close();
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::optional<Error> MessageFile::Write(std::string_view text) {
  // With SIGXFSZ ignored, a write past a file-size limit fails with EFBIG,
  // which is reported and the file removed as usual, instead of the signal
  // ending the tool.
  WriteResult result = [&] {
    IgnoreSignal no_end_at_size_limit(SIGXFSZ);
    return WriteAll(fd_.get(), text);
  }();
  if (result.ok()) return std::nullopt;
  std::string cause = result.end == WriteResult::End::kNothingTaken ? "unexpected EOF"
                                                                     : DescribeErrno(result.error);
  return Error{"write " + path_ + ": " + cause};
}

}  // namespace ccommit
