// One warning per unsupported element or property name per file.
#pragma once

#include <set>
#include <string>

#include "document.h"

namespace vekdraw {

class Warnings {
public:
  explicit Warnings(Diagnostics *diag) : diag_(diag) {}
  // Records `message` unless a warning with the same key was already given for this file.
  void warn(const std::string &key, const std::string &message) {
    if (diag_ && seen_.insert(key).second) diag_->warnings.push_back(message);
  }

private:
  Diagnostics *diag_;
  std::set<std::string> seen_;
};

} // namespace vekdraw
