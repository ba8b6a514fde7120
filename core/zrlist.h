// List: the engine's growable array. A counted, contiguous array with a
// capacity; it owns the array, never the pointees of a list of pointers.
// Capacity grows only in Add (16, then doubling) and shrinks only by SetSize(0).
// Small arrays of plain elements (corners, half-edges, planes, pointers) come
// from the block pools (core/zrpool.h), a level's polygons and cells keeping
// hundreds of thousands of them. Span is the array seen without owning it
// (a List is one, and so are the tables of a cell); SlimList is a List in
// one pointer, for the tree's leaves.
#pragma once

#include "core/zrassert.h"
#include "core/zrpool.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

// Span: a counted array that something else owns (a List, a cell's block),
// read and written through it as through a List. A const span gives only
// const elements, as a const List does.
template <class T> class Span {
  public:
    T* element = nullptr;
    int num = 0; // elements

    // User-provided, so that a List may keep its capacity in the span's
    // tail padding (16 bytes, not 24).
    constexpr Span() {}
    constexpr Span(T* element, int num) : element(element), num(num) {}

    T& operator[](int i) {
        ZR_ASSERT(i>=0 && i<num);
        return element[i];
    }
    const T& operator[](int i) const {
        ZR_ASSERT(i>=0 && i<num);
        return element[i];
    }
};

template <class T> class List : public Span<T> {
  public:
    // element: null exactly when array_size is 0; num: elements in use.
    using Span<T>::element;
    using Span<T>::num;
    int array_size = 0; // capacity of element

    constexpr List() = default;
    explicit List(int s) {
        if (s) Allocate(s);
    }
    ~List() { FreeArray(element, array_size); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    void Allocate(int s) {
        ZR_ASSERT(s>0);
        ZR_ASSERT(s>=num);
        T* old = element;
        const int oldsize = array_size;
        element = NewArray(s);
        ZR_ASSERT(element);
        if (!element) std::abort(); // out of memory is fatal in every build
        array_size = s;
        for (int i = 0; i < num; i++)
            element[i] = old[i];
        FreeArray(old, oldsize);
    }

    void SetSize(int s) {
        if (s == 0) {
            FreeArray(element, array_size);
            element = nullptr;
            array_size = 0;
        } else {
            Allocate(s);
        }
        num = s;
    }

    int Add(const T& t) {
        ZR_ASSERT(num<=array_size);
        if (num == array_size) {
            // t may live in the old array: keep a copy across the move.
            T keep = t;
            Allocate(array_size ? array_size * 2 : 16);
            element[num++] = keep;
            return num;
        }
        element[num++] = t;
        return num;
    }

    void DelIndex(int i) {
        ZR_ASSERT(i<num);
        num--;
        for (int j = i; j < num; j++)
            element[j] = element[j + 1];
    }

    void Remove(const T& removed) {
        T t = removed; // removed may be a reference into this list
        int i = 0;
        while (i < num && !(element[i] == t))
            i++;
        ZR_ASSERT(i<num);
        if (i >= num) return;
        DelIndex(i);
        for (i = 0; i < num; i++)
            ZR_ASSERT(element[i] != t);
    }

    void Insert(const T& t, int k) {
        ZR_ASSERT(k >= 0 && k <= num);
        T value = t;
        Add(value);
        int i;
        for (i = num - 1; i > k; i--)
            element[i] = element[i - 1];
        ZR_ASSERT(i==k);
        element[k] = value;
    }

    int IndexOf(const T& t) const {
        for (int i = 0; i < num; i++)
            if (element[i] == t) return i;
        ZR_ASSERT(0);
        return -1;
    }

    int Contains(const T& t) const {
        int count = 0;
        for (int i = 0; i < num; i++)
            if (element[i] == t) count++;
        return count;
    }

  private:
    // Elements that need no destructor and no more than the pools' alignment.
    static constexpr bool kPooled =
        std::is_trivially_destructible<T>::value && alignof(T) <= zrpool::POOL_STEP;

    static T* NewArray(int s) {
        const size_t bytes = sizeof(T) * (size_t)s;
        if (kPooled && bytes <= zrpool::POOL_MOST_BYTES) {
            T* a = static_cast<T*>(zrpool::Take(bytes));
            for (int i = 0; i < s; i++)
                new (&a[i]) T();
            return a;
        }
        return new (std::nothrow) T[s];
    }

    // s: the capacity the array was made with.
    static void FreeArray(T* a, int s) {
        const size_t bytes = sizeof(T) * (size_t)s;
        if (kPooled && bytes <= zrpool::POOL_MOST_BYTES)
            zrpool::Give(a, bytes);
        else
            delete[] a;
    }
};
static_assert(sizeof(List<int*>) == 16, "List must stay at a pointer and two counts");

// SlimList: a list of pointers in one pointer, for what is kept by the
// hundred thousand and mostly empty or single (a tree's leaves' polygons).
// The word holds nothing, the one element itself, or the address of a block
// headed by the count and the capacity, told apart by its low bit (the
// pointees are aligned, so an element's low bit is clear). It holds no null
// pointers: a single element set to null leaves the list empty. Capacity
// grows as a List's does.
template <class T> class SlimList {
  public:
    constexpr SlimList() = default;
    ~SlimList() { Free(); }
    SlimList(const SlimList&) = delete;
    SlimList& operator=(const SlimList&) = delete;

    int Num() const { return Blocked() ? Block()->num : one ? 1 : 0; }
    // Keeps the first n elements (n no more than Num()); the capacity stays.
    void SetNum(int n) {
        ZR_ASSERT(n>=0 && n<=Num());
        if (Blocked())
            Block()->num = n;
        else if (n == 0)
            one = nullptr;
    }
    T& operator[](int i) {
        ZR_ASSERT(i>=0 && i<Num());
        return Blocked() ? Items()[i] : one;
    }
    const T& operator[](int i) const {
        ZR_ASSERT(i>=0 && i<Num());
        return Blocked() ? Items()[i] : one;
    }
    void Add(T t) {
        ZR_ASSERT(t);
        if (!t) return; // it could not be told from no element
        if (!one) {
            one = t;
            return;
        }
        const int n = Num();
        if (!Blocked() || n == Block()->capacity) Reserve(n > 1 ? n * 2 : 16);
        Items()[Block()->num++] = t;
    }
    // 0: frees the block; otherwise the list must hold s elements already.
    void SetSize(int s) {
        ZR_ASSERT(s==0 || s==Num());
        if (s == 0) Free();
    }
    // The block's bytes (0 without one), for measuring.
    size_t BlockBytes() const { return Blocked() ? Bytes(Block()->capacity) : 0; }
    // Capacity down to the count (none for one element or none): a level
    // keeps its lists at their size.
    void Fit() {
        if (!Blocked()) return;
        const int n = Block()->num;
        if (n <= 1) {
            const T first = n ? Items()[0] : nullptr;
            Free();
            one = first;
        } else if (Block()->capacity > n) {
            Reserve(n);
        }
    }

  private:
    static_assert(std::is_pointer<T>::value, "SlimList keeps pointers");
    struct Head {
        int num, capacity;
    };
    static_assert(sizeof(Head) % alignof(T) == 0, "the elements follow the head aligned");
    T one = nullptr; // null, the element, or the block's address plus 1

    bool Blocked() const { return reinterpret_cast<uintptr_t>(one) & 1; }
    Head* Block() const { return reinterpret_cast<Head*>(reinterpret_cast<uintptr_t>(one) - 1); }
    T* Items() const { return reinterpret_cast<T*>(Block() + 1); }
    static size_t Bytes(int capacity) { return sizeof(Head) + sizeof(T) * (size_t)capacity; }
    // Moves the elements to a new block of the capacity.
    void Reserve(int capacity) {
        const int n = Num();
        Head* block = static_cast<Head*>(zrpool::Take(Bytes(capacity)));
        ZR_ASSERT(!(reinterpret_cast<uintptr_t>(block) & 1));
        block->num = n;
        block->capacity = capacity;
        T* items = reinterpret_cast<T*>(block + 1);
        for (int i = 0; i < n; i++)
            items[i] = (*this)[i];
        Free();
        one = reinterpret_cast<T>(reinterpret_cast<uintptr_t>(block) + 1);
    }
    void Free() {
        if (Blocked()) zrpool::Give(Block(), Bytes(Block()->capacity));
        one = nullptr;
    }
};
