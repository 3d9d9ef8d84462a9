// table_engine.h - the working directory's database and its tables as the
// table commands open them (cmd_table.cpp, cmd_tablemanage.cpp).
#pragma once

#include "engine_handles.h"

#include <cvhost/command.h>

#include <string>

// Opens the working directory as the engine's database.
uint16_t cvOpenWorkDb(CvHost &host, cvhost_engine::Db &db);

// Opens a table of a command line (UTF-8 name). An exclusive open makes
// every write of the command one commit, made when the cursor closes (a
// killed or failed job leaves the table as it was). An ODBC alias is
// refused with its reason on stderr.
uint16_t cvOpenTable(cvhost_engine::Db &db, const std::string &name, cvhost_engine::Cur &cur, bool readOnly,
                     bool exclusive = false);
