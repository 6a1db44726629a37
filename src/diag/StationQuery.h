// Station discovery: the A target's own address, then the stations it sees on the phone
// line (get_stations.bat), and the choice of the B target among them. Also the
// Diagnostic tab's query command built on it.
#pragma once

#include <string>

#include "core/AppContext.h"

namespace quillex {

// " <ip> <A target as 02-A7-3C-00-00-01>"
std::string StationsArguments(const std::string& currentIp, const Mac& localMac);

// Queries the A target into `localMac`, lists its stations and picks the B target into
// `remoteMac`: the only candidate by itself, one of several through the selection dialog
// (closing it without a choice leaves `remoteMac` as it was), all zero after the box
// "Can't find B Target (Remote Target)" when there is none. Candidates are the listed
// addresses other than the A target's own, in file order, repeats kept. A list longer than
// the read bound ends before the address the bound cuts, and the box "Can't find B
// Target" then says so in its details. False, without a report, when the A target could
// not be queried or the list not produced or read (not a regular file included).
bool QueryStations(AppContext& ctx, Mac& localMac, Mac& remoteMac);

struct DiagTargets {
  Mac local;
  Mac remote;
};

// The Diagnostic tab's query once its fields have been read into LocalMac and RemoteMac:
// QueryStations, with the box "Can't query MAC address." on failure. Returns the
// addresses the twelve fields show afterwards, in every case.
DiagTargets DiagMacQuery(AppContext& ctx);

}  // namespace quillex
