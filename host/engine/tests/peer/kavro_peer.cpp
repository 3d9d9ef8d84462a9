// kavro_peer: a second process on the engine for the engine's tests.
//
//   kavro_peer DIR STEP...
// opens DIR as its database and runs the steps in order, printing one line
// per step ("ok" or "err 0xCODE"):
//   open TABLE      opens a cursor on TABLE
//   insert N        appends a record whose first field (32-bit) is N
//   delete SEQ      deletes the record at sequence number SEQ
//   lock SEQ        reads the record at SEQ with a write lock and keeps it
//   locktable TABLE takes a write lock on TABLE
//   wait            prints "ready" and waits for a line on stdin
#include "engbind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  ENGDB db = 0;
  if (EngOpenDatabase(argv[1], nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db)) return 3;
  ENGCUR c = nullptr;
  std::vector<unsigned char> buf;
  for (int i = 2; i < argc; ++i) {
    std::string step = argv[i];
    ENGRESULT r = 0;
    if (step == "open" && i + 1 < argc) {
      r = EngOpenTable(db, argv[++i], nullptr, nullptr, nullptr, 0, 0, 0, ENG_XLT_FIELD, 0, nullptr, &c);
      if (!r) {
        CURPROPS p{};
        EngGetCurProps(c, &p);
        buf.assign(p.recordSize + 16, 0);
      }
    } else if (step == "insert" && i + 1 < argc) {
      int32_t n = std::atoi(argv[++i]);
      EngBlankRecord(c, buf.data());
      EngPutFieldValue(c, 1, buf.data(), &n);
      r = EngInsertRecord(c, 0, buf.data());
    } else if (step == "delete" && i + 1 < argc) {
      r = EngGotoSeqNo(c, static_cast<uint32_t>(std::atoi(argv[++i])));
      if (!r) r = EngDeleteRecord(c, nullptr);
    } else if (step == "lock" && i + 1 < argc) {
      r = EngGotoSeqNo(c, static_cast<uint32_t>(std::atoi(argv[++i])));
      if (!r) r = EngReadRecord(c, ENG_WRITELOCK, buf.data(), nullptr);
    } else if (step == "locktable" && i + 1 < argc) {
      r = EngLockTable(db, argv[++i], nullptr, ENG_WRITELOCK);
    } else if (step == "wait") {
      std::printf("ready\n");
      std::fflush(stdout);
      char line[16];
      if (!std::fgets(line, sizeof line, stdin)) {}
      continue;
    } else {
      std::printf("bad step %s\n", step.c_str());
      return 2;
    }
    if (r)
      std::printf("err 0x%04X\n", r);
    else
      std::printf("ok\n");
    std::fflush(stdout);
  }
  if (c) EngCloseCursor(&c);
  EngCloseDatabase(&db);
  return 0;
}
