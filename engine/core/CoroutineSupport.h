#pragma once
// The coroutine library types under their standard names. The browser build's C++ library still
// keeps them in <experimental/coroutine>; the compiler there accepts either location.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
