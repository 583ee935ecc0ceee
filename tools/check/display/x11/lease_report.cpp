/*
 * Reports on the display lease and puts its recorded mode back on request. LookAtLease has a
 * LeaseLook filled by inspection and turns it into a sentence, a JSON object and the text of the
 * recorded mode; RestoreLeaseNow has one filled by the restore itself and adds an exit status.
 * Both go through the same tables and LeaseLine, so a finding is worded alike in each. The wording
 * functions only read the LeaseLook, which must be filled first.
 */
#include "lease_report.h"

#include "check_display.h"
#include "check_os.h"
#include "exit_status.h"
#include "lease_inspect.h"
#include "text_form.h"
#include "wording.h"

namespace {

// Each line follows the lease file's name; where the lease names a mode, the mode follows it.
const Wording<LeaseFinding> FindingWordings[] = {
    {LeaseFinding::None, "none", ""},
    {LeaseFinding::Held, "held", "launchers run their tasks on this display; the last of them to end puts back "},
    {LeaseFinding::Restoring, "restoring", "the last launcher on this display is putting back now "},
    {LeaseFinding::Applies, "left",
     "left by a launcher that was killed, and the display still shows the mode that launcher set: the "
     "next launcher of any project puts back, when it ends, "},
    {LeaseFinding::Stale, "stale",
     "left by a launcher that was killed, but the display has changed since: the next launcher removes "
     "it and puts nothing back from it; it names "},
    {LeaseFinding::Unverified, "unverified",
     "left by a launcher that was killed; the display cannot be read now to compare; it names "},
    {LeaseFinding::Bad, "bad", "no valid lease: the next launcher removes it"},
    {LeaseFinding::LockHeld, "unknown", "not looked at: "},
};

// Tells whether Recorded may be put into words. The test names the exceptions, so a finding added
// to the enum counts as naming a mode until it is listed here.
bool NamesRecord(LeaseFinding finding) {
    return finding != LeaseFinding::None && finding != LeaseFinding::Bad && finding != LeaseFinding::LockHeld;
}

struct RestoreWording {
    LeaseRestore Value;
    int Status;
    const char* Line;
};

// Lines that end in a colon and a space are openings which RestoreLeaseNow completes; the one for
// NothingLeft is a whole sentence. Unreachable and Refused share line and status, and differ in
// the sentence added at the end.
const RestoreWording RestoreWordings[] = {
    {LeaseRestore::NothingLeft, 0, "No display lease is left on this display: nothing to put back."},
    {LeaseRestore::Restored, 0, "Put back: "},
    {LeaseRestore::Removed, 0, "Removed the lease, and put nothing back: "},
    {LeaseRestore::StillHeld, ExitRestoreStillHeld, "Nothing done: "},
    {LeaseRestore::Unreachable, ExitRestoreFailed, "Not put back: "},
    {LeaseRestore::Refused, ExitRestoreFailed, "Not put back: "},
    {LeaseRestore::LockHeld, ExitRestoreLockHeld, "Could not look, so nothing was done: "},
};

// Who holds the display's lock, in words: "process 4242" where the system names it.
std::string LockHolderWords(const LeaseLook& lease) {
    // A process number of 0 means that no holder was found.
    long pid = FileLockHolder(lease.LockDevice, lease.LockInode);
    return pid ? "process " + std::to_string(pid) : "another process (the system does not name it)";
}

std::string LeaseLine(const LeaseLook& lease) {
    if (lease.Finding == LeaseFinding::None)
        return "";
    std::string line =
        Quoted(lease.Path) + " for DISPLAY=" + lease.Display + ": " + EntryOf(FindingWordings, lease.Finding).Line;
    // The wording fetched above ends where this part goes on, so a table line and its branch here
    // must be changed together.
    if (lease.Finding == LeaseFinding::LockHeld)
        line += "the display's lock is held by " + LockHolderWords(lease) +
                " for longer than a look waits, so whether a lease is left is unknown";
    else if (NamesRecord(lease.Finding))
        line += DescribeMode(lease.Recorded).Text;
    if (lease.Finding == LeaseFinding::Applies)
        line += " (vgalaunch-check --restore puts it back now)";
    return line;
}

std::string JsonLease(const LeaseLook& lease) {
    // With no lease the object holds the state alone, and readers must not count on the other
    // members.
    std::string out = "{\"state\":\"" + std::string(EntryOf(FindingWordings, lease.Finding).Word) + "\"";
    if (lease.Finding != LeaseFinding::None) {
        out += ",\"display\":" + JsonString(lease.Display) + ",\"server\":" + JsonString(lease.Server) +
               ",\"file\":" + JsonString(lease.Path);
        out += ",\"puts_back\":" + JsonString(NamesRecord(lease.Finding) ? DescribeMode(lease.Recorded).Text : "");
        // The holder is looked up only when the lock kept the tool from looking; for other
        // findings the member is null.
        long holder = lease.Finding == LeaseFinding::LockHeld ? FileLockHolder(lease.LockDevice, lease.LockInode) : 0;
        out += ",\"lock_holder\":" + (holder ? std::to_string(holder) : std::string("null"));
    }
    return out + "}";
}

}  // namespace

void WaitBrieflyOnDisplay() { LookOnly(); }

LeaseReport LookAtLease(DisplayModeRecord& inForce) {
    LeaseLook lease{};
    InspectDisplayLease(lease);
    // The caller's record is replaced only when the launcher's mode is in force, and otherwise
    // stays as it was passed in. The report's last text then describes Recorded, the mode to put
    // back, and not the one in force.
    if (lease.SwitchedInForce)
        inForce = lease.Switched;
    return {LeaseLine(lease), JsonLease(lease), lease.SwitchedInForce ? DescribeMode(lease.Recorded).Text : ""};
}

std::string RestoreLeaseNow(int& status) {
    LeaseLook lease{};
    // Fills `lease` as well as returning the result, and the text below is made from both.
    LeaseRestore result = RestoreDisplayLease(lease);
    const RestoreWording& wording = EntryOf(RestoreWordings, result);
    status = wording.Status;
    std::string text = wording.Line;
    // Order matters: an unreachable display that was never reached is named by DISPLAY alone,
    // before the general branch would describe the lease with LeaseLine.
    if (result == LeaseRestore::Restored)
        text += DescribeMode(lease.Recorded).Text + ", and removed the lease " + Quoted(lease.Path) + ".";
    else if (result == LeaseRestore::Unreachable && !lease.Reached)
        text += "the display DISPLAY=" + std::string(lease.Display) + " names";
    else if (result != LeaseRestore::NothingLeft)
        text += LeaseLine(lease) + ".";
    // Tells what became of the lease, which the status cannot: both failures exit with 7, but
    // after Unreachable the lease stays for another attempt, and after Refused it is gone.
    if (result == LeaseRestore::Unreachable)
        text += " The display could not be reached or read; the lease stays, for the next launcher or --restore.";
    else if (result == LeaseRestore::Refused)
        text += " The display refused it for good, so no later attempt would fare better: the lease is removed.";
    else if (result == LeaseRestore::LockHeld)
        text += " Try again once that process has ended or gone on.";
    return text + "\n";
}
