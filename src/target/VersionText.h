// The version text shown to the user. Two old builds report a bare version number; for
// exactly those the display names the release, with the device type and information.
#pragma once

#include <string>

#include "core/AppContext.h"

namespace quillex {

std::string FormatVersionText(const std::string& rawText, const TargetRecord& target);

}  // namespace quillex
