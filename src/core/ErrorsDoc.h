// docs/errors.md as text, written from the message catalogue so the two cannot drift.
#pragma once

#include <string>

namespace quillex {

std::string ErrorsDocument();

}  // namespace quillex
