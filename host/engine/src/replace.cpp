/*
 * replace.cpp - replacing a table by a complete table built beside it
 * (EngReplaceTable): the lock checks and the default file swap.
 *
 * An import that replaces a table builds the new one under a temporary
 * name and then swaps it in.  The swap is refused while another session
 * or process could lose work by it: ENGERR_FILELOCKED while a cursor of
 * this process has the table open or another process has it open
 * exclusively, ENGERR_LOCKED while another session or process holds its
 * table lock or a record lock.  During the swap this process holds the
 * table's write lock, so no other writer starts on the old table.
 *
 * A driver of one file per table swaps by one rename after syncing the
 * source; the dBASE driver swaps its .DBF/.DBT pair through a journal
 * (dbf/dbf_replace.h).  A failure of the swap leaves the old table.
 */
#include "engine.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kavro {

ENGRESULT syncFile(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ENGERR_NOSUCHTABLE : ENGERR_ACCESSREFUSED;
  int rc = ::fsync(fd);
  int e = errno;
  ::close(fd);
  if (rc == 0) return ENGERR_NONE;
  return e == ENOSPC || e == EDQUOT ? ENGERR_DISKFULL : ENGERR_ACCESSREFUSED;
}

ENGRESULT syncDirOf(const std::string &path) {
  std::string dir = fs::path(path).parent_path().string();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ENGERR_ACCESSREFUSED;
  ::fsync(fd);
  ::close(fd);
  return ENGERR_NONE;
}

ENGRESULT TableDriver::replace(const std::string &target, const std::string &source) {
  if (ENGRESULT r = syncFile(source)) return r;
  if (::rename(source.c_str(), target.c_str()) != 0) return ENGERR_ACCESSREFUSED;
  syncDirOf(target);
  std::error_code ec;
  fs::remove(source + ".LCK", ec);
  return ENGERR_NONE;
}

ENGRESULT replaceTable(TableDriver &driver, const std::string &target, const std::string &source,
                       uint32_t session, bool targetOpenHere) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return ENGERR_NOSUCHTABLE;
  if (!fs::exists(target, ec)) return driver.replace(target, source);
  if (targetOpenHere) return ENGERR_FILELOCKED;
  /* Opening the old table takes part in the open-mode lock (an exclusive
   * holder elsewhere refuses it); its write lock tests every other lock. */
  ENGRESULT err = ENGERR_NONE;
  std::shared_ptr<Table> old = openTable(target, driver.name(), false, false, err);
  if (!old) return err;
  err = lockTableFile(*old, session, ENG_WRITELOCK);
  if (err == ENGERR_NONE) {
    err = driver.replace(target, source);
    unlockTableFile(*old, session, ENG_WRITELOCK);
  }
  releaseTable(old);
  return err;
}

} // namespace kavro
