// allocator.h - how the programs set glibc's allocator up before they load anything.
#pragma once

// Keeps freed memory in the process: the GL driver's per-frame scratch memory is not returned
// to the kernel and faulted back in every frame.
void keepFreedMemory();

// keepFreedMemory and, where the kernel offers transparent huge pages on request, starts the
// program once more (same executable, same arguments) with glibc's
// allocator asking for them. Call it first thing in main. Returns only in the process that
// goes on: the re-started one, or this one when nothing needs to change or the start fails.
void tuneAllocator(char **argv);
