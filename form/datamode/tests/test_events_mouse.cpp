// The document's mouse events: a press remembers the pressed object, the
// document routes events that come from the window, and a left release
// that comes back up from the pressed object becomes a click only while the
// mouse is still over that object. The routing and the two mouse questions
// belong to the data-mode window; the test stands in for them (hooks), so
// it decides what they answer.
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmhooks.h"
#include "formtest.h"

#include <string>

using namespace formtest;

namespace {

int g_routed = 0;
bool g_clicked = true, g_within = true;
std::vector<uint16_t> g_events; // events the pressed object received as receiver

} // namespace

// The routing: straight to the packet's target, forwarded (as the window's
// routing delivers to the object under the mouse).
static uint32_t routeToTarget(FORMMGR *, EVENTPACKET *p) {
  ++g_routed;
  p->flags |= EPF_FORWARDED;
  EVENTPACKET copy = *p;
  FMCALLMETHODDIRECT(p->target, p->eventId, &copy);
  p->result = copy.result;
  return p->result;
}
static uint16_t answerClicked(void *) { return g_clicked; }
static uint16_t answerWithin(void *) { return g_within; }

// The three stand in for their entries in every test of the program.
[[maybe_unused]] static const bool g_hooksSet = [] {
  FMsetHook_FDMmouseRoute(routeToTarget);
  FMsetHook_JOVMOUSECLICKED(answerClicked);
  FMsetHook_JOVMOUSEWITHIN(answerWithin);
  return true;
}();

namespace {

void *g_pressed = nullptr;
int recordHook(void *receiver, uint16_t id, EVENTPACKET *, uint32_t *) {
  if (receiver == g_pressed) g_events.push_back(id);
  return 0;
}

class MouseEvents : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    d_ = runningDoc();
    box_ = add(d_, &BoxClass, 0, 0, 1000, 1000);
    g_pressed = box_;
    g_routed = 0;
    g_events.clear();
    Rs2SetMethodHook(recordHook);
  }
  void TearDown() override {
    Rs2SetMethodHook(nullptr);
    FormFixture::TearDown();
  }
  uint16_t mouse(uint16_t event) {
    EVENTPACKET p;
    Rs2InitMousePacket(&p, 10, 10, 0);
    p.flags |= EPF_FROMWINDOW;
    return FMCALLMETHOD(box_, event, &p);
  }
  FORMMGR *d_ = nullptr;
  FORMOBJ *box_ = nullptr;
};

TEST_F(MouseEvents, APressIsRememberedAndRouted) {
  mouse(JOVEV_MOUSEDOWN);
  EXPECT_EQ(d_->leftDownObject, box_);
  EXPECT_EQ(g_routed, 1);
  mouse(JOVEV_RMOUSEDOWN);
  EXPECT_EQ(d_->rightDownObject, box_);
  EXPECT_EQ(g_events, (std::vector<uint16_t>{JOVEV_MOUSEDOWN, JOVEV_RMOUSEDOWN}))
      << "not forwarded a second time";
}

TEST_F(MouseEvents, AReleaseOverThePressedObjectIsAClick) {
  struct Case {
    bool clicked, within, click;
  };
  const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case &c : cases) {
    g_clicked = c.clicked, g_within = c.within;
    g_events.clear();
    d_->leftDownObject = box_;
    mouse(JOVEV_MOUSEUP);
    std::vector<uint16_t> expected{JOVEV_MOUSEUP};
    if (c.click) expected.push_back(JOVEV_CLICK);
    EXPECT_EQ(g_events, expected) << c.clicked << c.within;
    EXPECT_EQ(d_->leftDownObject, nullptr) << "the pressed object is forgotten in every case";
  }
  g_clicked = g_within = true;
}

} // namespace
