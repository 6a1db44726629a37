// What differs between builds of the utility: fixed here, read nowhere else.
#pragma once

#include <string_view>

namespace quillex {

inline constexpr std::string_view ProgramVersion = "1.7.5";
// Hardware configuration this build's firmware is made for.
inline constexpr std::string_view BuildHwConfig = "Phone_4-20_1.0";
// Version text a target reports once it runs this build's firmware.
inline constexpr std::string_view BuildFirmwareId = "TQ5481 1.7.5 Jan  9 2007 11:58:56";
// Model word of the parameter file names (prm_<model>.dat / .inf).
inline constexpr std::string_view ParamModelWord = "Quillex5";
inline constexpr std::string_view ProgramTitle = "Quillex Firmware Upgrade Utility";

}  // namespace quillex
