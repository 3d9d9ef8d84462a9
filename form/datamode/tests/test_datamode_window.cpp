// The data-mode window's routing: key messages become physical-key events
// of the active object delivered to the document first (with the modifiers
// of the key state and of the message), keys that arrive while one is
// processed are dropped, Alt with a keypad digit stays with the window;
// mouse routing sends mouse-leave to the objects the mouse left and
// mouse-enter to those it entered (outermost first), and presses and
// releases go straight to the pressed object.
#include "fmdatamode.h"
#include "windowtest.h"

#include <win/testhooks.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One delivery as the hook saw it, copied out of the packet; vk, ch and mods stay 0 unless the
// packet was a key packet.
struct Seen {
  void *receiver;
  uint16_t event;
  void *target;
  uint16_t vk, ch, mods;
  bool forwarded; // the delivery came back up to the document
};
// Filled in delivery order, which the enter and leave checks rely on. It is global because the
// hook is a plain function that gets no pointer to the test.
std::vector<Seen> g_seen;

int record(void *receiver, uint16_t event, EVENTPACKET *p, uint32_t *) {
  g_seen.push_back({receiver, event, p->target, 0, 0, 0, (p->flags & EPF_FORWARDED) != 0});
  // The key fields are read only from a key packet; a mouse packet keeps the zeros pushed above.
  if (p->kind == RS2PK_KEY) {
    g_seen.back().vk = p->u.key.vk;
    g_seen.back().ch = p->u.key.ch;
    g_seen.back().mods = p->u.key.mods;
  }
  return 0; // undecided: the built-in behaviour runs
}

class DataWindow : public formtest::RunningWindowFixture {
 protected:
  void SetUp() override {
    RunningWindowFixture::SetUp();
    startRunning(record);
    // Cleared after startRunning, so that deliveries made while the form starts do not count in a
    // test.
    g_seen.clear();
  }
  void TearDown() override {
    // The tests set these states through a hook and not through the window, so they are released
    // here before the next test.
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) CvTestSetKeyState(vk, FALSE, FALSE);
    RunningWindowFixture::TearDown();
  }
  // Keeps the first pass at the document only. An event that comes back up forwarded is skipped,
  // otherwise one key could count twice.
  std::vector<Seen> atDocument(uint16_t event) const {
    std::vector<Seen> out;
    for (const Seen &s : g_seen)
      if (s.receiver == d_ && s.event == event && !s.forwarded) out.push_back(s);
    return out;
  }
};

TEST_F(DataWindow, KeysBecomePhysicalKeyEventsOfTheActiveObject) {
  FORMOBJ *box = add(d_, &BoxClass, 0, 0, 1440, 720);
  d_->activeObject = box;
  struct Case {
    UINT message;
    WPARAM key;
    // The low word is the repeat count, and bit 29 says that Alt is down. So 'F' expects
    // JOVKEY_ALT although no key state is set for Alt, while F10, a system key even without Alt,
    // has the bit clear and expects no modifier.
    LPARAM data;
    bool shift, ctrl;
    // When false, no event may arrive and the three values after it are not compared.
    bool event;
    uint16_t vk, ch, mods;
  } cases[] = {
      {WM_KEYDOWN, VK_F12, 1, false, false, true, VK_F12, 0, 0},
      {WM_KEYDOWN, VK_TAB, 1, true, false, true, VK_TAB, 0, JOVKEY_SHIFT},
      {WM_KEYDOWN, VK_HOME, 1, false, true, true, VK_HOME, 0, JOVKEY_CTRL},
      {WM_KEYDOWN, VK_SHIFT, 1, false, false, false, 0, 0, 0}, // a modifier alone is nothing
      {WM_CHAR, 'x', 1, false, false, true, 0, 'x', 0},        // a character: virtual key 0
      {WM_SYSKEYDOWN, 'F', 1 | (1 << 29), false, false, true, 'F', 0, JOVKEY_ALT},
      {WM_SYSKEYDOWN, VK_NUMPAD5, 1 | (1 << 29), false, false, false, 0, 0, 0}, // Alt+keypad: the window's
      {WM_SYSKEYDOWN, VK_F10, 1, false, false, true, VK_F10, 0, 0},
  };
  for (const Case &c : cases) {
    g_seen.clear();
    // Set in every round, also to false: the Shift of the Tab case would otherwise still be down
    // for Home.
    CvTestSetKeyState(VK_SHIFT, c.shift, FALSE);
    CvTestSetKeyState(VK_CONTROL, c.ctrl, FALSE);
    // SendMessage returns after the window has handled the message, so g_seen is complete without
    // pumping.
    SendMessage(w_, c.message, c.key, c.data);
    std::vector<Seen> keys = atDocument(JOVEV_KEYPHYSICAL);
    ASSERT_EQ(keys.size(), c.event ? 1u : 0u) << "message " << c.message << " key " << c.key;
    if (!c.event) continue;
    EXPECT_EQ(keys[0].target, box) << "the active object is the target; the document sees it first";
    EXPECT_EQ(keys[0].vk, c.vk);
    EXPECT_EQ(keys[0].ch, c.ch);
    EXPECT_EQ(keys[0].mods, c.mods);
  }
}

TEST_F(DataWindow, AKeyWhileOneIsProcessedIsDropped) {
  // Set by hand to give the state that a key arriving during another key's processing would meet.
  d_->dataModeFlags |= DMF_INKEY;
  SendMessage(w_, WM_KEYDOWN, VK_F12, 1);
  EXPECT_TRUE(atDocument(JOVEV_KEYPHYSICAL).empty());
  d_->dataModeFlags &= uint16_t(~DMF_INKEY);
  SendMessage(w_, WM_KEYDOWN, VK_F12, 1);
  EXPECT_EQ(atDocument(JOVEV_KEYPHYSICAL).size(), 1u);
  // The mark must be gone after a handled key, or the following keys would be dropped.
  EXPECT_FALSE(d_->dataModeFlags & DMF_INKEY);
}

TEST_F(DataWindow, NothingIsDeliveredWhileEventsAreNotLive) {
  d_->runModeFlags &= uint16_t(~RMF_EVENTSLIVE);
  SendMessage(w_, WM_KEYDOWN, VK_F12, 1);
  SendMessage(w_, WM_CHAR, 'a', 1);
  // Checks the whole list, not just the document: no receiver may get anything.
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(DataWindow, MouseEnterAndLeaveFollowTheContainerChains) {
  FORMOBJ *page = add(d_, &PageClass, 0, 0, 7200, 7200);
  FORMOBJ *left = add(page, &BoxClass, 0, 0, 1440, 1440);
  FORMOBJ *right = add(page, &BoxClass, 2880, 0, 1440, 1440);
  FORMOBJ *other = add(d_, &PageClass, 7200, 0, 1440, 1440);
  // The point is the same for each call, so the differences between the moves come from the target
  // alone.
  auto route = [&](void *target) {
    EVENTPACKET p;
    Rs2InitMousePacket(&p, 10, 10, 0);
    p.target = target;
    p.eventId = JOVEV_MOUSEMOVE;
    g_seen.clear();
    FDMmouseRoute(d_, &p);
  };
  // Reduces the record to enters and leaves at the document, in order; the mouse move itself is
  // filtered out.
  auto sequence = [&] {
    std::vector<std::pair<uint16_t, void *>> out;
    for (const Seen &s : g_seen)
      if (s.receiver == d_ && !s.forwarded && (s.event == JOVEV_MOUSEENTER || s.event == JOVEV_MOUSELEAVE))
        out.push_back({s.event, s.target});
    return out;
  };
  using Seq = std::vector<std::pair<uint16_t, void *>>;
  route(left);
  EXPECT_EQ(sequence(), (Seq{{JOVEV_MOUSEENTER, d_}, {JOVEV_MOUSEENTER, page}, {JOVEV_MOUSEENTER, left}}))
      << "from nothing, outermost first";
  EXPECT_EQ(d_->mouseObject, left);
  EXPECT_TRUE(JOVMOUSEWITHIN(page));
  EXPECT_FALSE(JOVMOUSEWITHIN(right));
  route(right);
  EXPECT_EQ(sequence(), (Seq{{JOVEV_MOUSELEAVE, left}, {JOVEV_MOUSEENTER, right}})) << "the page is kept";
  route(page);
  EXPECT_EQ(sequence(), (Seq{{JOVEV_MOUSELEAVE, right}})) << "back to the container: no enter";
  // page and other share only the document, so page is left, other is entered and the document
  // gets neither.
  route(other);
  EXPECT_EQ(sequence(), (Seq{{JOVEV_MOUSELEAVE, page}, {JOVEV_MOUSEENTER, other}}));
  g_seen.clear();
  // Only the current object's chain below the document is left: the document was entered by the
  // first move but gets no leave here.
  FDMmouseLeft(d_);
  EXPECT_EQ(sequence(), (Seq{{JOVEV_MOUSELEAVE, other}}));
  EXPECT_EQ(d_->mouseObject, nullptr);
}

TEST_F(DataWindow, PressAndReleaseGoStraightToThePressedObject) {
  FORMOBJ *page = add(d_, &PageClass, 0, 0, 7200, 7200);
  FORMOBJ *box = add(page, &BoxClass, 0, 0, 1440, 1440);
  // Unlike the route of the test above, this one does not clear g_seen, so the press and the
  // release are both still there for atBox.
  auto route = [&](void *target, uint16_t event) {
    EVENTPACKET p;
    Rs2InitMousePacket(&p, 10, 10, 0);
    p.target = target;
    p.eventId = event;
    FDMmouseRoute(d_, &p);
  };
  g_seen.clear();
  route(box, JOVEV_MOUSEDOWN);
  EXPECT_EQ(d_->leftDownObject, box);
  EXPECT_TRUE(JOVMOUSECLICKED(page)) << "a container of the pressed object counts";
  route(page, JOVEV_MOUSEUP); // released elsewhere: still the pressed object's
  // Collected by receiver, not by target: the release was routed with page as its target and must
  // still reach box.
  std::vector<uint16_t> atBox;
  for (const Seen &s : g_seen)
    if (s.receiver == box) atBox.push_back(s.event);
  // Looks for presence only, so other events delivered to box do not matter.
  EXPECT_NE(std::find(atBox.begin(), atBox.end(), JOVEV_MOUSEDOWN), atBox.end());
  EXPECT_NE(std::find(atBox.begin(), atBox.end(), JOVEV_MOUSEUP), atBox.end());
  route(box, JOVEV_RMOUSEDOWN);
  EXPECT_TRUE(JOVMOUSERIGHTCLICKED(box));
  EXPECT_FALSE(JOVMOUSERIGHTCLICKED(page)) << "only the object itself";
  route(box, JOVEV_RMOUSEUP);
  EXPECT_EQ(d_->rightDownObject, nullptr);
}

} // namespace
