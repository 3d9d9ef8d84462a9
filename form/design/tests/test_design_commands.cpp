// The document's menu commands reach the design operations: copy and
// paste between two documents, group and ungroup, a new page, going to
// the next and the previous page and the page arrangement, each as the
// document window's command (the document's command slot).
#include "formtest.h"

#include "fmclipboard.h"
#include "fmdesignops.h"
#include "fmpages.h"
#include "fmwindow.h"

#include <windows.h>

using namespace formtest;

namespace {

struct Commands : FormFixture {
  static uint32_t command(FORMMGR *d, uint16_t id) {
    return Rs2Slot<FO_COMMAND>(d->head.cls, FO_command)(d, id, nullptr);
  }
  static void sel(void *o) { Rs2Slot<FO_SELECT>(Rs2Head(o)->cls, FO_select)(o, 1); }
  FORMMGR *form() {
    FORMMGR *d = makeDoc();
    FORMPAGEADD(d);
    FOBSELECTALL(d, 0, 0);
    return d;
  }
};

TEST_F(Commands, CopyAndPasteBetweenDocuments) {
  FORMMGR *a = form(), *b = form();
  FORMOBJ *box = add(FMpageByIndex(a, 1), &BoxClass, 100, 200, 300, 400);
  setName(box, "Rahmen");
  sel(box);
  EXPECT_EQ(command(a, CMD_COPY), 0u);
  FMPAGE *target = FMpageByIndex(b, 1);
  b->activeObject = target;
  EXPECT_EQ(command(b, CMD_PASTE), 0u);
  RS2OBJECT *pasted = target->obj.head.firstChild;
  ASSERT_NE(pasted, nullptr);
  EXPECT_STREQ(Rs2GetObjectName(pasted), "Rahmen");
  b->activeObject = nullptr;
  EXPECT_EQ(command(a, CMD_CUT), 0u);
  EXPECT_FALSE(Rs2IsLiveObject(box));
}

TEST_F(Commands, GroupUngroupAndPages) {
  FORMMGR *d = form();
  FORMOBJ *x = add(FMpageByIndex(d, 1), &BoxClass, 100, 100, 300, 300);
  FORMOBJ *y = add(FMpageByIndex(d, 1), &BoxClass, 600, 100, 300, 300);
  sel(x), sel(y);
  EXPECT_EQ(command(d, FMCMD_GROUP), 0u);
  ASSERT_TRUE(FOisKind(Rs2Head(x)->container, CID_GROUP));
  EXPECT_EQ(command(d, FMCMD_GROUP), 0u) << "the same command dissolves the selected group";
  EXPECT_EQ(Rs2Head(x)->container, &FMpageByIndex(d, 1)->obj.head);

  EXPECT_EQ(command(d, FMCMD_NEWPAGE), 0u);
  EXPECT_EQ(command(d, FMCMD_NEWPAGE), 0u);
  EXPECT_EQ(d->pageCount, 3);
  EXPECT_EQ(FMcurrentPageIndex(d), 3);
  command(d, CMD_PREVPAGE);
  EXPECT_EQ(FMcurrentPageIndex(d), 2);
  command(d, CMD_FIRSTPAGE);
  command(d, CMD_NEXTPAGE);
  EXPECT_EQ(FMcurrentPageIndex(d), 2);
  command(d, CMD_PAGESACROSS);
  EXPECT_EQ(Rs2Head(FMpageByIndex(d, 2))->left, 12240);
  command(d, CMD_PAGESFREE);
  EXPECT_EQ(Rs2Head(FMpageByIndex(d, 2))->left, 0);
  EXPECT_EQ(FMcurrentPageIndex(d), 2);
}

} // namespace
