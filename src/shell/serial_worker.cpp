/*
 * Runs posted tasks one after another on its own thread; mutex_ guards the queue and the stop
 * flag, and wake_ signals changes to either.
 */
#include "shell/serial_worker.h"

namespace quorvel::shell {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
  // Declared outside the lock so that the dropped tasks, and whatever they captured, are destroyed
  // after the join with mutex_ free.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  wake_.notify_all();
  thread_.join();
}

void SerialWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SerialWorker::run() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Stopping wins over queued tasks.
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs unlocked, so a task may itself call post.
    task();
  }
}

}  // namespace quorvel::shell
