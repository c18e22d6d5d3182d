#pragma once
// The storage of the engine's long lines and histories: a float vector whose new memory
// reads as zeros without being written. Large blocks come straight from the system as
// fresh anonymous pages, which take physical memory only once a sample is written into
// them, so the lines of a module that never runs cost address space and nothing else, and
// a module's memory grows as it fills its lines. Small blocks come from calloc.
//
// A new SampleBuffer(n) holds n zeros; assign(n, 0.0f) would write every one of them
// (and make the whole block resident), so a buffer that must read as zeros again is
// replaced by a new one instead.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

template <class T>
struct ZeroPageAllocator
{
    using value_type = T;

    // Blocks from this size on are mapped pages of their own (a page is 4 KiB; below
    // 64 KiB the saving is not worth a mapping).
    static constexpr std::size_t kMappedBytes = 64 * 1024;

    ZeroPageAllocator() noexcept = default;
    template <class U>
    ZeroPageAllocator(const ZeroPageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kMappedBytes) {
            void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            return static_cast<T*>(p);
        }
        void* p = std::calloc(n > 0 ? n : 1, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (!p)
            return;
        if (n * sizeof(T) >= kMappedBytes)
            ::munmap(p, n * sizeof(T));
        else
            std::free(p);
    }

    // Default insertion leaves the zeros the memory came with; everything else constructs.
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ZeroPageAllocator<U>&) const noexcept
    {
        return true;
    }
};

using SampleBuffer = std::vector<float, ZeroPageAllocator<float>>;

} // namespace radiruzadir::vadorudeda::vst3
