// Interface status and readiness: what the status panel of a tab shows for its chosen
// interface, whether the tab's commands may run, and whether the DHCP notice shows.
// The window applies the result to its controls.
#pragma once

#include <optional>
#include <string>

#include "core/AppContext.h"

namespace quillex {

enum class PanelColour { Aqua, Red };

struct PanelText {
  std::string caption;
  PanelColour colour = PanelColour::Red;
};

struct InterfaceStatus {
  bool ready = false;
  // What the panel shows now; absent when the panel keeps what it shows (no adapter for
  // the interface, no selection, or the adapter table could not be read).
  std::optional<PanelText> panel;
};

// Looks up row `index` of ctx.Interfaces (-1: no selection) in the adapter table. When
// its adapter is found, the row's IpText and ctx.InterfaceUsesDhcp follow it.
//
// A table that cannot be read shows "Call to WINAPI GetAdaptersInfo failed.\n" once; the
// box shows again only after the table has been readable in between, so a lasting
// failure does not pile up one box a second.
InterfaceStatus ShowInterfaceStatus(AppContext& ctx, int index);

// Whether a tab's DHCP notice shows: while the last interface looked up uses DHCP and
// has no address yet.
bool ShowDhcpNotice(const AppContext& ctx);

}  // namespace quillex
