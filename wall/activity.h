// The node's activity file: the host's per-node file that says what the caller
// on that node is doing, for as long as the caller is on the wall.
#pragma once

// The path this visit wrote; empty when nothing was written.
extern char activityPath[80];

// Writes the formatted text, cut to 22 bytes, to "<systemPath>/USERDOES.<node>".
// 0 when written, -1 when it could not be.
int writeActivity(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Deletes the file writeActivity wrote, if any. 0 when there was nothing to do
// or it is gone, -1 when the deletion failed.
int removeActivity();
