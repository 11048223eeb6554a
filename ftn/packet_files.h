// Packet files on the board's disk: the wall's own packets put into the
// tosser's inbound without ever overwriting one, packets read without
// following links or blocking, and a bad packet set aside beside itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ftn {

// Writes bytes into dir as a fresh "<8 hex>.pkt": first under a temporary
// name the tosser does not take ("murivex-XXXXXX.tmp"), flushed to disk, then
// linked to a name no file has (another is tried when one exists) and the
// temporary removed. The packet's name, or empty with error set.
std::string deliverPacket(const std::string& dir, const std::vector<uint8_t>& bytes,
                          std::string& error);

// Reads the regular file at path, of at most limit bytes. False with error
// set when it is missing (error empty then), no regular file, a link, or
// larger (tooLarge set; nothing is read then).
bool readBoundedFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes,
                     bool& tooLarge, std::string& error);

// Renames path to path + ".bad" (or path + ".N.bad" when that exists) beside
// itself; never over another file. The new name, or empty with error set.
std::string setAside(const std::string& path, std::string& error);

}  // namespace ftn
