// Reading what the board's tosser left for the point in its Binkley-style
// outbound, without ever losing a packet the tosser writes meanwhile.
//
// The tosser lists each packet for the point in the point's flow file
// (<outbound>/NNNNFFFF.pnt/PPPPPPPP.?lo; <outbound>.zzz for another zone than
// the outbound's own) and honours a busy file beside it. The reader takes
// the busy file (O_EXCL; one left by a reader that died is cleared by its
// PID), renames each flow file aside, hands every packet it lists to the
// caller, which stores what it holds before the packet is deleted, and
// deletes the renamed flow file only once the busy file still holds its own
// content: a tosser that took the busy file meanwhile (its own is not
// exclusive) may have appended to it, so then it waits for the tosser to
// finish and reads the rest again.
#pragma once

#include <functional>
#include <string>

#include "ftn/address.h"

// The flow files' base for the point: <outbound>[.zzz]/NNNNFFFF.pnt/PPPPPPPP.
std::string pointFlowBase(const std::string& outbound, uint16_t mainZone, const FtnAddress& point);

// What became of a packet the caller was handed.
enum class PacketTaken {
  kStored,    // what it holds is stored: it is deleted (when the flow file says so)
  kSetAside,  // refused: renamed *.bad beside it
  kLeave,     // not for this point: left as it is
  kLater,     // not taken this run: it stays listed, and the reading stops here
};

struct OutboundRead {
  bool busy = false;  // another reader held the outbound for the whole wait
  int packets = 0;    // packets handed over
  std::string error;  // what went wrong (the packets not reached stay for the next run)
};

// A test's hook: called after a packet was stored and before it is deleted.
extern void (*afterPacketStored)();

// Reads the point's flow files under base as described above; take gets each
// packet's path. log gets a line for each packet set aside or left alone and
// for each wait on the tosser.
//
// The packets take stored are deleted in groups, each once commit has made
// what they held durable (all of a flow file's before the file goes): so a
// reader may keep what it stores in one transaction. When commit fails they
// stay, and so does the flow file, for the next run. A packet take leaves for
// later ends the reading there; the flow file that lists it stays too.
OutboundRead readOutbound(const std::string& base,
                          const std::function<PacketTaken(const std::string& path)>& take,
                          const std::function<void(const std::string&)>& log,
                          int busyWaitMilliseconds = 5000,
                          const std::function<bool()>& commit = nullptr);
