// A running method asks the host whether the user stopped it: at the start
// of an outermost run (a request from before is dropped) and every
// EXE_BREAK_INTERVAL steps after; the host's non-zero answer ends the run
// with that code at the line reached, and the host's next answer is 0 again.
#include "exe_fixture.h"

#include <vector>

namespace {

using exetest::World;

const uint16_t kArrive = 3;
const uint16_t kStopped = 0x8427;

struct Breaks {
  bool requested = false;  // the user's request (Ctrl+Break)
  int stopAfterAsks = -1;  // the request arrives at this many questions (-1: never)
  std::vector<int> starts; // 1 for each start question, 0 for the others
};
Breaks g_breaks;

uint16_t checkBreak(void *, void *, int start) {
  g_breaks.starts.push_back(start);
  if (!start && int(g_breaks.starts.size()) - 1 == g_breaks.stopAfterAsks) g_breaks.requested = true;
  bool stop = g_breaks.requested;
  g_breaks.requested = false; // taken: the request is answered once
  return stop && !start ? kStopped : 0;
}

class Break : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    g_breaks = Breaks{};
    EXEHOSTCALLS h{};
    h.message = exetest::hostMessage;
    h.checkBreak = checkBreak;
    ExeSetHostCalls(&h);
  }
  uint32_t run(const char *method) {
    Rs2SetMethodText(field, kArrive, method);
    attach();
    EVENTPACKET p;
    return dispatch(field, kArrive, field, &p);
  }
};

const char *kLoop = "var i = 0\nwhile i < 1000\n  i = i + 1\nend while\nmessage \"fertig\"";

TEST_F(Break, ARequestStopsALoopAtTheLineItReached) {
  g_breaks.stopAfterAsks = 3;
  EXPECT_EQ(run(kLoop), kStopped);
  ASSERT_NE(ExeLastRunError(), nullptr);
  EXPECT_EQ(ExeLastRunError()->code, kStopped);
  EXPECT_GE(ExeLastRunError()->line, 2u);
  EXPECT_LE(ExeLastRunError()->line, 3u);
  EXPECT_EQ(g_breaks.starts.front(), 1) << "asked at the start first";
  EXPECT_EQ(g_breaks.starts.size(), 4u) << "no question after the stop";
  EXPECT_TRUE(log.calls.empty()) << "the rest of the method did not run";
}

TEST_F(Break, ARequestFromBeforeTheRunIsDropped) {
  g_breaks.requested = true;
  EXPECT_EQ(run(kLoop), 0u);
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(log.calls.front(), "message fertig") << "the loop ran to its end";
  // 1000 rounds of two steps each: asked every EXE_BREAK_INTERVAL steps.
  EXPECT_GE(g_breaks.starts.size(), size_t(2000 / EXE_BREAK_INTERVAL));
}

TEST_F(Break, AShortMethodIsAskedOnlyAtItsStart) {
  run("message \"kurz\"");
  EXPECT_EQ(g_breaks.starts, (std::vector<int>{1}));
}

} // namespace
