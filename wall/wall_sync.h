// Many nodes on one wall: every change is made against the wall file as it is
// now, under an exclusive lock, so that no node's save wipes out another's line.
//
// The lock is taken on a sidecar file beside the wall (the wall file itself is
// replaced by rename at every save, so a lock on it would guard an old inode).
// It is a flock(2) lock: the kernel drops it when its holder dies, however it
// dies, so no stale lock is ever left behind.
#pragma once

#include <cstdint>
#include <functional>

#include "wall/wall_entry.h"

// How long a change waits for another node's change to finish.
extern int wallLockWaitMilliseconds;

// Called with the lock held, between reading the file and writing it; lets a
// test stop or kill a node in the middle of a change. Null in the module.
extern void (*whileWallLocked)();

// Applies change to the wall file as it is now and writes the result; the
// result becomes the visit's wall (entries, count), with the other nodes'
// lines in it. change returns false when it found nothing to do (nothing is
// written then). When the lock is not had in time or the file cannot be read,
// the change is made to the visit's own wall only and the result says the
// save could not be made; the file is left as it is.
SaveResult changeWall(WallEntry entries[kMaxWallEntries], int16_t& count,
                      const std::function<bool(WallEntry*, int16_t&)>& change);

// The changes themselves, on any copy of the wall.
// Adds entry as the newest; the oldest falls off a full wall.
bool appendEntry(WallEntry entries[kMaxWallEntries], int16_t& count, const WallEntry& entry);
// Removes the newest entry equal to entry in all 112 bytes; false when none is.
bool removeEntry(WallEntry entries[kMaxWallEntries], int16_t& count, const WallEntry& entry);
