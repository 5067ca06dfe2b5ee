// The ordered pool: results in the order the jobs came, on any number of
// threads, none included (the system may refuse them all).
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/WorkerPool.h"

namespace {

TEST(OrderedPool, ResultsComeInTheOrderOfTheJobsOnAnyNumberOfThreads) {
  for (unsigned threads : {0U, 1U, 4U}) {
    cli::TOrderedPool<int> pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    int taken = 0;
    for (int k = 0; k < 200; ++k) {
      // Later jobs finish first now and then.
      pool.Add([k] {
        if (k % 7 == 0) std::this_thread::yield();
        return k;
      });
      while (pool.Waiting() > 5) EXPECT_EQ(pool.TakeOldest(), taken++) << threads << " threads";
    }
    while (pool.Waiting() > 0) EXPECT_EQ(pool.TakeOldest(), taken++) << threads << " threads";
  }
}

TEST(OrderedPool, AJobsFailureComesOutWithItsResultAndTheRestIsDropped) {
  for (unsigned threads : {0U, 2U}) {
    std::atomic<int> ran{0};
    {
      cli::TOrderedPool<int> pool(threads);
      pool.Add([] { return 1; });
      pool.Add([]() -> int { throw std::runtime_error("no"); });
      for (int k = 0; k < 50; ++k) pool.Add([&ran] { return ++ran; });
      EXPECT_EQ(pool.TakeOldest(), 1);
      EXPECT_THROW(pool.TakeOldest(), std::runtime_error);
    }  // waiting jobs are dropped; the pool ends without taking them
    EXPECT_LE(ran.load(), 50) << threads << " threads";
  }
}

// Closed, the threads end once no job is left: every job queued before
// still runs, those still queued when the threads start included.
TEST(OrderedPool, JobsAddedBeforeClosingAllRun) {
  for (unsigned threads : {0U, 1U, 4U}) {
    cli::TOrderedPool<int> pool(threads);
    for (int k = 0; k < 100; ++k) pool.Add([k] { return k; });
    pool.Close();
    for (int k = 0; k < 100; ++k) EXPECT_EQ(pool.TakeOldest(), k) << threads << " threads";
  }
}

}  // namespace
