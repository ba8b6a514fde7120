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
static_assert(sizeof(List<int*>) == 16, "List must stay at a pointer and two counts");

// SlimList: a list in one pointer, for what is kept by the hundred thousand
// and mostly empty (a tree's leaves' polygons). The count and the capacity
// head its block; an empty list has no block. Elements must need no
// destructor; capacity grows as a List's does.
template <class T> class SlimList {
  public:
    constexpr SlimList() = default;
    ~SlimList() { Free(); }
    SlimList(const SlimList&) = delete;
    SlimList& operator=(const SlimList&) = delete;

    int Num() const { return block ? block->num : 0; }
    // Keeps the first n elements (n no more than Num()); the capacity stays.
    void SetNum(int n) {
        ZR_ASSERT(n>=0 && n<=Num());
        if (block) block->num = n;
    }
    T& operator[](int i) {
        ZR_ASSERT(i>=0 && i<Num());
        return Items()[i];
    }
    const T& operator[](int i) const {
        ZR_ASSERT(i>=0 && i<Num());
        return Items()[i];
    }
    void Add(const T& t) {
        const int n = Num();
        if (!block || n == block->capacity) {
            T keep = t; // t may live in the old block
            Reserve(n ? n * 2 : 16);
            Items()[block->num++] = keep;
            return;
        }
        Items()[block->num++] = t;
    }
    // 0: frees the block; otherwise the list must hold s elements already.
    void SetSize(int s) {
        ZR_ASSERT(s==0 || s==Num());
        if (s == 0) Free();
    }
    // The block's bytes (0 without one), for measuring.
    size_t BlockBytes() const { return block ? Bytes(block->capacity) : 0; }
    // Capacity down to the count: a level keeps its lists at their size.
    void Fit() {
        if (block && block->capacity > block->num) {
            if (block->num)
                Reserve(block->num);
            else
                Free();
        }
    }

  private:
    static_assert(std::is_trivially_destructible<T>::value && alignof(T) <= zrpool::POOL_STEP,
                  "SlimList keeps plain elements");
    struct Head {
        int num, capacity;
    };
    static_assert(sizeof(Head) % alignof(T) == 0, "the elements follow the head aligned");
    Head* block = nullptr;

    T* Items() const { return reinterpret_cast<T*>(block + 1); }
    static size_t Bytes(int capacity) { return sizeof(Head) + sizeof(T) * (size_t)capacity; }
    void Reserve(int capacity) {
        Head* old = block;
        block = static_cast<Head*>(zrpool::Take(Bytes(capacity)));
        block->num = old ? old->num : 0;
        block->capacity = capacity;
        for (int i = 0; i < block->num; i++)
            new (&Items()[i]) T(reinterpret_cast<T*>(old + 1)[i]);
        if (old) zrpool::Give(old, Bytes(old->capacity));
    }
    void Free() {
        if (block) zrpool::Give(block, Bytes(block->capacity));
        block = nullptr;
    }
};
