// The plain upgrade parameter file that program_flash.bat reads: "key=value" lines.
//
//   # comment
//   model=Quillex5
//   firmware=TQ5481 1.7.5 Jan  9 2007 11:58:56
//
// Blank lines and lines starting with "#" are skipped; a CR before the line end is
// dropped; blanks around key and value are trimmed, blanks inside a value kept. `model`
// is required; `firmware` (the version line the flashed target reports) defaults to the
// build's firmware. Any other key, a line without "=", a key given twice or an empty
// value makes the file unusable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillex::sim {

struct UpgradeParams {
    std::string model;
    std::string firmware;
};

struct ParamResult {
    std::optional<UpgradeParams> params;
    std::string error;  // set when params is empty: which line and what is wrong
};

ParamResult ParseParamText(std::string_view text);

// The models this tool set can build an image for.
inline constexpr std::string_view kKnownModel = "Quillex5";

// The sample file the demo folder carries.
std::string SampleParamText();

}  // namespace quillex::sim
