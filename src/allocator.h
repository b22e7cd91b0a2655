// allocator.h - how the programs set glibc's allocator up before they load anything.
#pragma once

// Keeps freed memory in the process: the GL driver's per-frame scratch memory is not returned
// to the kernel and faulted back in every frame. Call it first thing in main.
void keepFreedMemory();
