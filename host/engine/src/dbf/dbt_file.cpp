// dBASE memo file: header, memo reads in both forms, appends.
#include "dbt_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kavro::dbf {

namespace {

// Builds both the code and the text from errno, so it must be called before anything else can
// change errno.
DbfStatus io_fail(const std::string &path) {
  return DbfStatus::fail(io_code_of(errno), path + ": " + fileio::errno_text());
}

DbfStatus bad_memo(const std::string &path, uint32_t block, const std::string &why) {
  return DbfStatus::fail(DbfCode::bad_memo, path + ": memo block " + std::to_string(block) + " " + why);
}

// Gives the name without directory and extension, with ASCII letters raised, cut to the 8 bytes
// the header has room for: "/d/customers.dbf" gives "CUSTOMER".
std::string base_name_upper(const std::string &path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  for (char &c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (name.size() > 8) name.resize(8);
  return name;
}

} // namespace

DbfStatus DbtFile::create(const std::string &path, MemoForm form, const std::string &table_path) {
  std::string head(kMemoBlockSize, '\0');
  auto *h = reinterpret_cast<uint8_t *>(head.data());
  // Block 0 is the header itself, so the first memo of a new file goes to block 1.
  CvPutLe32(h + kMemoOffNextBlock, 1);
  if (form == MemoForm::dbase4) {
    std::string name = base_name_upper(table_path);
    // The name takes at most bytes 8 to 15; a shorter one stays zero-padded because the block was
    // filled with zeros.
    std::memcpy(h + 8, name.data(), name.size());
    CvPutLe16(h + kMemoOffBlockLength, uint16_t(kMemoBlockSize));
  } else {
    h[kMemoOffVersionIII] = 0x03;
  }
  std::string err;
  if (!fileio::replace_file(path, head, &err)) return DbfStatus::fail(io_code_of(errno), err);
  return {};
}

DbfStatus DbtFile::open(const std::string &path, MemoForm form, bool writable) {
  // Closing first means that a failed open leaves the object closed, not still attached to the
  // earlier file.
  close();
  int fd = ::open(path.c_str(), writable ? O_RDWR : O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return DbfStatus::fail(DbfCode::not_found, path + ": the memo file is missing");
    return io_fail(path);
  }
  fileio::Fd guard(fd);
  uint8_t head[32];
  if (!fileio::read_at(fd, head, sizeof head, 0))
    return DbfStatus::fail(DbfCode::corrupt, path + ": memo file shorter than its header");
  uint32_t bs = kMemoBlockSize;
  if (form == MemoForm::dbase4) {
    uint16_t v = CvGetLe16(head + kMemoOffBlockLength);
    // A stored block size below 32, zero included, is ignored and 512 is kept. This also keeps
    // block_size_ from being zero, which append divides by.
    if (v >= 32) bs = v;
  }
  // The members change only after all checks have passed; until then the guard closes the
  // descriptor on an early return.
  fd_ = std::move(guard);
  path_ = path;
  form_ = form;
  block_size_ = bs;
  writable_ = writable;
  return {};
}

void DbtFile::close() {
  fd_.reset();
  path_.clear();
  writable_ = false;
}

DbfStatus DbtFile::read(uint32_t block, std::string *text) const {
  text->clear();
  if (!fd_.valid()) return DbfStatus::fail(DbfCode::bad_memo, "memo file not open");
  if (block == 0) return bad_memo(path_, block, "is the memo file's header");
  int64_t size = fileio::file_size(fd_.get());
  if (size < 0) return io_fail(path_);
  // The product is taken in 64 bits: block 8388608 of 512 bytes starts at 4294967296, which 32
  // bits would wrap to 0.
  uint64_t off = uint64_t(block) * block_size_;
  if (off >= uint64_t(size)) return bad_memo(path_, block, "lies past the end of the memo file");
  uint64_t avail = uint64_t(size) - off;

  uint8_t sig[8] = {};
  // Near the end of the file fewer than 8 bytes may be left. Only those are read, and a block that
  // short cannot count as a dBASE IV block.
  size_t nsig = size_t(std::min<uint64_t>(avail, sizeof sig));
  if (!fileio::read_at(fd_.get(), sig, nsig, off)) return io_fail(path_);
  bool iv_block = nsig == 8 && std::memcmp(sig, kMemoIVSignature, 4) == 0;
  if (form_ == MemoForm::dbase4 || iv_block) {
    // Files of the dBASE III version byte sometimes carry dBASE IV memos;
    // the block signature tells.
    if (!iv_block) return bad_memo(path_, block, "has no dBASE IV block header");
    uint32_t len = CvGetLe32(sig + 4);
    // The length includes the 8 header bytes, so a smaller one would make the subtraction below
    // wrap around. A length of 20 means 12 bytes of text, and 8 means an empty memo.
    if (len < kMemoIVHeader) return bad_memo(path_, block, "has an invalid length");
    // Checked before the resize, so a damaged length cannot ask for more memory than the file has
    // bytes.
    if (uint64_t(len) > avail) return bad_memo(path_, block, "is longer than the memo file");
    text->resize(len - kMemoIVHeader);
    if (!text->empty() && !fileio::read_at(fd_.get(), text->data(), text->size(), off + kMemoIVHeader))
      return io_fail(path_);
    return {};
  }
  // dBASE III: read block by block up to 0x1A 0x1A or the end of the file.
  std::string buf;
  uint64_t pos = off;
  while (pos < uint64_t(size)) {
    // The last block may be cut short by the end of the file, so only the bytes that exist are
    // requested.
    size_t n = size_t(std::min<uint64_t>(block_size_, uint64_t(size) - pos));
    size_t old = buf.size();
    buf.resize(old + n);
    if (!fileio::read_at(fd_.get(), buf.data() + old, n, pos)) return io_fail(path_);
    // The search steps back one byte because the two end marks may lie in different blocks: with
    // 512 bytes already held it starts at 511 and finds a pair at 511 and 512.
    size_t from = old > 0 ? old - 1 : 0;
    size_t end = buf.find("\x1A\x1A", from);
    if (end != std::string::npos) {
      buf.resize(end);
      *text = std::move(buf);
      return {};
    }
    pos += n;
  }
  // No terminator before the end of the file: the text runs to the end,
  // less a single end mark that some writers leave.
  size_t end = buf.find('\x1A');
  if (end != std::string::npos) buf.resize(end);
  *text = std::move(buf);
  return {};
}

DbfStatus DbtFile::append(std::string_view text, uint32_t *block) {
  if (!fd_.valid()) return DbfStatus::fail(DbfCode::bad_memo, "memo file not open");
  if (!writable_) return DbfStatus::fail(DbfCode::read_only, path_ + ": opened for reading only");
  std::string data;
  if (form_ == MemoForm::dbase4) {
    // The stored length counts the header too, so the text must leave room for 8 more bytes in 32
    // bits.
    if (text.size() > 0xFFFFFFFFull - kMemoIVHeader)
      return DbfStatus::fail(DbfCode::bad_value, path_ + ": memo too long");
    data.resize(kMemoIVHeader);
    auto *h = reinterpret_cast<uint8_t *>(data.data());
    std::memcpy(h, kMemoIVSignature, 4);
    CvPutLe32(h + 4, uint32_t(text.size() + kMemoIVHeader));
    data.append(text);
  } else {
    // Reading stops at the first such pair, so a text that contains one would come back cut off.
    if (text.find("\x1A\x1A") != std::string_view::npos)
      return DbfStatus::fail(DbfCode::bad_value, path_ + ": a dBASE III memo cannot hold 0x1A 0x1A");
    data.append(text);
    data.append("\x1A\x1A");
  }
  // Fills up to a whole number of blocks. With 512-byte blocks, 513 bytes get 511 zeros, and 512
  // bytes get none thanks to the outer remainder.
  size_t pad = (block_size_ - data.size() % block_size_) % block_size_;
  data.append(pad, '\0');

  uint8_t nb[4];
  if (!fileio::read_at(fd_.get(), nb, 4, kMemoOffNextBlock)) return io_fail(path_);
  uint32_t next = CvGetLe32(nb);
  int64_t size = fileio::file_size(fd_.get());
  if (size < 0) return io_fail(path_);
  // Never write over existing data, even when the header's pointer lags.
  uint64_t end_block = (uint64_t(size) + block_size_ - 1) / block_size_;
  // Takes the highest of the header's pointer, the first block past the end of the file and 1,
  // which protects the header. With a pointer of 1 and a file of 1000 bytes, end_block is 2 and
  // the memo goes there.
  uint64_t first = std::max<uint64_t>({uint64_t(next), end_block, 1});
  uint64_t nblocks = data.size() / block_size_;
  // The raised pointer must still fit the header's 32 bits.
  if (first + nblocks > 0xFFFFFFFFull) return DbfStatus::fail(DbfCode::bad_value, path_ + ": memo file full");
  // Data goes first and the pointer second. If the second write fails, the next append still
  // starts past this memo, because it also looks at the file size.
  if (!fileio::write_at(fd_.get(), data.data(), data.size(), first * block_size_)) return io_fail(path_);
  CvPutLe32(nb, uint32_t(first + nblocks));
  if (!fileio::write_at(fd_.get(), nb, 4, kMemoOffNextBlock)) return io_fail(path_);
  *block = uint32_t(first);
  return {};
}

} // namespace kavro::dbf
