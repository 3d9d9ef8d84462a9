/*
 * internal.h - shared state of the engine binding: the module record, the
 * slot table and the platform services in use.
 */
#ifndef ENGBIND_INTERNAL_H
#define ENGBIND_INTERNAL_H

#include "engbind.h"

#include <string>

namespace engbind {

/* The platform in use (the default unless a test installed one). */
const EBPLATFORM &platform();

/* The slot table and the module record of this deliverable. */
extern ENGSLOT slots[EB_STUB_COUNT];
extern ENGBINDING binding;

/* Points every slot of the record back at its resolver. */
void resetSlots(ENGBINDING *record);

/* Module file name of a library name: "KAVRO01.DLL" -> "libkavro01.so". */
std::string moduleFileName(const char *name);

} // namespace engbind

#endif
