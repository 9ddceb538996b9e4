// Clang's thread-safety attributes, so that which lock guards what is
// checked by the compiler (-Wthread-safety) instead of written in comments.
// Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define TALLYWREN_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TALLYWREN_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(name) TALLYWREN_THREAD_ATTRIBUTE(capability(name))
#define SCOPED_CAPABILITY TALLYWREN_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(mu) TALLYWREN_THREAD_ATTRIBUTE(guarded_by(mu))
#define REQUIRES(...) TALLYWREN_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TALLYWREN_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TALLYWREN_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TALLYWREN_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TALLYWREN_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
