// A test that waits through real count-downs or sweeps whole runs says so
// where it is declared: RP_SLOW_TEST in place of TEST (and _F, _P). ctest
// reads these marks from the sources (tests/slow_tests.cmake) and labels the
// test "slow", so that `ctest -LE slow` is the quick loop. RP_SWEEP_TEST
// marks a test that runs the program under strace: "slow" and "sweep", left
// out of the sanitizers' pass, whose leak check cannot work under ptrace.
// Keep the macro's name and both arguments on one line or split only
// between the arguments: the reader matches `RP_SLOW_TEST(Suite, Name)`.
#pragma once
#include <gtest/gtest.h>

#define RP_SLOW_TEST(suite, name) TEST(suite, name)
#define RP_SLOW_TEST_F(fixture, name) TEST_F(fixture, name)
#define RP_SLOW_TEST_P(fixture, name) TEST_P(fixture, name)
#define RP_SWEEP_TEST(suite, name) TEST(suite, name)
