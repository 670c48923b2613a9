/*
 * Counts each thread's heap allocations and lock calls while at least one RealtimeGuard is alive
 * on it. It does this by defining the malloc family and four pthread lock functions in the test
 * binary; each one counts, then forwards to the C library. The guard only moves a thread-local
 * nesting depth, so calls outside a guard, or on another thread, are not counted. Under address,
 * thread or memory sanitizers the replacements are compiled out and isAvailable() reports false.
 */
#include "support/RealtimeGuard.h"

#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VEXORAN_COUNTING 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define VEXORAN_COUNTING 0
 #endif
#endif
#ifndef VEXORAN_COUNTING
 #define VEXORAN_COUNTING 1
#endif

namespace
{
// Nesting depth of live guards on this thread; counting happens only while it is above zero.
thread_local int depth = 0;
thread_local int allocationCount = 0;
thread_local int lockCount = 0;

inline void countAllocation() noexcept
{
    if (depth > 0)
        ++allocationCount;
}

inline void countLock() noexcept
{
    if (depth > 0)
        ++lockCount;
}
} // namespace

namespace Vexoran::Testing
{
RealtimeGuard::RealtimeGuard()
{
    // Only the outermost guard resets the counts, so an inner guard reads totals since the outer
    // one began.
    if (depth++ == 0)
        allocationCount = lockCount = 0;
}

RealtimeGuard::~RealtimeGuard() { --depth; }

int RealtimeGuard::allocations() const { return allocationCount; }
int RealtimeGuard::locks() const { return lockCount; }
bool RealtimeGuard::isAvailable() { return VEXORAN_COUNTING != 0; }
} // namespace Vexoran::Testing

#if VEXORAN_COUNTING
template <typename Function>
static Function realFunction (const char* name)
{
    // RTLD_NEXT finds the next definition after this binary, the library's own function, so a
    // wrapper does not call itself.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    // Forwards to glibc's internal entry point, so the allocation path needs no symbol lookup.
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    countAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation();
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *result = p;
    return 0;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // Resolved on the first call and kept in a function-local static for later calls.
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    countLock();
    return real (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    countLock();
    return real (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    static const auto real = realFunction<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    countLock();
    return real (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    static const auto real = realFunction<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    countLock();
    return real (lock);
}
}
#endif
