#pragma once
// Whether this build can start threads. The browser build runs without them (so that any static
// file server can serve it, with no cross-origin isolation); work that a desktop build hands to a
// worker runs on the main thread there instead.

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define JM_HAS_THREADS 0
#else
#define JM_HAS_THREADS 1
#endif
