// Runs a test's numbers under a locale whose decimal separator is a comma, as a program of a
// German user does after setlocale(LC_ALL, ""), so tests can show that JSON numbers do not
// depend on the process locale.
#pragma once

#include <clocale>
#include <string>

namespace tintora::test {

// Switches LC_NUMERIC to the first comma locale the machine has, and back when it goes.
class CommaNumericLocale {
 public:
  CommaNumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"})
      if (std::setlocale(LC_NUMERIC, name)) {
        active_ = *std::localeconv()->decimal_point == ',';
        return;
      }
  }
  ~CommaNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  CommaNumericLocale(const CommaNumericLocale &) = delete;
  CommaNumericLocale &operator=(const CommaNumericLocale &) = delete;

  // False when the machine has no such locale (the test should then be skipped).
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace tintora::test
