// The unused-function check's fixture: one function of each kind the check
// counts as used, and two it must report (fixture_planted_dead and
// fixture_called_by_dead). tools/check-unused.sh builds it and compares.
#include "fixture_api.h"

// Reached only from an entry of the public header.
int fixture_helper(int x) { return x * 2; }

int fixture_api(int x) { return fixture_helper(x); }

// Taken by address in a table.
int fixture_by_address(int x) { return x + 3; }
int (*fixture_table[])(int) = {fixture_by_address};

// Called by the test program only.
int fixture_only_tests(int x) { return x - 1; }

// Looked up by name (a string literal names it).
extern "C" int fixture_by_name(int x) { return x; }

// Puts a string into the read-only data that holds the jump table below.
const char *fixture_text() { return "fixture"; }

// Called only by a dead function: dead too.
int fixture_called_by_dead(int x) { return x + 5; }

// Nothing calls it; its switch becomes a jump table in the read-only data.
int fixture_planted_dead(int x) {
  switch (x) {
  case 0: return 5;
  case 1: return 7;
  case 2: return 9;
  case 3: return 11;
  case 4: return 13;
  case 5: return 17;
  default: return fixture_called_by_dead(x);
  }
}
