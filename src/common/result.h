// Errors travel as values: a Result holds either the value or the error text that the
// page (or the log) will see. No exception crosses a module border.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvel {

struct Error {
  std::string message;
};

inline Error make_error(std::string message) {
  return Error{std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(data_).message; }
  Error take_error() && { return std::get<1>(std::move(data_)); }

 private:
  std::variant<T, Error> data_;
};

// Success without a value.
struct Unit {};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Unit) {}
  Result(Error error) : error_(std::move(error.message)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }
  Error take_error() && { return Error{std::move(error_)}; }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace quorvel

// Early return of a failed Result from the enclosing function, its error unchanged:
//   RETURN_IF_ERROR(save(file));                        // any Result; its value is dropped
//   ASSIGN_OR_RETURN(auto dir, resolve_data_dir(app));  // `dir` is the value itself
// The enclosing function returns some Result (an Error converts to each of them).
#define RETURN_IF_ERROR(...)                                    \
  do {                                                          \
    if (auto quorvel_result_ = (__VA_ARGS__); !quorvel_result_) \
      return std::move(quorvel_result_).take_error();           \
  } while (false)

#define ASSIGN_OR_RETURN(lhs, ...) \
  QUORVEL_ASSIGN_OR_RETURN_(QUORVEL_RESULT_NAME_(quorvel_result_, __COUNTER__), lhs, __VA_ARGS__)

#define QUORVEL_ASSIGN_OR_RETURN_(result, lhs, ...)   \
  auto result = (__VA_ARGS__);                        \
  if (!result) return std::move(result).take_error(); \
  lhs = std::move(result).value()

#define QUORVEL_RESULT_NAME_(base, counter) QUORVEL_RESULT_NAME_JOIN_(base, counter)
#define QUORVEL_RESULT_NAME_JOIN_(base, counter) base##counter
