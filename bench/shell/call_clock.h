// Arrival times of page calls by name, on the native clock, and the benchmark hosts' output:
// one JSON line per report on standard output.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvel::bench {

// Calls that only warm up the path (JIT, caches) before the timed ones.
inline constexpr int kIpcWarmup = 200;
inline constexpr int kIpcCalls = 2000;

class CallClock {
 public:
  void arrived(const std::string& name) {
    arrivals_[name].push_back(std::chrono::steady_clock::now());
  }

  // Each awaited call starts when the previous one was answered, so the time between two
  // arrivals is one whole round trip, page side included.
  void print_round_trips() const {
    for (const auto& [name, times] : arrivals_) {
      if (times.size() < 2) continue;
      nlohmann::json micros = nlohmann::json::array();
      for (std::size_t i = kIpcWarmup + 1; i < times.size(); ++i) {
        micros.push_back(
            std::chrono::duration<double, std::micro>(times[i] - times[i - 1]).count());
      }
      print({{"kind", "ipc"}, {"name", name}, {"us", micros}});
    }
  }

  static void print(const nlohmann::json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
  }

 private:
  std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> arrivals_;
};

}  // namespace quorvel::bench
