#pragma once

#include <QtTest>

// QSKIP for a test that needs something this machine lacks (a package, a tool). Where every test
// must run (scripts/test.sh, and so CI, sets QUILLORY_NO_SKIP) the lack is a failure instead.
#define QUILLORY_SKIP_WITHOUT(what)                                             \
  do {                                                                          \
    if (qEnvironmentVariableIsSet("QUILLORY_NO_SKIP")) QFAIL("missing: " what); \
    QSKIP("missing: " what);                                                    \
  } while (false)
