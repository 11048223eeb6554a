// Reading what the board's tosser left for the point in its Binkley-style
// outbound, without ever losing a packet the tosser writes meanwhile.
//
// The tosser lists each packet for the point in the point's flow file
// (<outbound>/NNNNFFFF.pnt/PPPPPPPP.?lo; <outbound>.zzz for another zone than
// the outbound's own) and honours a busy file beside it. The reader takes
// the busy file (written whole under a temporary name, then linked into
// place; one left by a reader that died, or older than kStaleBusySeconds
// whatever it holds, is cleared), renames each flow file aside, hands every
// packet it lists to the caller, which stores what it holds before the
// packet is deleted, and deletes the renamed flow file only once the busy
// file is still its own: a tosser that took the busy file meanwhile (its own
// is not exclusive) may have appended to it, so then it waits for the tosser
// to finish and reads the rest again. Whatever a flow file lists that was
// not taken (left for the next run, not for this point, outside the
// directories packets may come from) is listed again for the next run.
//
// A flow file is written by whoever can write the outbound, so the paths it
// names are not trusted: only a packet directly inside the point's own
// outbound directory or one of the packet directories the caller names is
// taken, its directory resolved first and its own name no link.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ftn/address.h"

namespace ftn {

// The flow files' base for the point: <outbound>[.zzz]/NNNNFFFF.pnt/PPPPPPPP.
std::string pointFlowBase(const std::string& outbound, uint16_t mainZone, const FtnAddress& point);

// What became of a packet the caller was handed.
enum class PacketTaken {
  kStored,    // what it holds is stored: it is deleted (when the flow file says so)
  kSetAside,  // refused: renamed *.bad beside it
  kLeave,  // not taken (not for this point, unreadable now): it stays listed, the reading goes on
  kLater,  // not taken this run: it stays listed, and the reading stops here
};

// A busy file this old (or this far in the future) is a dead holder's,
// whatever it holds: binkd's kill-old-bsy does the same with its own.
inline constexpr int kStaleBusySeconds = 300;

// Packets a flow file lists in a directory they are not taken from: what a
// tosser that keeps its packets elsewhere (crashmail's PACKETDIR) leaves when
// the settings do not name that directory. Only a packet that is there, a
// regular file and no link, counts: naming its directory would have it read.
struct PacketsOutside {
  int count = 0;
  std::string first;      // the first of them as its flow file lists it
  std::string directory;  // that one's directory, resolved
};

struct OutboundRead {
  bool busy = false;     // another reader held the outbound for the whole wait
  bool stopped = false;  // called off while waiting for it: the rest is for the next run
  int packets = 0;       // packets handed over
  std::string error;     // what went wrong (the packets not reached stay for the next run)
  // Listed outside the directories read: they stay listed, and are not
  // logged one by one (the caller says it once).
  PacketsOutside outside;
};

// A test's hook: called after a packet was stored and before it is deleted.
extern void (*afterPacketStored)();

// Reads the point's flow files under base as described above; take gets each
// packet's path (resolved). packetDirs are the directories besides base's
// own that packets may be taken from (the tosser's packet directory). log
// gets a line for each packet set aside or left alone (but those counted in
// outside) and for each wait on the tosser. A busy file that stays past
// kStaleBusySeconds and cannot be cleared is an error.
//
// The packets take stored are deleted in groups, each once commit has made
// what they held durable (all of a flow file's before the file goes): so a
// reader may keep what it stores in one transaction. When commit fails they
// stay, and so does the flow file, for the next run. A packet take leaves for
// later ends the reading there; the renamed flow file that lists it stays
// for the next run, which reads it first.
//
// keepGoing is asked at every step of a wait for another holder of the busy
// file (the tosser's 10 s among them): false ends the reading there, as a
// packet left for later does. None: the waits run their course.
OutboundRead readOutbound(const std::string& base, const std::vector<std::string>& packetDirs,
                          const std::function<PacketTaken(const std::string& path)>& take,
                          const std::function<void(const std::string&)>& log,
                          int busyWaitMilliseconds = 5000,
                          const std::function<bool()>& commit = nullptr,
                          const std::function<bool()>& keepGoing = nullptr);

// The packets the point's flow files under base (and those a reader left
// renamed aside) list outside its own directory and packetDirs, as
// readOutbound leaves them. Looked at only: no busy file is taken and
// nothing is opened outside those flow files.
PacketsOutside packetsListedOutside(const std::string& base,
                                    const std::vector<std::string>& packetDirs);

}  // namespace ftn
