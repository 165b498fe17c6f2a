#pragma once

namespace ccommit {

// Owns one open file descriptor and closes it when it goes, on every way
// out. Move-only; -1 stands for "none".
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // Gives the descriptor up without closing it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor now. Returns 0, or the errno value of a failed
  // close(2); the descriptor is gone either way.
  int close();

 private:
  int fd_ = -1;
};

}  // namespace ccommit
