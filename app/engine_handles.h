// engine_handles.h - holders that close an engine database or cursor
// handle when a cvhost command leaves its scope, on every path out.
//
// A zero handle is not closed. The holders are not copied: one owner
// closes each handle once.
#pragma once

#include <engbind.h>

namespace cvhost_engine {

struct Db {
  ENGDB db = 0;
  Db() = default;
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;
  ~Db() {
    if (db) EngCloseDatabase(&db);
  }
};

struct Cur {
  ENGCUR c = nullptr;
  Cur() = default;
  Cur(const Cur &) = delete;
  Cur &operator=(const Cur &) = delete;
  ~Cur() {
    if (c) EngCloseCursor(&c);
  }
};

} // namespace cvhost_engine
