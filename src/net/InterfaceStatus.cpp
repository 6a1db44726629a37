/*
 * Finds the adapter behind a chosen row and derives the panel text, readiness and DHCP flag from
 * its address. The flag lives in ctx, so ShowDhcpNotice reports the last adapter found, whichever
 * row that was. Early returns leave the panel absent and ready false.
 */
#include "net/InterfaceStatus.h"

#include "core/FixedText.h"
#include "net/NetworkPort.h"

namespace quillex {

InterfaceStatus ShowInterfaceStatus(AppContext& ctx, int index) {
  InterfaceStatus status;
  if (index < 0 || static_cast<std::size_t>(index) >= InterfaceRows) return status;
  InterfaceEntry& entry = ctx.Interfaces[static_cast<std::size_t>(index)];
  if (entry.DeviceName.empty()) return status;  // a row no device filled stands for no adapter

  const platform::AdapterLookup lookup = ctx.network->LookUpAdapter(entry.DeviceName);
  if (!lookup.ok()) {
    if (!ctx.AdapterTableFailureShown) {
      // Set before the box opens, so a look-up made while it stands open adds no second one.
      ctx.AdapterTableFailureShown = true;
      ShowError(ctx.ui, "Call to WINAPI GetAdaptersInfo failed.\n");
    }
    return status;
  }
  ctx.AdapterTableFailureShown = false;
  if (!lookup.value()) return status;

  const platform::AdapterRecord& adapter = *lookup.value();
  // A backend that gives no text gives no address.
  entry.IpText = CutToBuffer(adapter.ipText.empty() ? "0.0.0.0" : adapter.ipText, IpTextBufferSize);
  PanelText panel;
  panel.caption = adapter.dhcpEnabled ? " <dynamic IP>: " : " <fixed IP>: ";
  if (entry.IpText != "0.0.0.0") {
    panel.caption += entry.IpText;
    panel.colour = PanelColour::Aqua;
    status.ready = true;
    // A DHCP adapter that has its address needs no notice, so the flag drops although the caption
    // still says dynamic.
    ctx.InterfaceUsesDhcp = false;
  } else {
    panel.caption += "  ----  Not Ready";
    panel.colour = PanelColour::Red;
    ctx.InterfaceUsesDhcp = adapter.dhcpEnabled;
  }
  status.panel = panel;
  return status;
}

bool ShowDhcpNotice(const AppContext& ctx) { return ctx.InterfaceUsesDhcp; }

}  // namespace quillex
