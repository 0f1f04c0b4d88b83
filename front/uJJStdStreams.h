// Keeps the standard streams in their places. A program started with one of
// descriptors 0, 1 or 2 closed (`prog >&-`) would otherwise hand that number
// to the next file it opens, and its progress lines would land in, say, its
// trace file.
//
// Threads: call GuardStandardStreams first thing in main, before any other
// thread starts and before any file is opened. It opens /dev/null (NUL on
// Windows) read-only on each closed one, so that nothing else can take it;
// a write to a guarded stdout or stderr then fails (EBADF) as a write to a
// closed one does, and is reported as such.
#pragma once

void GuardStandardStreams();
