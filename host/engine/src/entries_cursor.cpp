/*
 * entries_cursor.cpp - the cursor entries: databases, opening a table, and
 * every call that goes to the top layer's method slot (moving, reading and
 * writing records, fields, blobs, indexes, bookmarks, keys, ranges, sequence
 * and record numbers, row windows, refresh states, properties) and change
 * notices.
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "entries_internal.h"
#include "native_security.h"

#include <srv.h>

namespace kavro {

namespace {

/* Lays out the record buffer of a cursor just made on a table; one whose
 * records the engine's record buffer cannot hold is closed again. */
ENGRESULT layoutOrClose(Cursor *c) {
  // A non-zero result means the cursor has already been closed here, so both callers return at
  // once and must not use or close it again.
  ENGRESULT lr = computeLayout(c);
  if (lr) {
    ENGCUR h = c;
    slotOf<ENGM_VOID>(h, ENGSLOT_CLOSE)(h);
  }
  return lr;
}

} // namespace

/* Opens a base cursor on a table (EngOpenTable, list tables). */
ENGRESULT openCursor(ENGDB db, const char *table, const char *driverType, const char *indexName,
                     const char *indexTag, uint16_t indexId, uint16_t openMode, uint16_t shareMode,
                     uint16_t xltMode, ENGCUR *out) {
  // This check comes before out is cleared, so a call refused here leaves the caller's variable as
  // it was. Failures after the next line leave it null, because the handle is stored only as the
  // last step.
  if (!out || !table || !*table) return ENGERR_INVALIDPARAM;
  *out = nullptr;
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  TableDriver *driver = nullptr;
  // The driver comes back through the pointer argument. It starts as null, and a null afterwards
  // means that no driver was settled on for the name, which is reported as a missing table.
  std::string path = resolveExistingTablePath(databaseDir(db), table, str(driverType), &driver);
  if (!driver) return ENGERR_NOSUCHTABLE;
  std::error_code ec;
  // With an error_code argument a failed lookup gives false instead of throwing, so a path that
  // cannot be examined counts as a missing table.
  if (!fs::exists(path, ec)) return ENGERR_NOSUCHTABLE;
  // Only ENG_OPEN_READONLY counts as read-only; any other mode asks for write access and is
  // refused when the file cannot be written.
  bool readOnly = openMode == ENG_OPEN_READONLY;
  bool canWrite = writable(path);
  if (!readOnly && !canWrite) return ENGERR_FILELOCKED;
  ENGRESULT err;
  // The caller's driver type wins. When it is null or empty, the name of the driver found with the
  // path is used.
  std::string dt = str(driverType).empty() ? driver->name() : str(driverType);
  // The table is opened by what the file permits, while the mode asked for is kept on the cursor.
  // A read-only open of a writable file therefore passes false here and sets only c->readOnly
  // below.
  auto t = openTable(path, dt, !canWrite, shareMode == ENG_SHARE_EXCLUSIVE, err);
  if (!t) return err;
  // The password is checked before a cursor exists, so a refusal has just the table to release.
  // Once newCursor has run, failures go through the cursor's close method instead.
  if (ENGRESULT pr = checkTablePassword(*t, st().current)) {
    releaseTable(t);
    return pr;
  }
  Cursor *c = newCursor(t, st().current);
  c->readOnly = readOnly;
  c->exclusive = shareMode == ENG_SHARE_EXCLUSIVE;
  c->xltMode = xltMode;
  // The field list has to be filled in before layoutOrClose, which computes the record buffer for
  // this cursor.
  c->fields = t->fields;
  ENGCUR h = c;
  if (ENGRESULT lr = layoutOrClose(c)) return lr;
  /* A dBASE index file named at open is opened with the table. */
  if (isDbase(*t) && indexName && *indexName) {
    // ENGERR_INDEXOPEN is let through: an index file that is open already can be used just as
    // well, so the open goes on. Any other error closes the new cursor.
    ENGRESULT ir = openIndexFile(*t, indexName);
    if (ir && ir != ENGERR_INDEXOPEN) {
      slotOf<ENGM_VOID>(h, ENGSLOT_CLOSE)(h);
      return ir;
    }
  }
  // The switch runs even when no index was named, so each open passes through the same method and
  // its error ends the open. An id of 0xFFFF is handed on as 0; an id of 3, for example, stays 3.
  ENGRESULT r = slotOf<ENGM_SWITCHINDEX>(h, ENGSLOT_SWITCHINDEX)(h, indexName, indexTag,
                                                                 indexId == 0xFFFF ? 0 : indexId, 0, nullptr);
  if (r) {
    slotOf<ENGM_VOID>(h, ENGSLOT_CLOSE)(h);
    return r;
  }
  *out = c;
  return ENGERR_NONE;
}

// Opens a cursor on a temporary table, writable and exclusive, for the current session. Unlike
// openCursor it does no lookup of the name, no password check and no check of write access: the
// caller gives the exact path and driver type.
ENGRESULT openTemporaryCursor(const std::string &path, const char *driverType, TableDriver *owner,
                              ENGCUR *out) {
  ENGRESULT err;
  auto t = openTable(path, driverType, false, true, err);
  if (!t) {
    // When the open fails, the file is of no use to anyone, so the owner driver, if one is given,
    // removes it before the error is returned.
    if (owner) owner->remove(path);
    return err;
  }
  // The mark is set before the cursor is made, so a close after a failed layout already finds the
  // table marked.
  t->temporary = true;
  Cursor *c = newCursor(t, st().current);
  c->exclusive = true;
  c->fields = t->fields;
  ENGCUR h = c;
  if (ENGRESULT lr = layoutOrClose(c)) return lr;
  slotOf<ENGM_SWITCHINDEX>(h, ENGSLOT_SWITCHINDEX)(h, nullptr, nullptr, 0, 0, nullptr);
  *out = h;
  return ENGERR_NONE;
}

// A database is only a handle that stands for a directory: nothing in it is opened here. The type
// and the unnamed parameters have no effect. An empty name is accepted and registered with an
// empty directory, without the checks below.
ENGRESULT kv_EngOpenDatabase(const char *name, const char *type, uint16_t, uint16_t, const char *, uint16_t,
                             const FLDDESC *, const void *, ENGDB *db) {
  ENTRY(EngOpenDatabase);
  if (!db) return ENGERR_INVALIDPARAM;
  std::string dir = nativeName(str(name));
  if (!dir.empty()) {
    // Backslashes become slashes before the file system sees the name, so "data\sales" is looked
    // up as "data/sales".
    for (char &ch : dir)
      if (ch == '\\') ch = '/';
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return ENGERR_NOSUCHTABLE;
    // The absolute path is stored so that a later change of the working directory does not move
    // the database.
    dir = fs::absolute(dir, ec).string();
  }
  (void)type;
  // Numbers are handed out by counting up, so opening the same directory twice gives two separate
  // handles, each to be closed on its own.
  ENGDB h = st().nextDb++;
  st().databases[h] = dir;
  *db = h;
  return ENGERR_NONE;
}

ENGRESULT kv_EngCloseDatabase(ENGDB *db) {
  ENTRY(EngCloseDatabase);
  // erase returns how many entries it removed. A handle that is unknown or already closed gives 0
  // and is reported as invalid. On success the caller's variable is zeroed.
  if (!db || !st().databases.erase(*db)) return ENGERR_INVALIDHNDL;
  *db = 0;
  return ENGERR_NONE;
}

// Passes its arguments to openCursor in the same order; the unnamed word and pointer are ignored.
ENGRESULT kv_EngOpenTable(ENGDB db, const char *table, const char *driverType, const char *indexName,
                          const char *indexTag, uint16_t indexId, uint16_t openMode, uint16_t shareMode,
                          uint16_t xltMode, uint16_t, const void *, ENGCUR *cursor) {
  ENTRY(EngOpenTable);
  return openCursor(db, table, driverType, indexName, indexTag, indexId, openMode, shareMode, xltMode,
                    cursor);
}

ENGRESULT kv_EngGetCurProps(ENGCUR c, CURPROPS *p) {
  CURSOR_ENTRY(EngGetCurProps, c);
  return CALL(c, ENGSLOT_GETPROPS, ENGM_GETPROPS, p);
}

ENGRESULT kv_EngGetFieldDescs(ENGCUR c, FLDDESC *d) {
  CURSOR_ENTRY(EngGetFieldDescs, c);
  return CALL(c, ENGSLOT_GETFIELDDESCS, ENGM_GETFIELDDESCS, d);
}

// Closes the whole stack of layers under the handle. If the close method fails, the caller's
// handle is kept and nothing is unregistered here, so the caller can still use it to try again.
ENGRESULT kv_EngCloseCursor(ENGCUR *pc) {
  ENTRY(EngCloseCursor);
  if (!pc || !liveCursor(*pc)) return ENGERR_INVALIDHNDL;
  ENGCUR c = *pc;
  std::vector<ENGCUR> chain;
  // The layers are collected before the close, because their lower links may no longer be readable
  // after it.
  for (ENGCUR x = c; x && liveCursor(x); x = x->lower) chain.push_back(x);
  ENGRESULT r = CALL0(c, ENGSLOT_CLOSE, ENGM_VOID);
  if (r) return r;
  // A layer that the close has already taken out of the live set is skipped; only the address is
  // compared, the layer itself is not read for this test. Those left over are unregistered here.
  for (ENGCUR x : chain)
    if (st().live.count(x)) unregisterCursor(x);
  *pc = nullptr;
  return ENGERR_NONE;
}

ENGRESULT kv_EngMoveToStart(ENGCUR c) {
  CURSOR_ENTRY(EngMoveToStart, c);
  return CALL0(c, ENGSLOT_TOSTART, ENGM_VOID);
}

ENGRESULT kv_EngMoveToEnd(ENGCUR c) {
  CURSOR_ENTRY(EngMoveToEnd, c);
  return CALL0(c, ENGSLOT_TOEND, ENGM_VOID);
}

ENGRESULT kv_EngMoveToCursor(ENGCUR c, ENGCUR src) {
  CURSOR_ENTRY(EngMoveToCursor, c);
  // The entry macro is given only c, so the second cursor needs its own check before the method
  // gets it.
  if (!liveCursor(src)) return ENGERR_INVALIDHNDL;
  return CALL(c, ENGSLOT_TOCURSOR, ENGM_TOCURSOR, src);
}

ENGRESULT kv_EngNextRecord(ENGCUR c, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CURSOR_ENTRY(EngNextRecord, c);
  // An interrupt is looked for before the move, so an interrupted call leaves the cursor where it
  // stood. In a loop over many records this is the point where Ctrl-C takes effect.
  if (SrvInterruptRequested()) return ENGERR_INTERRUPTED;
  return CALL(c, ENGSLOT_NEXT, ENGM_READ, lock, buf, props);
}

ENGRESULT kv_EngPriorRecord(ENGCUR c, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CURSOR_ENTRY(EngPriorRecord, c);
  return CALL(c, ENGSLOT_PRIOR, ENGM_READ, lock, buf, props);
}

ENGRESULT kv_EngReadRecord(ENGCUR c, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CURSOR_ENTRY(EngReadRecord, c);
  return CALL(c, ENGSLOT_READ, ENGM_READ, lock, buf, props);
}

ENGRESULT kv_EngMoveBy(ENGCUR c, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props, int32_t *moved) {
  CURSOR_ENTRY(EngMoveBy, c);
  return CALL(c, ENGSLOT_MOVEBY, ENGM_MOVEBY, n, lock, buf, props, moved);
}

ENGRESULT kv_EngRecordCount(ENGCUR c, uint32_t *n) {
  CURSOR_ENTRY(EngRecordCount, c);
  return CALL(c, ENGSLOT_RECCOUNT, ENGM_GETU32, n);
}

ENGRESULT kv_EngInsertRecord(ENGCUR c, uint16_t lock, void *buf) {
  CURSOR_ENTRY(EngInsertRecord, c);
  if (SrvInterruptRequested()) return ENGERR_INTERRUPTED;
  // The insert method reports a word through its last argument. This entry has no parameter for
  // it, so a local takes it and it is dropped.
  uint16_t out = 0;
  return CALL(c, ENGSLOT_INSERT, ENGM_INSERT, lock, buf, 0, &out);
}

ENGRESULT kv_EngWriteRecord(ENGCUR c, void *buf, uint16_t release) {
  CURSOR_ENTRY(EngWriteRecord, c);
  // Tested before the modify method runs, so an interrupted call has written nothing.
  if (SrvInterruptRequested()) return ENGERR_INTERRUPTED;
  uint16_t out = 0;
  return CALL(c, ENGSLOT_MODIFY, ENGM_MODIFY, buf, 0, release, &out);
}

ENGRESULT kv_EngDeleteRecord(ENGCUR c, void *buf) {
  CURSOR_ENTRY(EngDeleteRecord, c);
  return CALL(c, ENGSLOT_DELETE, ENGM_DELETE, buf);
}

ENGRESULT kv_EngUndeleteRecord(ENGCUR c) {
  CURSOR_ENTRY(EngUndeleteRecord, c);
  return CALL0(c, ENGSLOT_UNDELETE, ENGM_VOID);
}

ENGRESULT kv_EngSetRange(ENGCUR c, uint16_t keySearch, uint16_t f1, uint16_t l1, const void *k1, uint16_t i1,
                         uint16_t f2, uint16_t l2, const void *k2, uint16_t i2) {
  CURSOR_ENTRY(EngSetRange, c);
  return CALL(c, ENGSLOT_SETRANGE, ENGM_SETRANGE, keySearch, f1, l1, k1, i1, f2, l2, k2, i2);
}

ENGRESULT kv_EngIsRecordLocked(ENGCUR c, uint16_t *locked) {
  CURSOR_ENTRY(EngIsRecordLocked, c);
  return CALL(c, ENGSLOT_ISRECLOCKED, ENGM_GETWORD, locked);
}

ENGRESULT kv_EngCursorOp59(ENGCUR c) {
  CURSOR_ENTRY(EngCursorOp59, c);
  ENGRESULT r = CALL0(c, ENGSLOT_GETPOSSTATE, ENGM_VOID);
  // Standing before the first or after the last record is a normal state for this call, so both
  // codes become success; other errors pass through unchanged.
  return r == ENGERR_BOF || r == ENGERR_EOF ? ENGRESULT{ENGERR_NONE} : r;
}

ENGRESULT kv_EngCursorOp65(ENGCUR c, uint16_t word) {
  CURSOR_ENTRY(EngCursorOp65, c);
  return CALL(c, ENGSLOT_ENDEDIT, ENGM_SETWORD, word);
}

ENGRESULT kv_EngRefreshCursor(ENGCUR c) {
  CURSOR_ENTRY(EngRefreshCursor, c);
  return CALL0(c, ENGSLOT_REFRESH, ENGM_VOID);
}

ENGRESULT kv_EngOpenBlob(ENGCUR c, void *buf, uint16_t field, uint16_t mode) {
  CURSOR_ENTRY(EngOpenBlob, c);
  return CALL(c, ENGSLOT_OPENBLOB, ENGM_OPENBLOB, buf, field, mode);
}

ENGRESULT kv_EngBlobSize(ENGCUR c, void *buf, uint16_t field, uint32_t *size) {
  CURSOR_ENTRY(EngBlobSize, c);
  return CALL(c, ENGSLOT_BLOBSIZE, ENGM_BLOBSIZE, buf, field, size);
}

ENGRESULT kv_EngReadBlob(ENGCUR c, void *buf, uint16_t field, uint32_t start, uint32_t count, void *dst,
                         uint32_t *got) {
  CURSOR_ENTRY(EngReadBlob, c);
  return CALL(c, ENGSLOT_READBLOB, ENGM_READBLOB, buf, field, start, count, dst, got);
}

ENGRESULT kv_EngWriteBlob(ENGCUR c, void *buf, uint16_t field, uint32_t start, uint32_t count,
                          const void *src) {
  CURSOR_ENTRY(EngWriteBlob, c);
  return CALL(c, ENGSLOT_WRITEBLOB, ENGM_WRITEBLOB, buf, field, start, count, src);
}

ENGRESULT kv_EngTruncateBlob(ENGCUR c, void *buf, uint16_t field, uint32_t length) {
  CURSOR_ENTRY(EngTruncateBlob, c);
  return CALL(c, ENGSLOT_TRUNCBLOB, ENGM_TRUNCBLOB, buf, field, length);
}

ENGRESULT kv_EngCloseBlob(ENGCUR c, void *buf, uint16_t field) {
  CURSOR_ENTRY(EngCloseBlob, c);
  return CALL(c, ENGSLOT_CLOSEBLOB, ENGM_CLOSEBLOB, buf, field);
}

ENGRESULT kv_EngReadMemoInRecord(ENGCUR c, uint16_t field, const void *buf, void *out) {
  CURSOR_ENTRY(EngReadMemoInRecord, c);
  return CALL(c, ENGSLOT_READMEMOINREC, ENGM_READMEMOINREC, field, buf, out);
}

// Registrations are kept on the base cursor, whichever layer the handle names. There is at most
// one per kind: a new one replaces the old, and a null proc just removes it.
ENGRESULT kv_EngSetNotify(ENGCUR c, uint16_t kind, uintptr_t clientData, uint16_t, void *,
                          ENGNOTIFYPROC proc) {
  CURSOR_ENTRY(EngSetNotify, c);
  Cursor *b = baseOf(c);
  if (!b) return ENGERR_INVALIDHNDL;
  auto &v = b->notifies;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const NotifyReg &r) { return r.kind == kind; }), v.end());
  if (proc) v.push_back(NotifyReg{kind, clientData, proc});
  // The table's present stamp is taken as seen, so changes made before this call do not count as
  // new.
  b->seenStamp = b->table->stamp();
  return ENGERR_NONE;
}

ENGRESULT kv_EngPollNotify(void) {
  // There is no cursor to check here, and the result is success whatever the polling finds.
  LOCKED;
  pollAll();
  return ENGERR_NONE;
}

ENGRESULT kv_EngGetFieldValue(ENGCUR c, uint16_t field, const void *buf, void *value, uint16_t *blank) {
  CURSOR_ENTRY(EngGetFieldValue, c);
  return CALL(c, ENGSLOT_GETFIELD, ENGM_GETFIELD, field, buf, value, blank);
}

ENGRESULT kv_EngPutFieldValue(ENGCUR c, uint16_t field, void *buf, const void *value) {
  CURSOR_ENTRY(EngPutFieldValue, c);
  return CALL(c, ENGSLOT_PUTFIELD, ENGM_PUTFIELD, field, buf, value);
}

ENGRESULT kv_EngSwitchIndex(ENGCUR *pc, const char *name, const char *tag, uint16_t id, uint16_t keep) {
  ENTRY(EngSwitchIndex);
  if (!pc || !liveCursor(*pc)) return ENGERR_INVALIDHNDL;
  ENGCUR c = *pc;
  ENGCUR out = nullptr;
  ENGRESULT r = CALL(c, ENGSLOT_SWITCHINDEX, ENGM_SWITCHINDEX, name, tag, id, keep, &out);
  // Switching may answer with a different handle. The caller's variable changes only on success
  // and when a handle was returned; otherwise the old one stays in place.
  if (r == ENGERR_NONE && out) *pc = out;
  return r;
}

ENGRESULT kv_EngGetIndexInfo(ENGCUR c, uint16_t n, INDEXINFO *info) {
  CURSOR_ENTRY(EngGetIndexInfo, c);
  return CALL(c, ENGSLOT_GETINDEXINFO, ENGM_GETINDEXINFO, n, info);
}

ENGRESULT kv_EngSetToKey(ENGCUR c, uint16_t cond, uint16_t fields, uint16_t len, const void *key) {
  CURSOR_ENTRY(EngSetToKey, c);
  return CALL(c, ENGSLOT_SETTOKEY, ENGM_SETTOKEY, cond, fields, len, key, 0);
}

ENGRESULT kv_EngGetBookmark(ENGCUR c, void *bm) {
  CURSOR_ENTRY(EngGetBookmark, c);
  return CALL(c, ENGSLOT_GETBOOKMARK, ENGM_GETBOOKMARK, bm);
}

ENGRESULT kv_EngGotoBookmark(ENGCUR c, const void *bm) {
  CURSOR_ENTRY(EngGotoBookmark, c);
  return CALL(c, ENGSLOT_GOTOBOOKMARK, ENGM_GOTOBOOKMARK, bm);
}

ENGRESULT kv_EngCompareBookmarks(ENGCUR c, const void *a, const void *b, int16_t *result) {
  CURSOR_ENTRY(EngCompareBookmarks, c);
  return CALL(c, ENGSLOT_CMPBOOKMARKS, ENGM_CMPBOOKMARKS, a, b, result);
}

ENGRESULT kv_EngCloneCursor(ENGCUR c, uint16_t readOnly, uint16_t flags, ENGCUR *clone) {
  CURSOR_ENTRY(EngCloneCursor, c);
  Cursor *b = baseOf(c);
  if (!b) return ENGERR_INVALIDHNDL;
  /* A clone is a new engine cursor on the same table, position and index. */
  ENGCUR bh = b;
  // The call goes to the base cursor's method and not to the top layer, so layers above the base
  // are not asked to take part.
  return slotOf<ENGM_CLONE>(bh, ENGSLOT_CLONE)(bh, readOnly, flags, clone);
}

ENGRESULT kv_EngBlankRecord(ENGCUR c, void *buf) {
  CURSOR_ENTRY(EngBlankRecord, c);
  return CALL(c, ENGSLOT_BLANK, ENGM_BLANK, buf);
}

ENGRESULT kv_EngGotoSeqNo(ENGCUR c, uint32_t n) {
  CURSOR_ENTRY(EngGotoSeqNo, c);
  return CALL(c, ENGSLOT_GOTOSEQNO, ENGM_SETU32, n);
}

ENGRESULT kv_EngGetSeqNo(ENGCUR c, uint32_t *n) {
  CURSOR_ENTRY(EngGetSeqNo, c);
  return CALL(c, ENGSLOT_GETSEQNO, ENGM_GETU32, n);
}

ENGRESULT kv_EngCheckFieldValue(ENGCUR c, uint16_t field, const void *value, uint16_t *ok) {
  CURSOR_ENTRY(EngCheckFieldValue, c);
  return CALL(c, ENGSLOT_CHECKFIELD, ENGM_CHECKFIELD, field, value, ok);
}

ENGRESULT kv_EngGotoRecNo(ENGCUR c, uint32_t n) {
  CURSOR_ENTRY(EngGotoRecNo, c);
  return CALL(c, ENGSLOT_GOTORECNO, ENGM_SETU32, n);
}

ENGRESULT kv_EngSetFieldLayout(ENGCUR c, uint16_t count, const FLDDESC *descs) {
  CURSOR_ENTRY(EngSetFieldLayout, c);
  return CALL(c, ENGSLOT_SETFIELDLAYOUT, ENGM_SETFIELDLAYOUT, count, descs);
}

ENGRESULT kv_EngCursorLd(ENGCUR c, ENGLD *ld) {
  CURSOR_ENTRY(EngCursorLd, c);
  return CALL(c, ENGSLOT_CURSORLD, ENGM_CURSORLD, ld);
}

ENGRESULT kv_EngSetRowWindow(ENGCUR c, uint16_t before, uint16_t after) {
  CURSOR_ENTRY(EngSetRowWindow, c);
  // The method takes both counts by address, but these are this entry's own copies: a value
  // changed there does not reach the caller.
  return CALL(c, ENGSLOT_SETROWWINDOW, ENGM_SETROWWINDOW, &before, &after);
}

ENGRESULT kv_EngSaveCursorState(ENGCUR c, uint16_t word, void *buf) {
  CURSOR_ENTRY(EngSaveCursorState, c);
  return CALL(c, ENGSLOT_BEGINREFRESH, ENGM_BEGINREFRESH, word, buf);
}

ENGRESULT kv_EngRestoreCursorState(ENGCUR c, void *buf) {
  CURSOR_ENTRY(EngRestoreCursorState, c);
  return CALL(c, ENGSLOT_ENDREFRESH, ENGM_ENDREFRESH, buf);
}

ENGRESULT kv_EngSetProperty(ENGCUR c, uint32_t prop, uint32_t value) {
  CURSOR_ENTRY(EngSetProperty, c);
  /* The job's writes belong to the table, whatever layers the cursor has. */
  if (prop == ENG_PROP_DROPJOB) {
    Cursor *b = baseOf(c);
    if (!b || !b->table) return ENGERR_INVALIDHNDL;
    // Exclusive ownership is tested before the value, so a table without it answers
    // ENGERR_NOTSUPPORTED even for 0. With it, 0 does nothing and succeeds, and any other value
    // drops the job.
    if (!b->table->exclusiveOwner) return ENGERR_NOTSUPPORTED;
    return value ? b->table->dropJob() : ENGRESULT{ENGERR_NONE};
  }
  if (prop == ENG_PROP_GROUPWRITES) {
    Cursor *b = baseOf(c);
    if (!b || !b->table) return ENGERR_INVALIDHNDL;
    // Any non-zero value turns grouping on and 0 ends it, so 1 and 5 do the same.
    ENGRESULT r = b->table->setWriteGroup(value != 0);
    /* The group's last commit is the session's own write, as each post
     * inside it was: its cursors are not told of it. */
    if (!value) markSeen(b->table.get(), b->session);
    return r;
  }
  // Properties other than the two above go to the cursor's layers like the other calls.
  return CALL(c, ENGSLOT_SETPROPERTY, ENGM_SETPROPERTY, prop, value);
}

} // namespace kavro
