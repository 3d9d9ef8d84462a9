// tablestest.h - the customer and order tables of the record-layer and
// table-link tests on real engine tables: the two tables' definitions
// (KUNDEN: Kundennr key, Name and, unless told, Ort; AUFTRAG: Kundennr and
// Auftragsnr as its key, Artikel), the data model of KUNDEN alone or with
// AUFTRAG as its one-to-many detail on Kundennr, and a fixture whose
// working directory of its own is the session's and the default database,
// with a document in data mode (out of design mode, its tables open for
// data) that frees its model at the end; and the numbers a link's cursor
// shows.
#pragma once

#include "engtest.h"
#include "formtest.h"
// after formtest.h (fmneighbours.h), which declares FMupdateExtent first
#include "fmdatamode.h"
#include "tablelink.h"

#include <memory>
#include <string>
#include <vector>

namespace tablestest {

inline engtest::TableDef kundenTable(const char *driver = ENG_DRV_NATIVE, bool withOrt = true) {
  engtest::TableDef t{"KUNDEN",
                      driver,
                      {{"Kundennr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}},
                      {engtest::primaryKey(1)}};
  if (withOrt) t.fields.push_back({"Ort", ENG_FLD_ZSTRING, 12});
  return t;
}

inline engtest::TableDef auftragTable(const char *driver = ENG_DRV_NATIVE) {
  return {"AUFTRAG",
          driver,
          {{"Kundennr", ENG_FLD_INT32}, {"Auftragsnr", ENG_FLD_INT32}, {"Artikel", ENG_FLD_ZSTRING, 25}},
          {engtest::primaryKey(2)}};
}

// The primary link of a model on a table.
inline TABLELINK *primaryLink(SRVSESSION *session, const char *table) {
  TABLELINK *m = FMCREATETABLELINK(session, table);
  m->linkFlags |= TL_PRIMARY;
  return m;
}

// Ties detail to master on one pair of fields (kind: TL_ONETOMANY,
// TL_ONETOONE, or 0 for a sibling in the root chain).
inline void tie(TABLELINK *detail, TABLELINK *master, uint16_t masterField = 1, uint16_t detailField = 1,
                uint16_t kind = TL_ONETOMANY) {
  detail->pairCount = 1;
  detail->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
  detail->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
  detail->masterFields[0] = masterField;
  detail->detailFields[0] = detailField;
  FMADDTABLELINK(detail, master, kind);
}

// A model of master with detail as its one-to-many detail, tied on the
// first field of each.
inline TABLELINK *masterDetail(SRVSESSION *session, const char *master = "KUNDEN",
                               const char *detail = "AUFTRAG") {
  TABLELINK *m = primaryLink(session, master);
  tie(FMCREATETABLELINK(session, detail), m);
  return m;
}

// Makes model the document's data model, its links in the document's session.
inline TABLELINK *setModel(FORMMGR *document, TABLELINK *model) {
  document->dataModel = model;
  FMSETTABLESESSION(document, model);
  return model;
}

// The value of an integer field in every record the link's cursor shows,
// in order (the cursor is left past its end).
inline std::vector<int32_t> numbersShown(TABLELINK *link, uint16_t field) {
  std::vector<int32_t> v;
  EngMoveToStart(link->cursor);
  while (EngNextRecord(link->cursor, 0, link->record, nullptr) == 0) {
    int32_t n = 0;
    uint16_t blank = 0;
    EngGetFieldValue(link->cursor, field, link->record, &n, &blank);
    v.push_back(n);
  }
  return v;
}

class TablesFixture : public formtest::FormFixture {
 protected:
  explicit TablesFixture(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    FormFixture::SetUp();
    work_ = std::make_unique<cvtest::WorkDir>(prefix_);
    SrvSetWorkingDirectory(session_, work_->path().c_str());
    ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db_), 0);
  }
  // The document in data mode; after the tables, as a form opens on them.
  void makeDataDoc() {
    doc_ = makeDoc();
    doc_->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
    doc_->runModeFlags |= RMF_TABLESOPENED; // the tables open for data
  }
  // Derived fixtures that undo more call freeModel first, as this does.
  void freeModel() {
    if (doc_) FMfreeDataModel(doc_);
  }
  void TearDown() override {
    freeModel();
    EngCloseDatabase(&db_);
    FormFixture::TearDown();
    work_.reset();
  }

  std::string prefix_;
  std::unique_ptr<cvtest::WorkDir> work_;
  ENGDB db_ = 0;
  FORMMGR *doc_ = nullptr;
};

} // namespace tablestest
