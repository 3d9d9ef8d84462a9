// The Field's property table as a table of cases: set and get of each
// binding kind (unbound, table field, memo field, calculated, special),
// the refusal codes, the routing of ids to the value object, the table
// itself (72 entries), the rebinding properties and the clipboard formats.
#include "fieldservices.h"
#include "formfield.h"
#include "fieldtest.h"
#include "formtest.h"
#include "tablelink.h"

#include <cstring>
#include <string>

using namespace formtest;

namespace {

// The kinds of binding that the case tables run through. MEMO is a table field too, but bound to a
// memo column, because several properties answer differently for it. The values index the name
// list in bindName, so both must keep the same order.
enum Bind { UNBOUND, TABLEFIELD, MEMO, CALC, SPECIAL };
const char *bindName(Bind b) {
  const char *names[] = {"unbound", "table field", "memo field", "calculated", "special field"};
  return names[b];
}

// Fixture that gives the document's root link four known fields and makes fields of each binding
// kind on it. Properties are set and read through the slots of FieldClass, the way callers reach
// them, so the tests cover the checks by binding kind as well as the stored values.
class FieldProps : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    doc_ = docWithModel("KUNDEN");
    link_ = doc_->dataModel;
    const struct {
      const char *name;
      uint16_t type, sub, units;
    } defs[] = {{"Nr", ENG_FLD_INT32, 0, 0},
                {"Name", ENG_FLD_ZSTRING, 0, 30},
                {"Notiz", ENG_FLD_BLOB, ENG_SUB_MEMO, 10},
                {"Bild", ENG_FLD_BLOB, ENG_SUB_GRAPHIC, 0}};
    // The count and the array have to agree: the valid field numbers are 1 to 4, which is why the
    // set table expects 0 and 5 to be refused.
    link_->props.fieldCount = 4;
    link_->fields = static_cast<FLDDESC *>(SrvAlloc(4 * sizeof(FLDDESC)));
    for (uint16_t i = 0; i < 4; ++i) {
      FLDDESC &d = link_->fields[i];
      // Field numbers start at one, so "Nr" is 1, "Name" 2, "Notiz" 3 and "Bild" 4.
      d.fieldNum = uint16_t(i + 1);
      std::strcpy(d.name, defs[i].name);
      d.type = defs[i].type;
      d.subType = defs[i].sub;
      // The 30 units of "Name" are what the get table reads back through FFP_SIZE1.
      d.units1 = defs[i].units;
    }
  }
  FORMFIELD *field(Bind b) {
    // The binding is written straight into the field and not through properties, so a failing set
    // cannot spoil the starting state of another case. The display type stays that of a new field,
    // which is labeled.
    auto *f = FFfield(add(doc_, &FieldClass, 720, 720, 2880, 360));
    switch (b) {
    case UNBOUND: break;
    case TABLEFIELD:
    case MEMO:
      f->binding.kind = FR_FIELD;
      f->binding.link = link_;
      // Number 3 is "Notiz", the memo, and 2 is "Name", the text. The value type is set to match,
      // since nothing here derives it from the link.
      f->binding.field = b == MEMO ? 3 : 2;
      f->binding.valueType = b == MEMO ? FT_BLOB : FT_TEXT;
      break;
    case CALC: f->binding.kind = FR_FORMULA; break;
    case SPECIAL:
      f->binding.kind = FR_SPECIAL;
      // The record number is a special value that needs a table, so the link is set with it.
      f->binding.special = SPF_RECNO;
      f->binding.link = link_;
      break;
    }
    return f;
  }
  static uint16_t set(FORMFIELD *f, uint16_t id, void *v, uint16_t cat = 0) {
    // v points to the value, and its type depends on the property: the characters themselves for a
    // text, otherwise a variable holding the number.
    return Rs2Slot<RS2_SETPROP>(&FieldClass, FO_setProperty)(f, id, cat, v);
  }
  static uint16_t get(FORMFIELD *f, uint16_t id, void *v, uint16_t cat = 0) {
    return Rs2Slot<RS2_GETPROP>(&FieldClass, FO_getProperty)(f, id, cat, v);
  }
  FORMMGR *doc_ = nullptr;
  TABLELINK *link_ = nullptr;
};

TEST_F(FieldProps, TheClassHasItsTableOf72Entries) {
  // An assertion and not an expectation, so the rows below are not checked against a table of the
  // wrong size.
  ASSERT_EQ(FieldClass.propCount, 72);
  struct Row {
    uint16_t id, offset;
    uint8_t type, flags;
  } rows[] = {
      {FFP_COLOR, uint16_t(offsetof(FORMFIELD, colors)), 7, 0x0B},
      {FFP_FONT, uint16_t(offsetof(FORMFIELD, font)), 71, 0x0B},
      {FFP_DISPLAYTYPE2, uint16_t(offsetof(FORMFIELD, displayType)), 4, 0x03},
      {FFP_RUNFLAGS, uint16_t(offsetof(FORMFIELD, obj.selFlags)), 1, 0x01},
      {FFP_BINDING, 0, 132, 0x0B},
      {FFP_LABELTEXT, 0, 3, 0x00},
      {FFP_CHARCELL, 0, 1, 0x01},
  };
  // The rows are samples, not the whole table. Entries with offset 0, such as the binding and the
  // label text, name no member of FORMFIELD to read directly.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.id);
    const PROPDESC *p = nullptr;
    for (uint16_t i = 0; i < FieldClass.propCount; ++i)
      if (FieldClass.props[i].id == r.id) p = &FieldClass.props[i];
    // Stops the test when an id is missing, before p is used.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->offset, r.offset);
    EXPECT_EQ(p->type, r.type);
    EXPECT_EQ(p->access, r.flags);
  }
}

// Set: one row per (binding kind, id, value) with the code it answers.
TEST_F(FieldProps, SetAnswersByBindingKind) {
  // The two lengths lie on either side of the limit: 255 characters are taken, 256 are refused.
  std::string longPicture(256, '#'), okPicture(255, '#');
  struct Case {
    Bind bind;
    uint16_t id;
    uint16_t word;    // the value, when text is null
    const char *text; // a text value
    uint16_t code;
  } cases[] = {
      {UNBOUND, FFP_DISPLAYTYPE, 8, nullptr, FMERR_BADVALUE},
      {UNBOUND, FFP_DISPLAYTYPE, 3, nullptr, 0},
      {MEMO, FFP_DISPLAYTYPE, 6, nullptr, FMERR_BADVALUE},
      {MEMO, FFP_DISPLAYTYPE, 5, nullptr, 0},
      {UNBOUND, FFP_OUTPUT55, 1, nullptr, FMERR_BADPROPERTY},
      {UNBOUND, FFP_CONTAINER127, 1, nullptr, FMERR_BADPROPERTY},
      {UNBOUND, FFP_PICTURE, 0, longPicture.c_str(), FMERR_BADVALUE},
      {UNBOUND, FFP_PICTURE, 0, okPicture.c_str(), 0},
      {TABLEFIELD, FFP_PICTURE, 0, "&&&", 0},
      {CALC, FFP_PICTURE, 0, "&&&", FMERR_NOTSETTABLE},
      {SPECIAL, FFP_PICTURE, 0, "&&&", FMERR_NOTSETTABLE},
      {UNBOUND, FFP_SUPPRESSBLANK, 1, nullptr, 0},
      {CALC, FFP_SUPPRESSBLANK, 1, nullptr, FMERR_NOACCESS},
      {SPECIAL, FFP_SPECIAL, 9, nullptr, FMERR_BADVALUE},
      {UNBOUND, FFP_SPECIAL, SPF_PAGENO, nullptr, 0},
      {UNBOUND, FFP_FIELDNUMBER, 2, nullptr, FMERR_NOACCESS},
      {TABLEFIELD, FFP_FIELDNUMBER, 0, nullptr, FMERR_BADVALUE},
      {TABLEFIELD, FFP_FIELDNUMBER, 5, nullptr, FMERR_BADVALUE},
      {TABLEFIELD, FFP_FIELDNUMBER, 1, nullptr, 0},
      {TABLEFIELD, FFP_FIELDNAME, 0, "Fehlt", FMERR_BADFIELD},
      {TABLEFIELD, FFP_FIELDNAME, 0, "Nr", 0},
      {UNBOUND, FFP_FIELDNAME, 0, "Nr", FMERR_BADFIELD},
      {UNBOUND, FFP_TABLENAME, 0, "GIBTESNICHT", FMERR_BADVALUE},
      {UNBOUND, FFP_TABLENAME, 0, "KUNDEN", 0},
      {TABLEFIELD, FFP_EDITABLE, 1, nullptr, 0},
      {UNBOUND, FFP_EDITABLE, 1, nullptr, FMERR_NOACCESS},
      {TABLEFIELD, FFP_MODIFIERS, 0x80, nullptr, FMERR_NOACCESS},
      {UNBOUND, FFP_LABELTEXT, 0, "Name", FMERR_NOACCESS},
      {MEMO, FFP_MEMOFLAG, 1, nullptr, FMERR_NOACCESS},
      {UNBOUND, FFP_MEMOFLAG, 1, nullptr, 0},
      {UNBOUND, FFP_EDITOR100, 1, nullptr, FMERR_NOACCESS},
      {UNBOUND, FFP_FRAMEWIDTH, uint16_t(-20), nullptr, FMERR_BADVALUE},
      {UNBOUND, FFP_FMTDATE, 3, nullptr, 0},
      {UNBOUND, FFP_RUNFLAGS, 1, nullptr, FMERR_NOTSETTABLE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(bindName(c.bind)) + ", property " + std::to_string(c.id));
    // Each row gets a new field, because an accepted set changes the binding or the display type
    // and would alter the answer of the next row.
    FORMFIELD *f = field(c.bind);
    uint16_t w = c.word;
    // The slot takes a plain void pointer, hence the cast for texts. A null text means that the
    // word is the value.
    void *v = c.text ? const_cast<char *>(c.text) : static_cast<void *>(&w);
    // The frame width is reached only with the frame category; the other ids use category 0. Its
    // -20 travels as an unsigned word and must still be refused as a bad value.
    uint16_t cat = c.id == FFP_FRAMEWIDTH ? FFP_CATEGORY_FRAME : 0;
    EXPECT_EQ(set(f, c.id, v, cat), c.code);
  }
}

// Get: one row per (binding kind, id) with the code and the word read.
TEST_F(FieldProps, GetAnswersByBindingKind) {
  struct Case {
    Bind bind;
    uint16_t id;
    uint16_t code;
    int32_t value; // the first word read (or -1 when not compared)
    const char *text;
  } cases[] = {
      {UNBOUND, FFP_FIELDNUMBER, FMERR_NOACCESS, -1, nullptr},
      {UNBOUND, FFP_FIELDNAME, 0, -1, ""},
      {TABLEFIELD, FFP_FIELDNAME, 0, -1, "Name"},
      {TABLEFIELD, FFP_FIELDNUMBER, 0, 2, nullptr},
      {TABLEFIELD, FFP_TABLENAME, 0, -1, "KUNDEN"},
      {SPECIAL, FFP_TABLENAME, 0, -1, "KUNDEN"},
      {UNBOUND, FFP_TABLENAME, 0, -1, ""},
      {UNBOUND, FFP_OUTPUT55, FMERR_BADPROPERTY, -1, nullptr},
      {TABLEFIELD, FFP_SIZE1, 0, 30, nullptr},
      {UNBOUND, FFP_SIZE1, FMERR_NOACCESS, -1, nullptr},
      {CALC, FFP_CALCULATED, 0, 1, nullptr},
      {UNBOUND, FFP_CALCULATED, 0, 0, nullptr},
      {SPECIAL, FFP_SPECIAL, 0, SPF_RECNO, nullptr},
      {UNBOUND, FFP_SPECIAL, FMERR_NOACCESS, -1, nullptr},
      {TABLEFIELD, FFP_LOCKED, 0, 0, nullptr},
      {CALC, FFP_LOCKED, FMERR_NOACCESS, -1, nullptr},
      {CALC, FFP_SUPPRESSBLANK, FMERR_NOACCESS, -1, nullptr},
      {TABLEFIELD, FFP_RIGHTS, 0, -1, "LesenSchreiben"},
      {TABLEFIELD, FFP_EDITABLE, 0, 1, nullptr},
      {UNBOUND, FFP_EDITABLE, 0, 0, nullptr},
      {UNBOUND, FFP_DISPLAYTYPE, 0, FDT_LABELED, nullptr},
      {UNBOUND, FFP_RASTEROP, FMERR_NOACCESS, -1, nullptr}, // a labeled field
      {UNBOUND, FFP_LABELTEXT, FMERR_NOACCESS, -1, nullptr},
      {UNBOUND, FFP_MAGNIFY, 0, 100, nullptr},
      {UNBOUND, FFP_EDITOR100, FMERR_NOACCESS, -1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(bindName(c.bind)) + ", property " + std::to_string(c.id));
    FORMFIELD *f = field(c.bind);
    union {
      uint16_t w;
      uint8_t b;
      char text[256];
    } out;
    // Clearing the union first makes the comparisons certain: unwritten bytes read as zero, and a
    // text that was not written reads as empty.
    std::memset(&out, 0, sizeof out);
    EXPECT_EQ(get(f, c.id, &out), c.code);
    // The display type and the special id are compared as one byte, the others as a word. A value
    // of -1 skips the comparison, as in rows that expect a refusal or a text.
    if (c.value >= 0) { EXPECT_EQ(c.id == FFP_DISPLAYTYPE || c.id == FFP_SPECIAL ? out.b : out.w, c.value); }
    if (c.text) { EXPECT_STREQ(out.text, c.text); }
  }
}

TEST_F(FieldProps, ALabeledFieldWithoutLabelBecomesUnlabeled) {
  FORMFIELD *f = field(UNBOUND);
  char text[256];
  // The read has a side effect: a labeled field without a label is turned into a plain one,
  // although the read itself is refused.
  EXPECT_EQ(get(f, FFP_LABELTEXT, text), FMERR_NOACCESS);
  EXPECT_EQ(f->displayType, FDT_PLAIN);
  // While its display type is changing it stays as it is.
  FORMFIELD *g = field(UNBOUND);
  // During a change of type the label may be absent for a moment, so the flag must keep the read
  // from changing the display type.
  g->obj.selFlags |= SEL_TYPECHANGING;
  EXPECT_EQ(get(g, FFP_LABELTEXT, text), FMERR_NOACCESS);
  EXPECT_EQ(g->displayType, FDT_LABELED);
}

TEST_F(FieldProps, RebindingPropertiesChangeTheBinding) {
  FORMFIELD *f = field(UNBOUND);
  uint16_t id = SPF_DATETIME;
  // Setting the special id changes the kind, and the value type follows the id: date and time
  // gives a timestamp.
  ASSERT_EQ(set(f, FFP_SPECIAL, &id), 0);
  EXPECT_EQ(f->binding.kind, FR_SPECIAL);
  EXPECT_EQ(f->binding.valueType, FT_TIMESTAMP);
  // Record number needs a table: the document's root link is taken.
  id = SPF_RECNO;
  // f is already special here, so this also covers changing from one special id to another. The
  // link it lacked is filled in by the set.
  ASSERT_EQ(set(f, FFP_SPECIAL, &id), 0);
  EXPECT_EQ(f->binding.link, link_);
  // A table name on an unbound field binds it to that table's first field.
  FORMFIELD *g = field(UNBOUND);
  // No field is named, so number 1 is chosen. That is "Nr", which explains the integer value type
  // checked below.
  ASSERT_EQ(set(g, FFP_TABLENAME, const_cast<char *>("KUNDEN")), 0);
  EXPECT_EQ(g->binding.kind, FR_FIELD);
  EXPECT_EQ(g->binding.field, 1);
  EXPECT_EQ(g->binding.valueType, ENG_FLD_INT32);
  // An empty one unbinds it again.
  ASSERT_EQ(set(g, FFP_TABLENAME, const_cast<char *>("")), 0);
  EXPECT_EQ(g->binding.kind, FR_UNBOUND);
  // The field name may carry a summary operator.
  FORMFIELD *h = field(TABLEFIELD);
  // One text sets two things: the name in brackets moves the binding from field 2 to field 1, and
  // the word before them selects the sum operator.
  ASSERT_EQ(set(h, FFP_FIELDNAME, const_cast<char *>("Summe(Nr)")), 0);
  EXPECT_EQ(h->binding.field, 1);
  EXPECT_EQ(h->binding.summaryOp, SUMOP_SUM);
  // Property 249 makes an unbound field calculated with "1".
  FORMFIELD *k = field(UNBOUND);
  uint16_t on = 1;
  ASSERT_EQ(set(k, FFP_CALCULATED, &on), 0);
  EXPECT_EQ(k->binding.kind, FR_FORMULA);
  // A calculated field takes its value from its formula, so it becomes read-only in the same step.
  EXPECT_TRUE(k->fieldFlags & FFF_READONLY);
  // ... only in design mode.
  doc_->docFlags &= ~DF_DESIGNMODE;
  FORMFIELD *m = field(UNBOUND);
  // m is made after design mode was switched off, so the set that worked for k is now refused.
  EXPECT_EQ(set(m, FFP_CALCULATED, &on), FMERR_NOACCESS);
}

TEST_F(FieldProps, SpecialFieldsNeedATableForTheirTableIds) {
  FMFREETABLELINK(link_);
  // The root is cleared together with the freed link, so a set finds no table to fall back on.
  // link_ still holds the old address, so this test may make only unbound fields from here on.
  doc_->dataModel = nullptr;
  FORMFIELD *f = field(UNBOUND);
  uint16_t id = SPF_RECNO;
  // Without a root link the record number has no table to count in and is refused. Today's date
  // needs none, so the same field accepts it.
  EXPECT_EQ(set(f, FFP_SPECIAL, &id), FMERR_BADVALUE);
  id = SPF_TODAY;
  EXPECT_EQ(set(f, FFP_SPECIAL, &id), 0);
}

// A value object that records what reaches it.
std::vector<uint16_t> g_seen;
// Answers 0 for every id, so a refusal code seen by the test comes from the field and not from the
// value object.
uint16_t recordSet(void *, uint16_t id, uint16_t, void *) {
  g_seen.push_back(id);
  return 0;
}

TEST_F(FieldProps, IdsAreRoutedToTheValueObject) {
  // A copy of the form object class with one slot replaced: sets are recorded and the other slots
  // behave as in the original.
  OBJCLASS editor = FormObjClass;
  editor.name = "Editor";
  editor.id = 401;
  editor.parent = &FormObjClass;
  editor.slots[FO_setProperty] = slotOf(recordSet);
  ASSERT_EQ(Rs2RegisterClass(&editor, "Editor"), 0);
  // One value object serves all cases. The test owns it, lends it to each field in turn and
  // destroys it once at the end.
  void *vo = Rs2CreateObject(nullptr, &editor);
  struct Case {
    Bind bind;
    uint16_t id;
    bool reaches;      // the value object sees it
    bool field;        // the field takes it too (its own value changes)
    uint16_t code = 0; // the set's answer
  } cases[] = {
      // Field and value object, whatever the binding.
      {TABLEFIELD, FFP_COLOR, true, true},
      {UNBOUND, FFP_COLOR, true, true},
      {CALC, FFP_COLOR, true, true},
      {SPECIAL, FFP_COLOR, true, true},
      {MEMO, FFP_COLOR, true, true},
      {TABLEFIELD, FFP_MAGNIFY, true, true},
      {SPECIAL, FFP_MAGNIFY, true, true},
      {TABLEFIELD, FFP_RASTEROP, true, true},
      // The character format: the value object alone while an unbound field
      // (formatted text) has the focus, else both.
      {TABLEFIELD, FFP_TEXTSTYLE, true, true},
      {MEMO, FFP_TEXTSTYLE, true, true},
      {CALC, FFP_TEXTSTYLE, true, true},
      {UNBOUND, FFP_TEXTSTYLE, true, false},
      // Rich text: the value object of formatted text only, nobody else.
      {UNBOUND, FFP_RICHTEXT, true, false},
      {TABLEFIELD, FFP_RICHTEXT, false, false, FMERR_NOACCESS},
      {CALC, FFP_RICHTEXT, false, false, FMERR_NOACCESS},
      // The value object alone.
      {TABLEFIELD, 153, true, false},
      {SPECIAL, 152, true, false},
      {UNBOUND, FFP_EDITOR100, true, false},
      // The field alone.
      {TABLEFIELD, FFP_FITCONTENTS, false, true},
      {CALC, FFP_FITCONTENTS, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(bindName(c.bind)) + ", property " + std::to_string(c.id));
    FORMFIELD *f = field(c.bind);
    f->valueObject = vo;
    // Together with the value object these flags put the field in the state of being edited with
    // the focus on it. The text style and rich text rows depend on this: for an unbound field the
    // style then goes to the value object alone.
    f->valueFlags |= FVL_TEXTEDITOR;
    f->obj.selFlags |= SEL_HASEDITOR;
    f->obj.head.stateFlags |= SF_FOCUSPATH;
    // The list is global because the slot is a plain function, so it is emptied before each set.
    g_seen.clear();
    // A 32-bit 2 serves properties of different widths: on a little-endian machine a byte, a word
    // or a double word read from it gives 2.
    uint32_t v = 2;
    uint32_t before = f->colors;
    uint8_t styleBefore = f->textStyle;
    int16_t magBefore = f->magnification;
    uint16_t fitBefore = f->obj.foFlags & FOF_FITCONTENTS;
    EXPECT_EQ(set(f, c.id, &v), c.code);
    EXPECT_EQ(!g_seen.empty(), c.reaches);
    // The raster operation is compared with the value sent and not with an earlier one; the other
    // members are compared with what they held before the set.
    bool changed = f->colors != before || f->textStyle != styleBefore || f->magnification != magBefore ||
                   f->rasterOp == 2 || (f->obj.foFlags & FOF_FITCONTENTS) != fitBefore;
    // Left out for the fit property, because a field that already has the bit shows no change when
    // it is set again. Those rows check the code and that the value object was not reached.
    if (c.id != FFP_FITCONTENTS) { EXPECT_EQ(changed, c.field); }
    // Taken back before the next case, so that no field still points at the value object when it
    // is destroyed below.
    f->valueObject = nullptr;
  }
  // The object goes before its class, since it still refers to the class while it is being
  // destroyed.
  Rs2DestroyObject(vo);
  Rs2UnregisterClass(&editor);
}

TEST_F(FieldProps, ClipboardFormatsFollowTheBinding) {
  // The rows are about a running form, where cutting depends on the edit mode. In design mode
  // other rules could apply.
  doc_->docFlags &= ~DF_DESIGNMODE;
  typedef uint16_t (*CLIP)(void *, uint16_t *, uint16_t);
  auto clip = Rs2Slot<CLIP>(&FieldClass, FO_clipboard);
  struct Case {
    Bind bind;
    uint16_t request; // 0 cut, 1 copy, 2 paste
    bool editMode;
    std::vector<uint16_t> formats;
  } cases[] = {
      {UNBOUND, 2, false, {3, 4, 5, 2, 11}},
      {TABLEFIELD, 1, false, {3}},
      {TABLEFIELD, 0, false, {}},
      {TABLEFIELD, 0, true, {3}},
      {SPECIAL, 0, true, {}},
      {SPECIAL, 1, false, {3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(bindName(c.bind)) + ", request " + std::to_string(c.request));
    FORMFIELD *f = field(c.bind);
    // Assigned and not combined, so no flag from the previous row remains. A table field offers
    // format 3 for cutting only in edit mode but for copying without it; a special field can be
    // copied but never cut.
    doc_->runFlags = c.editMode ? RF_EDITMODE : 0;
    uint16_t formats[8] = {0};
    clip(f, formats, c.request);
    // Unused places stay zero and are dropped. The comparison below still checks the order of the
    // formats, so an unbound field must offer 3 first and 11 last.
    std::vector<uint16_t> got;
    for (uint16_t x : formats)
      if (x) got.push_back(x);
    EXPECT_EQ(got, c.formats);
  }
}

} // namespace
