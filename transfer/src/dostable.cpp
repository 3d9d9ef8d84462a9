// The export to a DOS-version native table (file type 9): the table is
// copied into a native table of level 4, whose path the request holds in
// its foreign-file field, created with the optional parameters "LEVEL" and
// "LANGDRIVER" (a DOS driver chosen once by ChooseDosLangDriver). Field
// types a level-4 table cannot hold are converted (logical, time and
// timestamp to text, the integer and BCD types to floating point) or left
// out (bytes, blobs other than memo and picture kinds), and the records are
// copied by one engine batch move.
//
// The source and target are opened as engine cursors (the forms engine's
// table links are not needed for a copy between two tables). The batch move
// is given the map of the fields exported, so a field left out in the
// middle does not shift the values behind it. Every field left out, also
// those the engine's level-4 limits refuse (ENGERR_TOOMANYFIELDS, dropped from the end one
// at a time), is named in one warning unless the request is silent; its
// Cancel ends the export (result 1). The table is built under a temporary
// name and replaces the target only when complete, so a failure or a
// Cancel leaves an existing target as it was.
//
// Errors: TE_NODOSFIELDS when no field can be exported, SRVERR_NOMEM, and
// the engine's codes (posted with severity 1 in the order they arise).
#include "textfiles.h"
#include "wks_shared.h"

#include <cstring>
#include <strings.h>

using namespace tran;

namespace tran {
uint16_t ExportDosTable(TransferRequest *r);
uint16_t ChooseDosLangDriver(char name[20]);
} // namespace tran

namespace {

constexpr size_t kLdNameSize = 20;
constexpr uint16_t kDosLevel = 4;

// The DOS driver's name, chosen by the first export that needs it.
char g_dosLd[kLdNameSize] = {0};

// A table description for the target with its option records.
struct DosTableDesc {
  std::vector<FLDDESC> fields;
  std::vector<uint16_t> ops;
  std::vector<uint16_t> sourceIndex; // 1-based field numbers, in order
  std::vector<uint16_t> targetIndex;
  std::vector<std::string> leftOut;   // names of the fields not exported
  std::vector<std::string> converted; // "NAME (A1)": fields whose type changes
  FLDDESC options[2];
  char values[2 + kLdNameSize];
};

// The target field a source field becomes; false when it is left out.
bool dosField(const FLDDESC &src, FLDDESC *out) {
  *out = src;
  auto text = [&](uint16_t length) {
    out->type = ENG_FLD_ZSTRING;
    out->subType = 0;
    out->units1 = length;
    out->units2 = 0;
    return true;
  };
  auto floating = [&] {
    out->type = ENG_FLD_FLOAT;
    out->subType = 0;
    out->units1 = out->units2 = 0;
    return true;
  };
  switch (src.type) {
  case ENG_FLD_ZSTRING:
  case ENG_FLD_DATE:
  case ENG_FLD_INT16:
  case ENG_FLD_FLOAT: return true;
  case ENG_FLD_BLOB: return src.subType >= ENG_SUB_MEMO && src.subType <= ENG_SUB_GRAPHIC;
  case ENG_FLD_BOOL: return text(1);
  case ENG_FLD_INT32:
  case ENG_FLD_BCD:
  case ENG_FLD_UINT16:
  case ENG_FLD_UINT32:
  case ENG_FLD_FLOATIEEE: return floating();
  case ENG_FLD_TIME: return text(12);
  case ENG_FLD_TIMESTAMP: return text(24);
  case ENG_FLD_VARBYTES: return text(src.units1);
  default: return false; // bytes, unknown types
  }
}

// The type a converted field gets, as the table commands write it.
std::string typeLetter(const FLDDESC &f) {
  return f.type == ENG_FLD_ZSTRING ? "A" + std::to_string(f.units1) : "N";
}

// The description of the target: fields, their map, the two options.
uint16_t buildDosTableDesc(const ExportSource &src, DosTableDesc *d) {
  if (!g_dosLd[0]) {
    if (uint16_t rc = ChooseDosLangDriver(g_dosLd)) return rc;
  }
  for (size_t i = 0; i < src.descs.size(); ++i) {
    FLDDESC f;
    if (!dosField(src.descs[i], &f)) {
      d->leftOut.push_back(src.descs[i].name);
      continue;
    }
    // The name from the table's character set to ANSI, then as the engine takes names.
    std::string name = f.name;
    if (src.ld && !name.empty()) {
      std::string a(name.size() + 1, '\0');
      uint16_t lossy = 0;
      if (EngNativeToAnsi(src.ld, a.data(), name.c_str(), uint32_t(name.size()), &lossy) == 0) {
        a.resize(name.size());
        name = a;
      }
    }
    name = toEngine(name);
    std::snprintf(f.name, sizeof f.name, "%s", name.c_str());
    if (f.type != src.descs[i].type) d->converted.push_back(name + " (" + typeLetter(f) + ")");
    f.fieldNum = uint16_t(d->fields.size() + 1);
    d->fields.push_back(f);
    d->sourceIndex.push_back(uint16_t(i + 1));
    d->targetIndex.push_back(f.fieldNum);
  }
  if (d->fields.empty()) return TE_NODOSFIELDS;
  d->ops.assign(d->fields.size(), 1);
  std::memset(d->options, 0, sizeof d->options);
  std::memset(d->values, 0, sizeof d->values);
  const char *names[2] = {ENG_OPT_LEVEL, ENG_OPT_LANGDRIVER};
  const uint16_t sizes[2] = {2, kLdNameSize}, offsets[2] = {0, 2};
  for (int k = 0; k < 2; ++k) {
    FLDDESC &o = d->options[k];
    o.fieldNum = 1;
    std::snprintf(o.name, sizeof o.name, "%s", names[k]);
    o.type = ENG_FLD_ZSTRING;
    o.units1 = sizes[k];
    o.offset = offsets[k];
    o.length = sizes[k];
  }
  std::snprintf(d->values, 2, "%u", kDosLevel);
  std::memcpy(d->values + 2, g_dosLd, kLdNameSize);
  return 0;
}

// Creates the target; a description the level cannot take loses its last
// field until it fits (each named in leftOut).
uint16_t createDosTable(ENGDB db, const std::string &target, DosTableDesc *d) {
  for (;;) {
    ENGTABLEDESC desc{};
    std::snprintf(desc.tableName, sizeof desc.tableName, "%s", toEngine(target).c_str());
    std::snprintf(desc.driverType, sizeof desc.driverType, "%s", ENG_DRV_NATIVE);
    desc.fieldCount = uint16_t(d->fields.size());
    desc.fieldOps = d->ops.data();
    desc.fields = d->fields.data();
    desc.optParamCount = 2;
    desc.optParamDescs = d->options;
    desc.optParamValues = d->values;
    uint16_t rc = EngCreateTable(db, 1, &desc);
    if (rc != ENGERR_TOOMANYFIELDS) return rc;
    if (d->fields.size() <= 1) return ENGERR_TOOMANYFIELDS;
    d->leftOut.push_back(d->fields.back().name);
    d->fields.pop_back();
    d->ops.pop_back();
    d->sourceIndex.pop_back();
    d->targetIndex.pop_back();
  }
}

// Names the fields left out and those converted, and lets the user stop
// there (false: Cancel).
bool confirmLeftOut(TransferRequest *r, const DosTableDesc &d) {
  if ((d.leftOut.empty() && d.converted.empty()) || r->silent) return true;
  auto list = [](std::string head, const std::vector<std::string> &names) {
    for (size_t i = 0; i < names.size(); ++i) head += (i ? ", " : " ") + names[i];
    return head + ".";
  };
  std::string text;
  if (!d.leftOut.empty()) text = list("Nicht in Corvane DOS exportierbare Felder:", d.leftOut);
  if (!d.converted.empty())
    text += (text.empty() ? "" : " ") + list("In Corvane DOS umgewandelte Felder:", d.converted);
  std::string caption = loadString(IDS_WARNING);
  if (MessageBox(ownerWindow(r), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) == IDCANCEL)
    return false;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  return true;
}

// Reads the text the target receives: the first character its DOS page
// lacks refuses the export, naming record, field and character (the copy
// would otherwise drop its record). 0 or TE_STRINGCONVERT (posted).
uint16_t checkDosText(TransferRequest *r, ExportSource &src, const DosTableDesc &d) {
  ENGLD target = nullptr;
  if (EngLdByName(g_dosLd, &target) || !target) return 0;
  const uint16_t cp = target->codePage;
  EngReleaseLd(target);
  if (cp == kAnsiCodePage || EngMoveToStart(src.cur.h)) return 0;
  for (unsigned long record = 1; EngNextRecord(src.cur.h, ENG_NOLOCK, src.buf.data(), nullptr) == 0; ++record)
    for (uint16_t k : d.sourceIndex) {
      const FLDDESC &f = src.descs[k - 1];
      if (f.type != ENG_FLD_ZSTRING) continue;
      const std::string text = readFieldValue(src.cur.h, f, src.buf.data(), src.ld, true).text;
      for (char c : text) {
        char x = c;
        if (!SrvRecodeBytes(kAnsiCodePage, cp, &x, 1))
          return postLackingChar(r, record, f.name, c, kAnsiCodePage, cp);
      }
    }
  return 0;
}

} // namespace

namespace tran {

uint16_t ChooseDosLangDriver(char name[kLdNameSize]) {
  std::memset(name, 0, kLdNameSize);
  uint16_t defaultCp = 0;
  ENGSYSINFO info{};
  ENGLD def = nullptr;
  if (EngSystemInfo(&info) == 0 && EngLdByName(info.defaultLd, &def) == 0 && def) {
    defaultCp = def->codePage; // the code page, not the country word beside it
    EngReleaseLd(def);
  }
  ENGCUR list = nullptr;
  if (uint16_t rc = EngOpenLdList(&list)) return rc;
  ENGLD candidate = nullptr;
  bool found = false, sawIntl = false;
  ENGLDOBJ entry{};
  while (!found && EngNextRecord(list, ENG_NOLOCK, &entry, nullptr) == 0) {
    ENGLD ld = nullptr;
    if (EngLdByName(entry.name, &ld) || !ld) continue;
    const bool dos = ld->kind == 1 && ld->charSet == 1;
    if (!dos) {
      EngReleaseLd(ld);
      continue;
    }
    if (strcasecmp(ld->name, "intl") == 0) sawIntl = true;
    if (defaultCp && defaultCp != ld->codePage) {
      if (!candidate)
        candidate = ld;
      else
        EngReleaseLd(ld);
      continue;
    }
    if (candidate) EngReleaseLd(candidate);
    candidate = ld;
    found = true;
  }
  EngCloseCursor(&list);
  if (candidate) {
    std::memcpy(name, candidate->name, strnlen(candidate->name, kLdNameSize - 1));
    EngReleaseLd(candidate);
  }
  if (!found) {
    if (sawIntl)
      std::snprintf(name, kLdNameSize, "intl");
    else if (!name[0])
      std::snprintf(name, kLdNameSize, "ascii");
  }
  return 0;
}

uint16_t ExportDosTable(TransferRequest *r) {
  // The target is a native table: a name without extension gets ".db"
  // before the paths are checked (so the table cannot be its own target).
  if (!*SrvPathExtension(r->fileName) && std::strlen(r->fileName) + 3 < sizeof r->fileName)
    std::strcat(r->fileName, ".db");
  std::string targetPath, sourcePath;
  if (uint16_t rc = exportPaths(r, &targetPath, &sourcePath)) return rc;
  ExportSource src{r};
  src.keepBlobs = true; // memo and picture fields go into the DOS table
  if (uint16_t rc = src.open(sourcePath, 0xFFFF)) return rc;
  const std::string target = toEngine(targetPath);
  // A target that exists is locked against other writers while it is
  // replaced; a new one has nobody else to keep out.
  bool targetLocked = false;
  if (uint16_t rc = EngLockTable(src.db.h, target.c_str(), ENG_DRV_NATIVE, ENG_WRITELOCK)) {
    if (rc != ENGERR_NOSUCHTABLE) return post2(r, rc, TE_TABLELOCK);
  } else {
    targetLocked = true;
  }

  uint16_t first = 0;
  auto fail = [&](uint16_t code) {
    post(r, code);
    if (!first) first = code;
  };
  // The table is built under a temporary name beside the target and takes
  // its name only when every record is in: a failure or a Cancel leaves an
  // existing target as it was.
  NewTable built(targetPath, ENG_DRV_NATIVE);
  DosTableDesc desc;
  bool created = false;
  if (!built.prepare()) {
    fail(TE_TABLECREATE);
  } else if (uint16_t rc = buildDosTableDesc(src, &desc)) {
    fail(rc);
  } else if (uint16_t rc = checkDosText(r, src, desc)) {
    first = rc; // posted with its record and character
  } else if (uint16_t rc = createDosTable(src.db.h, built.buildPath(), &desc)) {
    fail(rc);
  } else {
    created = true;
  }
  if (created && !confirmLeftOut(r, desc)) {
    first = 1; // declined: nothing is posted
  } else if (created) {
    Cur dst;
    if (uint16_t rc2 =
            EngOpenTable(src.db.h, toEngine(built.buildPath()).c_str(), ENG_DRV_NATIVE, nullptr, nullptr, 0,
                         ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE, ENG_XLT_FIELD, 0, nullptr, &dst.h)) {
      fail(rc2);
      fail(TE_TABLEOPEN);
    } else {
      uint32_t copied = 0, failed = 0;
      if (uint16_t rc3 =
              EngCopyRecords(src.cur.h, dst.h, uint16_t(desc.sourceIndex.size()), desc.sourceIndex.data(),
                             desc.targetIndex.data(), 0, &copied, &failed, 1)) {
        fail(rc3);
        fail(TE_INSERT);
      } else if (failed) {
        postSkipped(r, failed); // the others are in
      }
    }
  }
  // Clean-up, whatever the outcome; a failing step is posted and the rest
  // still run. A built table not committed is removed with `built`.
  if (targetLocked) {
    if (uint16_t rc = EngUnlockTable(src.db.h, target.c_str(), ENG_DRV_NATIVE, ENG_WRITELOCK)) fail(rc);
  }
  if (!first) {
    if (uint16_t rc = built.commit()) fail(rc);
  }
  return first;
}

} // namespace tran
