/*
 * reader.cpp - the notebook record reader and the object reader.
 *
 * Records are read from the file's bytes in memory. An object container
 * (803..1000 but 901, 902) is first offered to the object reader: an object
 * with a description is read item by item from its root description down,
 * so its extent is what the description says (the settings run and embedded
 * items that follow an object lie beyond its record); when it ends before
 * its record does, reading goes on at the record's end. An object without a
 * description sends the reader back to read the record by length.
 *
 * The object reader's entry point is its catch point: every failure inside
 * (a short read, a failed allocation, an aborting handler) throws
 * ObjectAbort, which unwinds to ReadObject and comes back as its code. The
 * decoded block is a vector, so an aborted read leaves nothing behind.
 *
 * Bounds: a read is refused unless its bytes are all there (kObjShort); a
 * 32-bit count of 64 KB or more read into memory is kObjShort too; passing
 * over bytes may use any 32-bit count but not leave the file.
 */
#include "cvnotebook/notebook.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cvnotebook {

using cvsheets::Get16;
using cvsheets::Get32;

namespace {
[[noreturn]] void Abort(uint16_t code) { throw ObjectAbort{code}; }
constexpr size_t kEmbeddedHeader = 76;
constexpr uint32_t kMaxRead = 0xFFFF; /* reads of 64 KB or more are refused */
} // namespace

void NotebookReader::Take(void *out, size_t n) {
  if (n > kMaxRead || n > bytes_.size() - pos_) Abort(kObjShort);
  if (n) std::memcpy(out, bytes_.data() + pos_, n);
  pos_ += n;
}

uint16_t NotebookReader::Word() {
  uint8_t b[2];
  Take(b, 2);
  return Get16(b);
}

uint32_t NotebookReader::Dword() {
  uint8_t b[4];
  Take(b, 4);
  return Get32(b);
}

uint8_t NotebookReader::Byte() {
  uint8_t b;
  Take(&b, 1);
  return b;
}

void NotebookReader::Skip(uint64_t n) {
  if (n > bytes_.size() - pos_) Abort(kObjShort);
  pos_ += size_t(n);
}

void NotebookReader::SkipLength() { Skip(Word()); }

void NotebookReader::SkipEmbeddedItem() {
  uint8_t head[kEmbeddedHeader];
  Take(head, sizeof head);
  const uint16_t flags = Get16(head), present = Get16(head + 2);
  if (present == 0 || !(flags & 2)) return;
  const uint32_t n = Dword();
  Skip(n);
  if ((flags & 1) && n == 2) Skip(Dword());
}

uint16_t NotebookReader::ReadObjectUnguarded() {
  const uint16_t type = Word();
  if (type == 0) return kObjNone;
  Word(); /* the object's length: not used to pass over it */
  const ObjectDesc *desc = FindObjectDesc(type);
  if (!desc || desc->bare) return kObjNone;

  /* The chain from the object's own description up to its root. */
  const ObjectDesc *chain[kMaxDescLevels];
  unsigned levels = 0;
  for (const ObjectDesc *d = desc; d && levels < kMaxDescLevels;
       d = d->parent == kDescNoParent ? nullptr : FindObjectDesc(d->parent))
    chain[levels++] = d;

  std::vector<uint8_t> block(desc->size, 0);
  auto at = [&](uint16_t offset, size_t n) -> uint8_t * {
    /* The table is checked by the tests; a slip still cannot write outside. */
    if (size_t(offset) + n > block.size()) Abort(kObjShort);
    return block.data() + offset;
  };
  for (unsigned li = levels; li-- > 0;) {
    const ObjectDesc &level = *chain[li];
    for (const ObjectItem &it : level.items) {
      switch (it.kind) {
      case ObjectItem::Bytes:
      case ObjectItem::Rest: Take(at(it.offset, it.count), it.count); break;
      case ObjectItem::Word: Take(at(it.offset, 2), 2); break;
      case ObjectItem::Dword: Take(at(it.offset, 4), 4); break;
      case ObjectItem::Byte: Take(at(it.offset, 1), 1); break;
      case ObjectItem::Skip: SkipLength(); break;
      case ObjectItem::Text: {
        /* Characters beyond the block are passed over, never copied. */
        const uint16_t n = Word();
        const size_t room = it.offset < block.size() ? block.size() - it.offset - 1 : 0;
        const size_t kept = n < room ? n : room;
        Take(at(it.offset, kept + 1), kept);
        block[it.offset + kept] = 0;
        Skip(n - kept);
        break;
      }
      case ObjectItem::Flag:
        if (Byte()) SkipLength();
        break;
      case ObjectItem::Picture:
        SkipLength();
        Take(at(uint16_t(it.offset + 6), 12), 12);
        if (Get16(at(uint16_t(it.offset + 12), 2)) == 0xFFFE) SkipLength();
        break;
      }
    }
    if (level.type == 1) Skip(2u * Get16(at(16, 2)));
    if (level.handler != ObjectHandler::None) RunObjectHandler(level.handler, *this, block);
  }
  return kObjRead;
}

uint16_t NotebookReader::ReadObject() {
  try {
    return ReadObjectUnguarded();
  } catch (const ObjectAbort &a) {
    status_ = a.code;
    return a.code;
  } catch (const std::bad_alloc &) {
    status_ = kObjNoMemory;
    return kObjNoMemory;
  }
}

bool NotebookReader::Read(NbRecord &rec) {
  auto empty = [&](uint16_t type, bool skipped) {
    rec.type = type;
    rec.length = 0;
    rec.skipped = skipped;
    buf_.assign(1, 0);
    rec.data = buf_.data();
  };
  if (bytes_.size() - pos_ < 4) {
    pos_ = bytes_.size();
    return false;
  }
  const uint16_t type = Get16(bytes_.data() + pos_);
  const uint16_t len = Get16(bytes_.data() + pos_ + 2);
  pos_ += 4;
  if (IsObjectRecord(type)) {
    const size_t mark = pos_;
    const uint16_t rc = ReadObject();
    if (rc == kObjRead) {
      /* An object that ends inside its record (later writers add data the
       * descriptions do not know) goes on at the record's end: a header
       * read from inside the record would lose the rest of the file. */
      if (pos_ < mark + len) pos_ = std::min(bytes_.size(), mark + len);
      empty(0, false);
      return true;
    }
    if (rc != kObjNone) {
      empty(0, false);
      return false;
    }
    pos_ = mark;
  }
  if (len == 0) {
    empty(type, false);
    return true;
  }
  if (len > kNbMaxRecord || len > bytes_.size() - pos_) {
    pos_ = len > bytes_.size() - pos_ ? bytes_.size() : pos_ + len;
    empty(0, true);
    return true;
  }
  buf_.assign(bytes_.begin() + long(pos_), bytes_.begin() + long(pos_ + len));
  buf_.push_back(0);
  pos_ += len;
  rec.type = type;
  rec.length = len;
  rec.skipped = false;
  rec.data = buf_.data();
  return true;
}

} // namespace cvnotebook
