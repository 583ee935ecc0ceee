/* Counts heap allocations by the module that called the allocator: preloaded into a program with
 * LD_PRELOAD, it writes "module calls bytes" lines to the file named by VGALAUNCH_ALLOC_LOG when
 * the program ends. Allocations go on to glibc's own allocator. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Each wrapper hands its return address and the requested size to Count, then lets glibc's
   internal function do the allocation. Count resolves the address to a module name and adds to
   that module's row in a fixed table, which Report writes out from a destructor. Frees are not
   tracked, so the totals are bytes requested, not bytes in use. */
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

enum { MaxModules = 32 };

struct Module {
    const char* Name;
    unsigned long Calls;
    unsigned long long Bytes;
};

static struct Module modules[MaxModules];
static int moduleCount;
/* Set while Count works, so that an allocation made during the lookup is served but not counted,
   instead of recursing. */
static int inside;

static void Count(void* caller, size_t bytes) {
    Dl_info info;
    if (inside)
        return;
    inside = 1;
    const char* name = dladdr(caller, &info) && info.dli_fname ? info.dli_fname : "?";
    /* The search stops at moduleCount for a new module; once all 32 rows are taken, a further
       module goes uncounted. */
    int i = 0;
    while (i < moduleCount && strcmp(modules[i].Name, name) != 0)
        ++i;
    if (i == moduleCount && moduleCount < MaxModules)
        modules[moduleCount++].Name = name;
    if (i < moduleCount) {
        modules[i].Calls++;
        modules[i].Bytes += bytes;
    }
    inside = 0;
}

void* malloc(size_t size) {
    /* Taken in the wrapper itself, since inside Count it would point back into this library. */
    Count(__builtin_return_address(0), size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    Count(__builtin_return_address(0), count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    /* The whole new size counts, not the growth: a block of 100 bytes resized to 150 adds 150. */
    Count(__builtin_return_address(0), size);
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
    Count(__builtin_return_address(0), size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    Count(__builtin_return_address(0), size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    Count(__builtin_return_address(0), size);
    *block = __libc_memalign(alignment, size);
    return *block ? 0 : 12; /* ENOMEM */
}

__attribute__((destructor)) static void Report(void) {
    const char* path = getenv("VGALAUNCH_ALLOC_LOG");
    if (!path)
        return;
    /* Appending lets several processes share one log without overwriting each other's lines. */
    int out = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0)
        return;
    char line[512];
    for (int i = 0; i < moduleCount; ++i) {
        int length = snprintf(line, sizeof line, "%s %lu %llu\n", modules[i].Name, modules[i].Calls, modules[i].Bytes);
        if (write(out, line, (size_t)length) < 0)
            break;
    }
    if (moduleCount == 0 && write(out, "none 0 0\n", 9) < 0)
        return;
    close(out);
}
