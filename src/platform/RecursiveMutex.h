#pragma once

#include <pthread.h>

namespace Vexoran::Platform
{
/** A recursive mutex with priority inheritance: a low-priority holder is raised while a
    higher-priority thread waits, so a background writer cannot stall a more urgent one.
    Meets BasicLockable, for std::lock_guard.
*/
class RecursiveMutex
{
public:
    RecursiveMutex() noexcept;
    ~RecursiveMutex();

    void lock() noexcept;
    void unlock() noexcept;

    RecursiveMutex (const RecursiveMutex&) = delete;
    RecursiveMutex& operator= (const RecursiveMutex&) = delete;

private:
    pthread_mutex_t mutex;
};
} // namespace Vexoran::Platform
