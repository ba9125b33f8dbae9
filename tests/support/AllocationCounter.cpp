#include "support/AllocationCounter.h"

#include <cstdlib>

// glibc lets the executable replace the allocator; these forward to glibc's
// own and count what the armed thread asks for. operator new and the
// framework's heap blocks both end up here.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
thread_local bool armed = false;
thread_local std::size_t count = 0;

inline void note() noexcept
{
    if (armed)
        ++count;
}
} // namespace

namespace allocation_counter
{
void arm() noexcept
{
    count = 0;
    armed = true;
}

std::size_t disarm() noexcept
{
    armed = false;
    return count;
}
} // namespace allocation_counter

extern "C"
{
    void* malloc (std::size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        note();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        note();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        note();
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : 12;
    }

    void free (void* p) { __libc_free (p); }
}
