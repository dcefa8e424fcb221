// File names as the program keeps them: in a fixed buffer, with room for
// the terminating NUL that the platform wants.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace prefscan {

// The longest file name the program opens a file under.
inline constexpr std::size_t kMaxFileNameLength = 259;

class FileName {
 public:
  // Keeps `name`; false, keeping nothing, when it is longer than the
  // longest name or holds a NUL, which no file name can.
  bool assign(std::string_view name) {
    length_ = 0;
    text_[0] = '\0';
    if (name.size() > kMaxFileNameLength || name.find('\0') != std::string_view::npos) {
      return false;
    }
    std::memcpy(text_, name.data(), name.size());
    length_ = name.size();
    text_[length_] = '\0';
    return true;
  }
  std::string_view view() const { return {text_, length_}; }
  const char* c_str() const { return text_; }

 private:
  char text_[kMaxFileNameLength + 1] = {};
  std::size_t length_ = 0;
};

}  // namespace prefscan
