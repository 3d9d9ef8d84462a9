// Replacing a group of files (a dBASE table with its memo file and
// production index) by complete new ones, so that a process killed at any
// moment leaves the old group or the new one, never a mix.
//
// The new files are synced first. Then a journal beside the main target
// (".~NAME.swap", written through a temporary file) names each move in
// order: the companions first, the main file (the .DBF) last; a companion
// the new table lacks is removed. The moves are renames in one directory;
// the journal goes once they are done. A reader that finds a journal
// first finishes its moves (finish_replace): every move is one the journal
// promised after the new files were whole, and a move already made is
// skipped, so finishing twice does no harm.
//
// The journal holds base names only (no '/'); a journal that names
// anything else is removed unread.
#pragma once

#include <string>
#include <vector>

#include "dbf_format.h"

namespace kavro::dbf {

struct FileMove {
  std::string from; // the new file; empty or absent: `to` is removed
  std::string to;   // the file it replaces
};

// The journal of a replacement of `target`.
std::string replace_journal_path(const std::string &target);

// Replaces the files; all paths lie in one directory, the main file last.
DbfStatus replace_files(const std::string &target, const std::vector<FileMove> &moves);

// Finishes a replacement of `target` a killed process left; true when there
// was one.
bool finish_replace(const std::string &target);

} // namespace kavro::dbf
