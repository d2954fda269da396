// A value behind a mutex of its own, shared by reference counting, that remembers when
// work done under the lock ended with an exception ("poisoned"). Taking a poisoned lock
// still succeeds; the taker sees the mark and decides what to do.
#pragma once

#include <exception>
#include <memory>
#include <mutex>

namespace quorvel::lib {

template <typename T>
class GuardedCell {
  struct Inner {
    std::mutex mutex;
    T value;
    bool poisoned = false;
  };

 public:
  class Guard {
   public:
    explicit Guard(Inner& inner)
        : inner_(&inner), lock_(inner.mutex), exceptions_(std::uncaught_exceptions()) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) inner_->poisoned = true;
    }
    bool poisoned() const { return inner_->poisoned; }
    T& value() { return inner_->value; }

   private:
    Inner* inner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  explicit GuardedCell(T value = T{}) : inner_(std::make_shared<Inner>()) {
    inner_->value = std::move(value);
  }

  Guard lock() const { return Guard(*inner_); }

  // Marks the cell as if work under its lock had failed; the mark stays for good.
  void poison() const {
    std::lock_guard<std::mutex> hold(inner_->mutex);
    inner_->poisoned = true;
  }

 private:
  std::shared_ptr<Inner> inner_;
};

}  // namespace quorvel::lib
