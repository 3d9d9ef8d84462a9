// The host's idle poll: a change by another process reaches a callback
// registered on a cursor when the host's frame window is told that a modal
// loop ran idle, without any call on the cursor.
#include "engpeer.h"
#include "engtest.h"

#include <cvhost/frame.h>

using namespace engtest;

namespace {

int notices = 0;
ENGRESULT onChange(uint16_t kind, uintptr_t, void *) {
  if (kind == 5) ++notices;
  return 0;
}

TEST_F(EngineTest, IdleFramePollsChangeNotices) {
  TableDef t;
  t.name = "KONTO";
  t.fields = {{"Nr", ENG_FLD_INT32}};
  t.indexes = {primaryKey(1)};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KONTO", &c), 0);
  ASSERT_EQ(EngSetNotify(c, 5, 1, 0, nullptr, &onChange), 0);
  notices = 0;

  SRVSESSION *session = SrvSessionNew();
  {
    CvFrame frame(session, path("CVHOST.INI"), dir_, false);
    ASSERT_TRUE(frame.create());
    SendMessage(frame.hwnd(), WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    EXPECT_EQ(notices, 0); // nothing changed yet

    Peer p(dir_, {"open", "KONTO", "insert", "7"});
    EXPECT_EQ(p.line(), "ok");
    EXPECT_EQ(p.line(), "ok");
    EXPECT_EQ(p.finish(), 0);
    EXPECT_EQ(notices, 0); // not before the host runs idle
    SendMessage(frame.hwnd(), WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    EXPECT_EQ(notices, 1);
    SendMessage(frame.hwnd(), WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    EXPECT_EQ(notices, 1); // one change, one notice
  }
  SrvSessionFree(session);
  ASSERT_EQ(EngCloseCursor(&c), 0);
}

} // namespace
