// What the print tests share: pages whose lines name them, and the environment of a
// test set apart from the user's own (their ~/.cups/lpoptions, their settings).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace pagetwin::testing_support {

// A 66-line page whose lines name it, behind `gutter` spaces.
inline std::string page(int number, int gutter = 0) {
  std::string out;
  for (int line = 1; line <= 66; ++line)
    out += std::string(static_cast<size_t>(gutter), ' ') + "page " + std::to_string(number) + " line " +
           std::to_string(line) + "\r\n";
  return out;
}

inline std::string blank_page() {
  std::string out;
  for (int line = 0; line < 66; ++line) out += "\r\n";
  return out;
}

// Sets an environment variable (unsets it for null) for the life of the object, and
// puts back what was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace pagetwin::testing_support
