// Text file writer of the text driver; see text_writer.h.
#include "text_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kavro::text {

namespace {
// Appends records to a text file by way of a temporary file. open() copies the target's present
// bytes into it and leaves off_ at their end; write() formats each record into out_, and
// flush_buffer() puts that text at off_ and moves off_ on. commit() flushes the rest before the
// temporary file takes the target's place, while discard() drops everything not yet committed.
// Records need a successful open() first, and fixed layouts also need their columns set.
constexpr size_t kFlushAt = 64 * 1024;
}

bool TextWriter::open(const std::string &path, const TextOptions &options, std::string *err) {
  discard();
  path_ = path;
  opt_ = options;
  if (!tmp_.open(path, err)) return false;
  // A target that does not exist yet is no error: off_ stays 0 and the first record starts the
  // file.
  off_ = 0;
  // Start from the file's present records.
  int in = ::open(path.c_str(), O_RDONLY);
  if (in >= 0) {
    fileio::Fd guard(in);
    std::string chunk(kFlushAt, '\0');
    for (;;) {
      ssize_t r = ::read(in, chunk.data(), chunk.size());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        if (err) *err = path + ": " + fileio::errno_text();
        discard();
        return false;
      }
      if (r == 0) break;
      if (!fileio::write_at(tmp_.fd(), chunk.data(), size_t(r), off_)) {
        int e = errno;
        if (err) *err = path + ": " + fileio::errno_text();
        discard();
        errno = e;
        return false;
      }
      off_ += uint64_t(r);
    }
    // A file whose last line lacks its end gets one before new lines, and a
    // DOS end-of-file byte is dropped.
    if (off_ > 0) {
      // Worked through: "A", CR, LF, 0x1A has off_ 4; the last byte is cut, off_ becomes 3, and
      // the LF now at the end means nothing is added. A file holding just "A" puts CR LF into out_
      // ahead of the first record.
      char last = 0;
      fileio::read_at(tmp_.fd(), &last, 1, off_ - 1);
      if (last == 0x1A) {
        --off_;
        if (::ftruncate(tmp_.fd(), off_t(off_)) != 0) {
          if (err) *err = path + ": " + fileio::errno_text();
          discard();
          return false;
        }
        if (off_ > 0)
          fileio::read_at(tmp_.fd(), &last, 1, off_ - 1);
        else
          last = '\n';
      }
      if (last != '\n') out_ = "\r\n";
    }
  } else if (errno != ENOENT) {
    if (err) *err = path + ": " + fileio::errno_text();
    discard();
    return false;
  }
  return true;
}

std::string TextWriter::format(const std::vector<TextCell> &cells) const {
  std::string line;
  append_record(cells, &line);
  return line;
}

void TextWriter::append_record(const std::vector<TextCell> &cells, std::string *out) const {
  if (opt_.fixed) {
    std::string line;
    for (size_t i = 0; i < cells.size() && i < columns_.size(); ++i) {
      const TextColumn &col = columns_[i];
      if (col.width == 0) continue;
      // Cutting to the width first keeps col.width - v.size() from wrapping below zero.
      std::string v = cells[i].text.substr(0, col.width);
      std::string padded;
      if (cells[i].right_align)
        padded = std::string(col.width - v.size(), ' ') + v;
      else
        padded = v + std::string(col.width - v.size(), ' ');
      // The line grows only when a column reaches past its end, so columns may come in any order.
      // Offset 5 with width 3 needs 8 characters.
      if (line.size() < size_t(col.offset) + col.width) line.resize(size_t(col.offset) + col.width, ' ');
      line.replace(col.offset, col.width, padded);
    }
    // Padding at the end of the line is not written; a record of blanks becomes an empty line.
    size_t n = line.size();
    while (n > 0 && line[n - 1] == ' ') --n;
    out->append(line, 0, n);
    return;
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out->push_back(opt_.separator);
    const TextCell &c = cells[i];
    bool q = opt_.quote && (opt_.quote_all || c.quote);
    if (!q) {
      *out += c.text;
      continue;
    }
    const char quote = *opt_.quote;
    out->push_back(quote);
    // Each pass copies up to and including the next quote, then adds a second one: a"b becomes
    // "a""b".
    for (size_t from = 0;;) {
      size_t at = c.text.find(quote, from);
      if (at == std::string::npos) {
        out->append(c.text, from, std::string::npos);
        break;
      }
      out->append(c.text, from, at + 1 - from);
      out->push_back(quote); // a quote inside is doubled
      from = at + 1;
    }
    out->push_back(quote);
  }
}

bool TextWriter::write(const std::vector<TextCell> &cells, std::string *err) {
  if (!is_open()) {
    if (err) *err = "text file is not open for writing";
    return false;
  }
  append_record(cells, &out_);
  out_ += "\r\n";
  if (out_.size() >= kFlushAt) return flush_buffer(err);
  return true;
}

bool TextWriter::flush_buffer(std::string *err) {
  if (out_.empty()) return true;
  if (!fileio::write_at(tmp_.fd(), out_.data(), out_.size(), off_)) {
    if (err) *err = path_ + ": " + fileio::errno_text();
    return false;
  }
  // Moved on only after a complete write, so after a failure out_ and off_ still describe the same
  // unwritten text.
  off_ += out_.size();
  out_.clear();
  return true;
}

bool TextWriter::commit(std::string *err) {
  if (!is_open()) return true;
  if (!flush_buffer(err)) {
    int e = errno; // why the write failed, kept for the caller
    discard();
    errno = e;
    return false;
  }
  return tmp_.commit(err);
}

void TextWriter::discard() {
  tmp_.discard();
  out_.clear();
  off_ = 0;
}

} // namespace kavro::text
