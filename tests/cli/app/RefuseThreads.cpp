// Loaded into the tool with LD_PRELOAD: pthread_create starts the first
// GAPWRIGHT_TEST_THREADS threads and then fails with EAGAIN, as it does
// under a process limit (ulimit -u, a container's pids limit).
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  static const long allowed = [] {
    const char* value = std::getenv("GAPWRIGHT_TEST_THREADS");
    return value != nullptr ? std::atol(value) : -1;
  }();
  static std::atomic<long> started{0};
  if (allowed >= 0 && started.fetch_add(1) >= allowed) return EAGAIN;
  return real(thread, attr, start, arg);
}
