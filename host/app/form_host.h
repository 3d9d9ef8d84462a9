// form_host.h - what the cvhost form commands share: the forms engine
// started as the host starts it, and the kind of a document file by its
// first bytes (a plain container, else a code file of the executor).
#pragma once

#include <cvhost/command.h>

#include <cstdint>
#include <string>

bool cvStartFormEngine(CvHost &host);
uint16_t cvFormFileKind(const std::string &path);
