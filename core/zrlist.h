// List: the engine's one growable array. A counted, contiguous array with a
// capacity; it owns the array, never the pointees of a list of pointers.
// Capacity grows only in Add (16, then doubling) and shrinks only by SetSize(0).
// Small arrays of plain elements (corners, half-edges, planes, pointers) come
// from the block pools (core/zrpool.h), a level's polygons and cells keeping
// hundreds of thousands of them.
#pragma once

#include "core/zrassert.h"
#include "core/zrpool.h"

#include <cstdlib>
#include <new>
#include <type_traits>

template <class T> class List {
  public:
    T* element = nullptr; // null exactly when array_size is 0
    int num = 0;          // elements in use
    int array_size = 0;   // capacity of element

    constexpr List() = default;
    explicit List(int s) {
        if (s) Allocate(s);
    }
    ~List() { FreeArray(element, array_size); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    T& operator[](int i) {
        ZR_ASSERT(i>=0 && i<num);
        return element[i];
    }
    const T& operator[](int i) const {
        ZR_ASSERT(i>=0 && i<num);
        return element[i];
    }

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
