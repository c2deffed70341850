// Environment guards: each gives the variables it changed their old state back when it ends.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintora::test {

// Sets the variable to value, or unsets it for no value.
inline void set_env(const std::string &name, const std::optional<std::string> &value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

// Sets (or, with no value, unsets) one environment variable for the object's life.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const std::optional<std::string> &value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    set_env(name_, value);
  }
  ~ScopedEnv() { set_env(name_, old_); }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Unsets each of the named variables for the object's life; set() gives one of them a value
// meanwhile.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::string> &names) {
    for (const std::string &name : names)
      guards_.push_back(std::make_unique<ScopedEnv>(name.c_str(), std::nullopt));
  }
  void set(const std::string &name, const std::optional<std::string> &value) {
    set_env(name, value);
  }

 private:
  std::vector<std::unique_ptr<ScopedEnv>> guards_;
};

}  // namespace tintora::test
