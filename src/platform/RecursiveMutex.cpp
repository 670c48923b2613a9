/*
 * Wraps a pthread recursive mutex, asking for priority inheritance and falling back to plain
 * priority when that protocol or the init is refused; lock and unlock forward straight to pthread.
 */
#include "platform/RecursiveMutex.h"

namespace Vexoran::Platform
{
RecursiveMutex::RecursiveMutex() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);

    // Where the system refuses inheritance the mutex is still correct, only without the boost.
    if (pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT) != 0 || pthread_mutex_init (&mutex, &attributes) != 0)
    {
        // Only the protocol changes here, so the fallback mutex stays recursive.
        pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init (&mutex, &attributes);
    }

    pthread_mutexattr_destroy (&attributes);
}

RecursiveMutex::~RecursiveMutex()
{
    pthread_mutex_destroy (&mutex);
}

void RecursiveMutex::lock() noexcept
{
    pthread_mutex_lock (&mutex);
}

void RecursiveMutex::unlock() noexcept
{
    pthread_mutex_unlock (&mutex);
}
} // namespace Vexoran::Platform
