#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/fatal_signals.hpp"

namespace ccommit {

// The directory for the message file: $TMPDIR, or /tmp when it is unset or
// empty.
std::string TemporaryDirectory();

// The private file that carries the commit message to git. It is created
// exclusively with mode 0600 and close-on-exec as `directory`/git_commit_N
// for a random 32-bit N, drawing a new N while names are taken, and giving
// up after 10,000 taken names. From creation on, it is closed and removed
// on every way out: when the object goes, or when a fatal signal ends the
// tool.
class MessageFile {
 public:
  static constexpr int kAttempts = 10000;
  using RandomSource = std::function<std::uint32_t()>;

  static Expected<MessageFile> Create(std::string_view directory, const RandomSource& random);

  MessageFile(MessageFile&& other) noexcept;
  MessageFile& operator=(MessageFile&&) = delete;
  ~MessageFile();

  const std::string& path() const { return path_; }

  // Writes the whole of `text` at the file's current offset.
  std::optional<Error> Write(std::string_view text);

 private:
  MessageFile(Fd fd, std::string path);

  Fd fd_;
  std::string path_;
  RemoveFileOnFatalSignal removal_;
};

}  // namespace ccommit
