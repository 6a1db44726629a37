/*
 * Pairs the texts of boxes and log lines with likely causes and a remedy, and finds the entry for
 * a text that was shown. BuildCatalogue makes the entries, and AllExplanations hands them out.
 * ExplainMessage matches a text and its caption against the entries' patterns and takes the most
 * specific; RemedyFor and DetailsText turn an entry into words for the console and for a box. A
 * second table replaces remedies that speak of buttons and fields with command-line ones; it is
 * keyed by the entry's message, so the two tables must be changed together.
 */
#include "core/Explanations.h"

#include <cctype>

#include "core/BuildInfo.h"

namespace quillex {

namespace {

// ExplainMessage compares captions exactly, so this must be the very caption the error boxes
// carry. It is wrapped in std::string in the entries because a string_view does not convert to a
// string by itself.
constexpr std::string_view ErrorBox = "Error";

// Joins the parts in the order given. Each part may be anything a string_view can be made from, so
// literals, strings and the constants of BuildInfo.h mix freely without a conversion at every
// call.
template <typename... Parts>
std::string Text(const Parts&... parts) {
  std::string text;
  (text.append(std::string_view(parts)), ...);
  return text;
}

// Advice that several entries share, so it reads the same everywhere.
constexpr std::string_view TargetSilent =
    "The target does not answer: it is switched off, still starting (allow about a minute after power-on), "
    "or not wired to the interface chosen on the tab.";
constexpr std::string_view WrongMac = "The MAC address in the fields is not this target's.";
// Worded for the window: it speaks of the MAC fields and the query button. The messages that use
// it therefore have CheckTargetCli in the command-line table; another entry that takes this remedy
// needs a row there too, or the console will tell its user to press a button.
constexpr std::string_view CheckTarget =
    "Check the target's power and its Ethernet cable, wait until it has started, make sure the MAC fields hold "
    "its address (press query to read it), then try again.";
constexpr std::string_view KernelIncomplete =
    "The Kernel folder beside the utility is incomplete: a tool was deleted, not copied, or removed by a virus "
    "scanner.";
// A cause, not a remedy: causes have no command-line variant, so wording shared here has to make
// sense in both front ends.
constexpr std::string_view StartedElsewhere =
    "The utility was started with another folder as its current folder, so it looks for Kernel and Tool there.";
// Speaks only of folders and files, so it serves the window and the console alike, and the entries
// that end with it need no row in the command-line table.
constexpr std::string_view RestoreKernel =
    "Start the utility from its own folder, and copy the complete Kernel folder of this release beside it if a "
    "tool is missing.";
constexpr std::string_view NoEntryToKernel =
    "The Kernel folder is missing, is a file, or your account may not open it.";

// Builds the whole catalogue. An entry's message is a pattern, not just a title: outside its
// placeholders it must equal the shown text character for character, including case, punctuation
// and a closing line break. Rewording a box or log line without its entry here makes
// ExplainMessage miss it, or fall back to a more general entry. Entries of one area appear in the
// errors document in the order they have here.
std::vector<Explanation> BuildCatalogue() {
  // The build's own configuration is filled in, while the target's stays a placeholder because it
  // is known only when the question is asked. The pattern thus begins "Download the new firmware
  // with hardware configuration = Phone_4-20_1.0" and changes with BuildHwConfig, as the shown
  // question must.
  const std::string hwQuestion = Text("Download the new firmware with hardware configuration = ", BuildHwConfig,
                                      " into the target which hardware configuration =<configuration> ?");
  // Shared by two entries, where it is part of the pattern, so it has to agree with the rule as
  // the box words it. The command-line table writes "<rule>" in its place and needs no change when
  // the rule is reworded.
  const std::string peRule =
      "The PE setting must be one word made of letters, digits, '.', '-' and '_' only, for example 255.";
  // With the present model word these are prm_Quillex5.dat and prm_Quillex5.inf. They go into
  // causes and remedies only, never into a message, so a new model word changes the advice but not
  // which texts match.
  const std::string storedFile = Text("prm_", ParamModelWord, ".dat");
  const std::string plainFile = Text("prm_", ParamModelWord, ".inf");

  using A = MessageArea;
  // Each entry gives, in this order: message, caption, area, where it is shown, causes, remedy.
  // Most are strings, so two swapped values would still compile and show up only as a failed match
  // or a muddled explanation. The number of causes matters too: exactly one gives the heading
  // "Likely cause:", otherwise it is the plural.
  return {
      // Interfaces and start-up.
      {"Call to WINAPI GetAdaptersInfo failed.\n", std::string(ErrorBox), A::Interfaces,
       "Start-up, and the interface status check that runs every second (shown once until the table can be "
       "read again)",
       {"The operating system's table of network adapters could not be read: its network service is stopped, "
        "restarting or not yet started.",
        "The PC is very short of memory."},
       "Wait a few seconds and watch the interface panels; if they stay unchanged, restart the PC's networking "
       "(or the PC) and start the utility again."},
      {"pcap_findalldevs error: Can't get the NIC information", std::string(ErrorBox), A::Interfaces,
       "Start-up, while the two interface lists are filled",
       {"The packet-capture library is not installed (on Windows: Npcap, or WinPcap).",
        "The library is installed but its driver or service is not running.",
        "On Linux, your account may not list the capture devices."},
       "Install the packet-capture library (Npcap on Windows, libpcap on Linux), make sure its service runs, "
       "then start the utility again; the interface lists stay empty until then."},

      // Target fields.
      {"Can't get the Interface IP", std::string(ErrorBox), A::Fields,
       "Download, Get Version, Diagnose and both query buttons, before anything runs",
       {"The interface chosen on the tab has no IPv4 address (yet): the cable was just plugged in and DHCP is "
        "still waiting, or the address was lost a moment ago.",
        "No interface is chosen, or the chosen adapter was unplugged or disabled."},
       "Wait until the tab's interface panel turns aqua and shows an address (up to about a minute with DHCP), "
       "or choose the interface the target is wired to, then try again."},
      {"Invalid MAC Address", std::string(ErrorBox), A::Fields,
       "Download, Get Version, Diagnose and both query buttons, before anything runs",
       {"A MAC field does not hold exactly two characters (empty, or one digit).",
        "A MAC field holds a character other than 0-9 and A-F."},
       "Type two hexadecimal digits (0-9, A-F) in each of the six fields, for example 02 A7 3C 00 00 01, or "
       "press query to read the address from the target."},
      {"'0x<text>' is not a valid integer value.", std::string(ProgramTitle), A::Fields,
       "+ or - beside a MAC field",
       {"The field beside the button is empty or holds something other than hexadecimal digits, so it cannot "
        "be stepped."},
       "Correct the field to two hexadecimal digits (0-9, A-F), then press + or - again."},
      {"<message>", std::string(ProgramTitle), A::Fields,
       "Any command, when something unexpected stops it (any message in a box with the program's name as its "
       "caption that has no entry of its own)",
       {"A fault inside the utility or the system stopped the command; the box quotes its message.",
        "The system ran out of memory or another resource."},
       "Note the message and what you did, close the box (the window goes on working) and try the command "
       "again; if it comes back, report it to support with the log pane's text."},

      // Kernel tools, every command.
      {"Err: Can't find <path>", std::string(ErrorBox), A::Tools,
       "Any command, just before it runs a Kernel tool; the path names the tool",
       {std::string(KernelIncomplete), std::string(StartedElsewhere)},
       std::string(RestoreKernel)},
      {"Can't delete <path>: <reason>", std::string(ErrorBox), A::Tools,
       "Any command that reads a tool's result file, before the tool runs",
       {"The result file of an earlier run is held open by another program (an editor, a virus scanner, a "
        "tool still running).",
        "The Kernel folder or the file is read-only, or belongs to another account."},
       "Close whatever holds the file (or wait for the scan to end), make the Kernel folder writable for your "
       "account, then run the command again; it stops rather than take the old file for this run's answer."},
      {"Err: Can't change dir to <path>", std::string(LogLine), A::Tools,
       "Upgrade log: Download, Get Version, query",
       {std::string(NoEntryToKernel), std::string(StartedElsewhere)},
       "Start the utility from its own folder and check that its Kernel folder exists there and that your "
       "account may open it."},

      // Download.
      {hwQuestion, "Warning: hardware configuration doesn't match", A::Download,
       "Download, before anything is written to the target",
       {"The target is another hardware model or revision than this firmware is made for.",
        "The target's device information could not be read as usual (the configuration then shows empty or "
        "odd words, for example only underscores)."},
       "Answer No unless you are sure that this firmware suits the target (for example, support told you so): "
       "firmware for other hardware can leave the target unusable."},
      {"HW doesn't match, upgrade failed.", std::string(ErrorBox), A::Download,
       "Download, after the hardware configuration check",
       {"You answered No to the hardware configuration question.",
        "The target's configuration could not be read: get_devinf.bat is missing, failed or left no answer, "
        "because the target does not answer or the Kernel folder cannot be opened."},
       "If you answered No, use the firmware made for this target's hardware. Otherwise press Get Version to "
       "see whether the target answers, fix what it reports, and start the Download again."},
      {"Can't find <path>\nTry to create it.", "Information", A::Download,
       "Download, the first time in a new folder",
       {Text("Expected on the first Download: the Tool folder holds only the plain parameter file ", plainFile,
             ", and the stored file ", storedFile, " is now made from it."),
        Text("If it appears on every Download, something removes ", storedFile, " from the Tool folder.")},
       Text("Nothing to do the first time. If it comes back on every Download, stop whatever removes ", storedFile,
            " (a clean-up script, a virus scanner).")},
      {"Can't find <path>", std::string(ErrorBox), A::Download,
       "Download, while the parameter files are prepared; the path names the plain parameter file",
       {Text("Neither parameter file is in the Tool folder: ", storedFile, " and ", plainFile, " are both missing."),
        std::string(StartedElsewhere)},
       Text("Copy the release's parameter file (", plainFile, " or ", storedFile,
            ") into the Tool folder beside Kernel, then start the Download again.")},
      {"Can't open <path>", std::string(ErrorBox), A::Download,
       "Download, while the parameter files are prepared; the path names the file",
       {"Your account may not read the file.",
        "Another program holds the file locked.",
        "The disk reported a read error (a damaged file or medium)."},
       Text("Make the file readable (check its permissions, close the program that holds it); if it stays "
            "unreadable, replace it with the release's copy (put the release's ",
            plainFile, " in Tool and delete ", storedFile, " so that it is made again).")},
      {"Can't create <path>", std::string(ErrorBox), A::Download,
       "Download, while the parameter files are prepared; the path names the file",
       {"The disk is full.",
        "The Tool folder is read-only for your account, or lies on a read-only medium or share.",
        "The file exists and is read-only or held open by another program."},
       "Free some disk space or run the utility from a folder your account may write to, then start the "
       "Download again; nothing half-written is left behind."},
      {"Upgrade Fail", "Fail", A::Download, "Download, at its end",
       {"A step of the upgrade failed: the first \"Err: \" line of the Upgrade log names it (shown above, with "
        "its advice).",
        "The flash finished but the target then reported another version than this build's firmware "
        "(" + std::string(BuildFirmwareId) + "): it did not take the new firmware."},
       "Follow the advice above for the step that decided it; if there is none, press Get Version, and if the "
       "old version remains, switch the target off and on and run Download again."},
      {"Err: Can't find prm file.", std::string(LogLine), A::Download, "Upgrade log, Download",
       {Text("The plain parameter file ", plainFile,
             " vanished from the Tool folder right after it was written (a virus scanner or clean-up tool removed "
             "it).")},
       "Stop programs that scan or clean the Tool folder and start the Download again."},
      {"Err: Can't find Kernel\\read.exe file.", std::string(LogLine), A::Download, "Upgrade log, Download",
       {"read.exe is missing from the Kernel folder, or the whole Kernel folder is missing.",
        std::string(StartedElsewhere)},
       std::string(RestoreKernel)},
      {"Err: Can't find Kernel directory.", std::string(LogLine), A::Download, "Upgrade log, Download",
       {"Kernel is not a folder, or it was removed while the Download started."}, std::string(RestoreKernel)},
      {"Err: Can't connect to target <MAC>", std::string(LogLine), A::Download,
       "Upgrade log, Download (the probe with read.exe before the flash)",
       {std::string(TargetSilent), std::string(WrongMac),
        "read.exe could not be started (a box names it when it is missing)."},
       std::string(CheckTarget)},
      {"Err: can't run program_flash.bat", std::string(LogLine), A::Download,
       "Upgrade log, Download (program_flash.bat ended with -1)",
       {"program_flash.bat is missing from the Kernel folder (a box named it just before) or could not be "
        "started.",
        "The flash tool itself ended with exit code -1."},
       std::string(RestoreKernel)},
      {"Err: invalid input of program_flash.bat.", std::string(LogLine), A::Download,
       "Upgrade log, Download (program_flash.bat ended with -101)",
       {"The flash tool rejected its arguments (interface address, MAC, hardware configuration or parameter "
        "file path), usually because the Kernel tool set is not the one made for this utility version."},
       "Use the Kernel tool set that came with this version of the utility; if it is, note the log and call "
       "support."},
      {"Err: failed to process parameters of mkprm.exe", std::string(LogLine), A::Download,
       "Upgrade log, Download (program_flash.bat ended with -102)",
       {"The upgrade parameters are damaged or made for another model.",
        "mkprm.exe is missing from the Kernel folder."},
       Text("Put the release's ", plainFile, " in the Tool folder and delete ", storedFile,
            " so that the stored file is made again, check that Kernel is complete, then run Download again.")},
      {"Err: prm.inf not found.", std::string(LogLine), A::Download,
       "Upgrade log, Download (program_flash.bat ended with -103)",
       {Text("The flash tool did not find the plain parameter file ..\\Tool\\", plainFile,
             ": the Tool folder is not beside Kernel, or the file was removed while the tool ran.")},
       "Keep the Tool and Kernel folders side by side in the utility's folder, stop programs that remove files "
       "from Tool, and run Download again."},
      {"Err: image generation failed.", std::string(LogLine), A::Download,
       "Upgrade log, Download (program_flash.bat ended with -104)",
       {"The tool set could not build the firmware image: one of its firmware files is missing or damaged.",
        "The disk holding the Kernel folder is full."},
       "Free disk space and copy the release's Kernel folder again, then run Download again; if it fails "
       "again, call support."},
      {"Err: flash programming failed.", std::string(LogLine), A::Download,
       "Upgrade log, Download (program_flash.bat ended with -105)",
       {"The connection to the target was lost while its flash was written (cable, power, interface).",
        "The target refused the firmware image."},
       "Keep the target powered, check the cable and run Download again at once; if it fails again or the "
       "target no longer answers, call support: the target may need recovery."},
      {"Err: upgrade fail.", std::string(LogLine), A::Download,
       "Upgrade log, Download (program_flash.bat ended with a negative exit code)",
       {"The flash tool reported a failure. For exit codes -1 and -101 to -105 the line just above names the "
        "reason (see its entry).",
        "With no such line above it, the tool ended with another negative code (for example -2 or -106) that "
        "this utility does not know."},
       "Follow the advice for the Err: line just above it; with none, run Download again, and if it happens "
       "again, note the log and call support."},

      // Get Version.
      {"Can't get target's version", std::string(ErrorBox), A::Version, "Get Version",
       {"One of the queries (version, device type, device information) failed: the Upgrade log's last Err: "
        "line says which.",
        std::string(TargetSilent), std::string(WrongMac)},
       std::string(CheckTarget)},
      {"Err: Can't get target's version.", std::string(LogLine), A::Version,
       "Upgrade log, Get Version and the end of a Download",
       {std::string(TargetSilent), std::string(WrongMac),
        "version.bat is missing or failed, or left no verinfo.txt, or an answer that is empty or reports "
        "ERROR."},
       std::string(CheckTarget)},
      {"Err: Can't get target's device_type.", std::string(LogLine), A::Version,
       "Upgrade log, Get Version and the end of a Download",
       {"get_device_type.bat is missing or failed, or left no get_device_type.tmp: the target stopped "
        "answering.",
        "An old get_device_type.tmp in the Kernel folder could not be deleted (a box said why)."},
       std::string(CheckTarget)},
      {"Err: Can't get target's devinf.", std::string(LogLine), A::Version,
       "Upgrade log, Get Version and the end of a Download",
       {"get_devinf.bat is missing or failed, or left no get_devinf.tmp: the target stopped answering.",
        "An old get_devinf.tmp in the Kernel folder could not be deleted (a box said why)."},
       std::string(CheckTarget)},

      // MAC queries.
      {"Can't query MAC address.", std::string(ErrorBox), A::MacQuery, "query on the Upgrade or Diagnostic tab",
       {"The target behind the interface did not tell its address: it does not answer, or it runs firmware "
        "1.2d or earlier, which cannot be asked.",
        "On the Diagnostic tab: the list of stations on the phone line could not be made (get_stations.bat "
        "missing or left no get_stations.tmp).",
        std::string(NoEntryToKernel)},
       "Check the target's power and cable and press query again; with firmware 1.2d or earlier, type the MAC "
       "from the target's label instead."},
      {"Err: Can't query target's MAC address.", std::string(LogLine), A::MacQuery,
       "Upgrade log, query",
       {std::string(TargetSilent),
        "The target runs firmware 1.2d or earlier, which cannot be asked for its address.",
        "query_address.bat is missing (a box named it) or left an answer that is not six numbers separated "
        "by colons."},
       "Check the target's power and cable and press query again; with firmware 1.2d or earlier, type the MAC "
       "from the target's label instead."},
      {"Can't find B Target (Remote Target)", std::string(ErrorBox), A::MacQuery, "query on the Diagnostic tab",
       {"The A target sees no other station on the phone line: the B target is off, still starting, or not "
        "plugged into the same phone line.",
        "The phone line between them is broken or too poor to join."},
       "Check that the B target is powered and plugged into the same phone line, wait a minute for it to "
       "join, and press query again; or type its MAC in the B fields."},
      {"Please select the B target (remote target)", std::string(ErrorBox), A::MacQuery,
       "The \"Select B Target\" dialog",
       {"OK was pressed before one of the listed addresses was chosen."},
       "Click the address of the B target in the list, then OK."},

      // Diagnose.
      {"The PE setting is empty.\n" + peRule, std::string(ErrorBox), A::Diagnose, "Diagnose, before anything runs",
       {"The service field \"Set Diagnostic PE\" was emptied."},
       "Show the field with Shift+Ctrl+Alt+P in the PE result field, type a setting such as 255, then "
       "Diagnose again."},
      {"The PE setting \"<setting>\" can't be passed to per_test.bat.\n" + peRule +
           " Blanks and characters such as & | < > ^ % \" are not allowed.",
       std::string(ErrorBox), A::Diagnose, "Diagnose, before anything runs",
       {"The service field \"Set Diagnostic PE\" holds a blank or a character that a command interpreter "
        "would act on."},
       "Correct the setting (Shift+Ctrl+Alt+P in the PE result field shows it) to one word such as 255, then "
       "Diagnose again."},
      {"The PE setting is too long: it has <count> characters, and per_test.bat takes at most <room> here "
       "(its arguments are limited to <limit> characters).",
       std::string(ErrorBox), A::Diagnose, "Diagnose, before anything runs",
       {"The service field \"Set Diagnostic PE\" holds more characters than the line test tool's command "
        "line has room for."},
       "Shorten the setting (Shift+Ctrl+Alt+P in the PE result field shows it), then Diagnose again."},
      {"Err: Can't connect to <MAC>", std::string(ErrorBox), A::Diagnose, "Diagnose; the MAC is the A target's",
       {"The A target does not answer: it is switched off, still starting, or not wired to the interface "
        "chosen on the tab.",
        "The A target fields do not hold the address of the target wired to the PC.",
        "read.exe is missing (a box named it) or could not be started."},
       "Check the A target's power and cable, press query on the Diagnostic tab to fill in its address, then "
       "Diagnose again."},
      {"Err: can't connect to A target(local)", std::string(LogLine), A::Diagnose, "Diagnostic log, Diagnose",
       {"The A target does not answer (see the box that follows: off, still starting, not wired to the "
        "interface, or another MAC)."},
       "Check the A target's power and cable, press query on the Diagnostic tab to fill in its address, then "
       "Diagnose again."},
      {"Err: Can't change directory to <path>", std::string(ErrorBox), A::Diagnose, "Diagnose",
       {std::string(NoEntryToKernel), std::string(StartedElsewhere)},
       "Start the utility from its own folder and check that its Kernel folder exists there and that your "
       "account may open it."},
      {"Err: can't change directory to kernel", std::string(LogLine), A::Diagnose, "Diagnostic log, Diagnose",
       {std::string(NoEntryToKernel)},
       "Start the utility from its own folder and check that its Kernel folder exists there and that your "
       "account may open it."},
      {"Err: Diagnose fail.", std::string(ErrorBox), A::Diagnose, "Diagnose",
       {"The line test gave no result: the Diagnostic log's last Err: line says whether the result file was "
        "missing or unreadable.",
        "The B target does not answer on the phone line, or the B fields hold another address.",
        "per_test.bat is missing (a box named it)."},
       "Press query on the Diagnostic tab to fill in both addresses, check that the B target is on the same "
       "phone line, then Diagnose again."},
      {"Err: can't open Kernel\\snr.tmp", std::string(LogLine), A::Diagnose, "Diagnostic log, Diagnose",
       {"per_test.bat wrote no result: it is missing or could not be started, or the line test could not "
        "reach the B target.",
        "The B fields do not hold the B target's address."},
       "Press query on the Diagnostic tab to fill in both addresses, check that the B target is on the same "
       "phone line, then Diagnose again."},
      {"Err: can't get SNR ,PER and PE.", std::string(LogLine), A::Diagnose, "Diagnostic log, Diagnose",
       {"The result file's first line holds no line test result (an error text of the tool, or nothing): the "
        "test could not run between the two targets.",
        "The phone line is too poor for a test, or the B target stopped answering."},
       "Check the phone line and the B target, then Diagnose again; if it keeps failing with both targets "
       "answering, note the log and call support."},
  };
}

// The command line's words for the remedies that speak of the window, keyed by message.
struct CommandLineWords {
  // The catalogue message these words belong to, written as it stands there with its placeholders,
  // or its beginning followed by "<rule>" or "<rest>".
  std::string_view message;
  // Takes the place of the entry's remedy on the command line; its causes stay as they are.
  std::string_view remedy;
};

// Command-line counterpart of CheckTarget. The steps are the same, but --mac and query-mac stand
// in for the fields and the button, so a change to one usually belongs in the other.
constexpr std::string_view CheckTargetCli =
    "Check the target's power and its Ethernet cable, wait until it has started, make sure --mac gives its "
    "address ('quillex-cli query-mac' reads it), then try again.";
// Serves both the box and the log line of a failed query. It names two commands because the
// window's two query buttons correspond to different ones: query-mac for a target on the
// interface, stations for the line test.
constexpr std::string_view QueryMacCli =
    "Check the target's power and cable and run the query again ('quillex-cli query-mac', or 'stations' for "
    "the A target); with firmware 1.2d or earlier, give the MAC from the target's label with --mac instead.";
constexpr std::string_view LocalTargetCli =
    "Check the A target's power and cable, give its address with --mac ('quillex-cli query-mac' on the same "
    "interface reads it), then run diagnose again.";
// Used for a line test that failed as a whole and for its missing result file. Both point to the B
// target, so the advice begins with finding its address rather than with the A target.
constexpr std::string_view LineTestCli =
    "Run 'quillex-cli stations' with the A target's --mac to list the B targets, give the one wanted with "
    "--remote, check that it is on the same phone line, then run diagnose again.";

// The first row that fits is used, so a shortened key must not also fit the messages of later
// rows. A row whose key no longer equals a catalogue message causes no error: it is just never
// chosen, and the console shows the window's remedy. An entry without a row is normal when its
// remedy suits both front ends.
constexpr CommandLineWords CommandLineRemedies[] = {
    {"Call to WINAPI GetAdaptersInfo failed.\n",
     "Wait a few seconds and run 'quillex-cli interfaces'; if the addresses stay unknown, restart the PC's "
     "networking (or the PC) and try again."},
    {"Can't get the Interface IP",
     "Run 'quillex-cli interfaces' until the interface shows an address (up to about a minute with DHCP), or "
     "give --interface the one the target is wired to, then try again."},
    {"Invalid MAC Address",
     "Give the MAC as six pairs of hexadecimal digits, for example --mac 02-A7-3C-00-00-01, or read it from the "
     "target with 'quillex-cli query-mac'."},
    {"'0x<text>' is not a valid integer value.",
     "Give each byte of the MAC as two hexadecimal digits (0-9, A-F)."},
    {"<message>",
     "Note the message and the command line, and run the command again; if it comes back, report it to "
     "support with the command's output."},
    {"HW doesn't match, upgrade failed.",
     "If the question was answered No (no --yes), use the firmware made for this target's hardware, and give "
     "--yes only when you are sure this firmware suits it. Otherwise run 'quillex-cli version' with the same "
     "--mac to see whether the target answers, fix what it reports, and run the download again."},
    {"Upgrade Fail",
     "Follow the hint under the first Err: line above; if there is none, run 'quillex-cli version' with the "
     "same --mac, and if the old version remains, switch the target off and on and run the download again."},
    {"Err: Can't connect to target <MAC>", CheckTargetCli},
    {"Can't get target's version", CheckTargetCli},
    {"Err: Can't get target's version.", CheckTargetCli},
    {"Err: Can't get target's device_type.", CheckTargetCli},
    {"Err: Can't get target's devinf.", CheckTargetCli},
    {"Can't query MAC address.", QueryMacCli},
    {"Err: Can't query target's MAC address.", QueryMacCli},
    {"Can't find B Target (Remote Target)",
     "Check that the B target is powered and plugged into the same phone line, wait a minute for it to join, "
     "and run 'quillex-cli stations' again; or give its MAC with --remote."},
    {"Please select the B target (remote target)", "Give the B target's MAC with --remote."},
    {"The PE setting is empty.\n<rule>", "Give --pe a setting such as 255, then run diagnose again."},
    {"The PE setting \"<setting>\" can't be passed to per_test.bat.\n<rule>",
     "Give --pe one word such as 255 (letters, digits, '.', '-' and '_'), then run diagnose again."},
    {"The PE setting is too long: <rest>", "Shorten the --pe setting, then run diagnose again."},
    {"Err: Can't connect to <MAC>", LocalTargetCli},
    {"Err: can't connect to A target(local)", LocalTargetCli},
    {"Err: Diagnose fail.", LineTestCli},
    {"Err: can't open Kernel\\snr.tmp", LineTestCli},
};

// The boxes that close a failed command without saying why.
constexpr std::string_view DecidedByStepMessages[] = {"HW doesn't match, upgrade failed.", "Upgrade Fail",
                                              "Can't get target's version", "Err: Diagnose fail."};

// Placeholders: "<" then a letter, then letters, digits, blanks, '_' or '-', then ">".
// "< >" in a message is therefore text, not a placeholder.
std::size_t PlaceholderLength(std::string_view pattern, std::size_t at) {
  // Returns the placeholder's length with both brackets, or 0 when the character at this place is
  // ordinary text: "<MAC>" gives 5. The caller must pass a position inside the pattern, as that
  // character is read before any check. The casts to unsigned char are needed because the
  // character tests are undefined for negative values.
  if (pattern[at] != '<' || at + 1 >= pattern.size() ||
      std::isalpha(static_cast<unsigned char>(pattern[at + 1])) == 0) {
    return 0;
  }
  // Starts two places on, since the bracket and the first letter are already checked; a one-letter
  // name such as "<x>" thus closes at once and gives 3. Any character outside the allowed set, or
  // the pattern's end before a ">", makes the "<" plain text.
  for (std::size_t i = at + 2; i < pattern.size(); ++i) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    if (c == '>') return i - at + 1;
    if (std::isalnum(c) == 0 && c != ' ' && c != '_' && c != '-') return 0;
  }
  return 0;
}

// Compares the whole text with the pattern, walking both from the left. Fixed characters must be
// equal one by one; at a placeholder the function calls itself on what follows, once for each
// length the placeholder might take. The recursion is as deep as the pattern has placeholders, and
// the fixed text between them soon ends most wrong attempts, so patterns should not put
// placeholders side by side.
bool MatchFrom(std::string_view pattern, std::string_view text) {
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    if (const std::size_t length = PlaceholderLength(pattern, p); length > 0) {
      // For "Err: Can't connect to <MAC>" the rest is empty, so shorter lengths fail on leftover
      // text and only the one that takes everything to the end succeeds. Since a placeholder takes
      // at least one character, a text that stops right before it does not match.
      const std::string_view rest = pattern.substr(p + length);
      // One or more characters of any kind, the shortest that lets the rest fit first.
      for (std::size_t take = 1; take <= text.size(); ++take) {
        if (MatchFrom(rest, text.substr(take))) return true;
      }
      // The placeholder has been tried at all lengths, and the recursive calls have dealt with the
      // rest of the pattern. Going on with the loop would compare its "<" with the text as an
      // ordinary character.
      return false;
    }
    // The emptiness test has to come first, because front() on an empty view is undefined. It also
    // rejects a text that ends before the pattern does.
    if (text.empty() || text.front() != pattern[p]) return false;
    text.remove_prefix(1);
  }
  // Leftover text means no match: a pattern covers the whole message, not just its beginning.
  return text.empty();
}

// Measures how specific a pattern is by counting the characters outside its placeholders. "Can't
// find <path>" counts 11, the length of "Can't find " with its blank, and "<message>" counts 0. It
// uses the same placeholder test as the matching, so a "<" that is matched as text is counted as
// text.
std::size_t FixedTextLength(std::string_view pattern) {
  std::size_t fixed = 0;
  for (std::size_t p = 0; p < pattern.size();) {
    if (const std::size_t length = PlaceholderLength(pattern, p); length > 0) {
      p += length;
    } else {
      // The loop head has no step of its own, since a placeholder is skipped whole and a fixed
      // character moves on by one.
      ++fixed;
      ++p;
    }
  }
  return fixed;
}

// The command line's words for `entry`, or nullptr when its remedy serves both.
const CommandLineWords* CommandLineWordsFor(const Explanation& entry) {
  // The rows hold no caption, so a notice is ruled out here before its message is compared; its
  // remedy serves both front ends.
  if (entry.caption == "Information") return nullptr;
  for (const CommandLineWords& words : CommandLineRemedies) {
    // Keyed by the message's start where its end is long: "<rule>" or "<rest>" ends the key.
    const std::string_view key = words.message;
    // Finds where a shortened key stops being literal. Only these two markers shorten a key; other
    // placeholders, such as "<setting>" or "<MAC>", are compared as written, because the entry's
    // message holds the same characters.
    std::size_t end = key.find("<rule>");
    if (end == std::string_view::npos) end = key.find("<rest>");
    // Without a marker the key must equal the message. With one, only the part before it counts:
    // "The PE setting is too long: <rest>" is cut to its first 28 characters, and the entry's
    // message must start with them. No placeholder matching takes place, as both sides are
    // patterns.
    const bool fits = end == std::string_view::npos ? entry.message == key : entry.message.starts_with(key.substr(0, end));
    if (fits) return &words;
  }
  return nullptr;
}

}  // namespace

// The catalogue is built on the first call and kept until the program ends. Pointers from
// ExplainMessage and views of its remedies therefore stay valid after the call, which holds only
// as long as the catalogue is never changed once built.
std::span<const Explanation> AllExplanations() {
  static const std::vector<Explanation> catalogue = BuildCatalogue();
  return catalogue;
}

// The result is a view, either of a fixed literal or of the remedy inside the entry passed in. In
// the second case it lives no longer than that entry, so a temporary Explanation must not be
// passed when the result is kept.
std::string_view CommandLineRemedy(const Explanation& explanation) {
  const CommandLineWords* words = CommandLineWordsFor(explanation);
  return words != nullptr ? words->remedy : std::string_view(explanation.remedy);
}

// Picks out the closing boxes that only say a command failed, for which the advice of the deciding
// step should come first. The comparison is literal, so a reworded box must be changed in
// DecidedByStepMessages as well; otherwise it is treated as a message that explains itself. Log
// lines are ruled out first, since they are the steps that do the deciding.
bool DecidedByStep(const Explanation& explanation) {
  if (explanation.caption == LogLine) return false;
  for (const std::string_view message : DecidedByStepMessages) {
    if (explanation.message == message) return true;
  }
  return false;
}

// Matches without regard to a caption. The order of the arguments matters: placeholders are
// recognised in the pattern only, and a "<" in the text is an ordinary character.
bool MatchesMessagePattern(std::string_view pattern, std::string_view text) { return MatchFrom(pattern, text); }

// Returns the entry that explains a shown text best, or null when none with that caption matches.
// Several can match: "Can't find B Target (Remote Target)" also fits "Can't find <path>" under the
// same caption, but its own entry has 35 fixed characters against 11 and wins. Without this choice
// the user would be told about a missing parameter file. The catalogue's order thus matters only
// between equally specific entries.
const Explanation* ExplainMessage(std::string_view text, std::string_view caption) {
  const Explanation* best = nullptr;
  std::size_t bestFixed = 0;
  for (const Explanation& entry : AllExplanations()) {
    // The caption is compared first, which is cheap and keeps a box apart from a log line with
    // similar words. It also confines the "<message>" entry, which fits any text of at least one
    // character, to boxes captioned with the program's title.
    if (entry.caption != caption || !MatchFrom(entry.message, text)) continue;
    const std::size_t fixed = FixedTextLength(entry.message);
    // The null test lets in a first match with no fixed characters, such as "<message>", which
    // could not exceed the starting 0. The strict comparison keeps the earlier entry on a tie.
    if (best == nullptr || fixed > bestFixed) {
      best = &entry;
      bestFixed = fixed;
    }
  }
  return best;
}

// Gives the command line's advice for a shown text, in its own words where there are some. An
// empty result means that no entry matched, so the caller has nothing to print; a view of
// catalogue text or a literal is returned, so nothing has to be kept alive for it.
std::string_view RemedyFor(std::string_view text, std::string_view caption) {
  const Explanation* entry = ExplainMessage(text, caption);
  return entry != nullptr ? CommandLineRemedy(*entry) : std::string_view();
}

// Composes the explanation for a box, and so uses the entry's own remedy, never the command-line
// words. The last cause ends without a line break, so a caller that adds more text has to supply
// the separator.
std::string DetailsText(const Explanation& explanation) {
  // The remedy first: a box's details pane shows only a few lines without scrolling.
  std::string details = "What to do:\n" + explanation.remedy + "\n\n";
  details += explanation.causes.size() == 1 ? "Likely cause:" : "Likely causes:";
  for (const std::string& cause : explanation.causes) details += "\n- " + cause;
  return details;
}

// These titles are also the headings and link targets of the errors document, so rewording one
// changes its anchor there. The switch has no default, which lets a compiler warn when a new area
// has no title yet.
std::string_view AreaTitle(MessageArea area) {
  switch (area) {
    case MessageArea::Interfaces: return "Start-up and interfaces";
    case MessageArea::Fields: return "Target fields and unexpected errors";
    case MessageArea::Tools: return "Kernel tools (every command)";
    case MessageArea::Download: return "Download";
    case MessageArea::Version: return "Get Version";
    case MessageArea::MacQuery: return "MAC queries";
    case MessageArea::Diagnose: return "Diagnose";
  }
  // Reached only for a value that none of the cases covers; it gives the caller a usable title
  // instead of running off the end of the function.
  return "Other";
}

}  // namespace quillex
