// A growing array whose growth never copies: its pages are moved to a
// larger mapping instead, so that a patch that adds a few places to a copy
// of a million does not stall the frame while the whole copy is moved. The
// level's copies (hit queries, drawing) keep their arrays in these.
#pragma once

#include <cstddef>
#include <cstdlib>

#include <sys/mman.h>

template <class T> class Slots {
  public:
    Slots() = default;
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    ~Slots() {
        if (items) munmap(items, capacity * sizeof(T));
    }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* data() { return items; }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }
    T& back() { return items[count - 1]; }
    void clear() { count = 0; }
    void pop_back() { count--; }
    void push_back(const T& v) {
        if (count == capacity) Grow();
        items[count++] = v;
    }
    void resize(size_t n) {
        while (capacity < n)
            Grow();
        for (size_t i = count; i < n; i++)
            items[i] = T();
        count = n;
    }

  private:
    void Grow() {
        const size_t bytes = capacity * sizeof(T);
        const size_t more = bytes ? 2 * bytes : 65536;
        void* p =
            items ? mremap(items, bytes, more, MREMAP_MAYMOVE)
                  : mmap(nullptr, more, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort(); // out of memory is fatal in every build
        items = static_cast<T*>(p);
        capacity = more / sizeof(T);
    }
    T* items = nullptr;
    size_t count = 0, capacity = 0;
};
