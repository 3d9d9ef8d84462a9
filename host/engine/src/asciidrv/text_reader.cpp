// Text file reader of the text driver; see text_reader.h.
#include "text_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kavro::text {

namespace {
constexpr size_t kBufSize = 64 * 1024;
constexpr int kEof = -1;
constexpr int kErr = -2;
} // namespace

bool TextReader::open(const std::string &path, const TextOptions &options, std::string *err) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    if (err) *err = path + ": " + fileio::errno_text();
    return false;
  }
  fd_ = fileio::Fd(fd);
  path_ = path;
  opt_ = options;
  buf_.resize(kBufSize);
  rewind();
  return true;
}

void TextReader::close() {
  fd_.reset();
  path_.clear();
}

void TextReader::rewind() {
  pos_ = len_ = 0;
  file_off_ = 0;
  cur_line_ = 1;
  record_line_ = 0;
  io_failed_ = false;
}

void TextReader::seek(uint64_t offset, uint64_t line) {
  // Records are read by seeking to their start; one that lies in the bytes
  // already buffered is served from there instead of reading the file again
  // (a walk through the records would otherwise read a whole buffer each).
  // The file only changes through a rewrite, after which it is reopened.
  const uint64_t start = file_off_ - len_;
  if (!io_failed_ && len_ > 0 && offset >= start && offset < file_off_) {
    pos_ = size_t(offset - start);
  } else {
    pos_ = len_ = 0;
    file_off_ = offset;
  }
  cur_line_ = line;
  io_failed_ = false;
}

int TextReader::get() {
  if (pos_ == len_) {
    if (io_failed_) return kErr;
    // Keep the last byte so that one unget() after a refill still works.
    if (len_ > 0) {
      buf_[0] = buf_[len_ - 1];
      pos_ = len_ = 1;
    }
    ssize_t r;
    do {
      r = ::pread(fd_.get(), buf_.data() + len_, buf_.size() - len_, off_t(file_off_));
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      io_failed_ = true;
      return kErr;
    }
    if (r == 0) return kEof;
    len_ += size_t(r);
    file_off_ += uint64_t(r);
  }
  unsigned char c = static_cast<unsigned char>(buf_[pos_++]);
  if (c == '\n') ++cur_line_;
  return c;
}

size_t TextReader::take_run(std::string *value, int stop1, int stop2) {
  const size_t from = pos_;
  size_t i = pos_;
  while (i < len_) {
    const int b = static_cast<unsigned char>(buf_[i]);
    if (b == stop1 || b == stop2) break;
    if (b == '\n') ++cur_line_;
    ++i;
  }
  value->append(buf_.data() + from, i - from);
  pos_ = i;
  return i - from;
}

ReadResult TextReader::next(std::vector<std::string> *fields, std::string *err) {
  if (!fd_.valid()) {
    fields->clear();
    if (err) *err = "text file is not open";
    return ReadResult::io_error;
  }
  // The strings of the last record take the new values (their storage is
  // kept from record to record); those left over go at the end.
  size_t count = 0;
  ReadResult r = opt_.fixed ? next_fixed(fields, &count, err) : next_delimited(fields, &count, err);
  fields->resize(r == ReadResult::record ? count : 0);
  return r;
}

std::string &TextReader::slot(std::vector<std::string> *fields, size_t *count) {
  if (*count == fields->size()) fields->emplace_back();
  std::string &s = (*fields)[(*count)++];
  s.clear();
  return s;
}

ReadResult TextReader::next_fixed(std::vector<std::string> *fields, size_t *count, std::string *err) {
  std::string &line = line_;
  line.clear();
  int c;
  // Skip empty lines; a 0x1A at a line start ends the file.
  for (;;) {
    c = get();
    if (c == kErr) break;
    if (c == kEof) return ReadResult::end;
    if (c == '\n' || c == '\r') continue;
    if (c == 0x1A) return ReadResult::end;
    break;
  }
  record_line_ = cur_line_;
  while (c >= 0 && c != '\n') {
    line.push_back(char(c));
    if (line.size() > max_line_) {
      if (err) *err = path_ + ": line " + std::to_string(record_line_) + " is too long";
      return ReadResult::bad_input;
    }
    c = get();
  }
  if (c == kErr) {
    if (err) *err = path_ + ": " + fileio::errno_text();
    return ReadResult::io_error;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  for (const TextColumn &col : columns_) {
    std::string &v = slot(fields, count);
    if (col.offset < line.size()) v.assign(line, col.offset, col.width);
    size_t n = v.size();
    while (n > 0 && (v[n - 1] == ' ' || v[n - 1] == '\t' || v[n - 1] == '\0')) --n;
    v.resize(n);
  }
  return ReadResult::record;
}

ReadResult TextReader::next_delimited(std::vector<std::string> *fields, size_t *count, std::string *err) {
  const int sep = static_cast<unsigned char>(opt_.separator);
  const int quote = opt_.quote ? static_cast<unsigned char>(*opt_.quote) : -100;
  const bool quoted_only = opt_.quote_all && opt_.quote;
  int c;
  for (;;) {
    c = get();
    if (c == kErr) {
      if (err) *err = path_ + ": " + fileio::errno_text();
      return ReadResult::io_error;
    }
    if (c == kEof) return ReadResult::end;
    if (c == '\n' || c == '\r') continue;
    if (c == 0x1A) return ReadResult::end;
    break;
  }
  unget();
  record_line_ = cur_line_;
  size_t total = 0;
  auto too_long = [&]() {
    if (err) *err = path_ + ": line " + std::to_string(record_line_) + " is too long";
    return ReadResult::bad_input;
  };
  for (;;) {
    // field start
    std::string &value = slot(fields, count);
    c = get();
    while (c >= 0 && c != sep && c != quote && c != '\n' && (c <= 0x20 || quoted_only)) c = get();
    if (c == quote) {
      // quoted value
      for (;;) {
        c = get();
        if (c < 0) {
          if (c == kErr) {
            if (err) *err = path_ + ": " + fileio::errno_text();
            return ReadResult::io_error;
          }
          if (err) *err = path_ + ": quote opened in line " + std::to_string(record_line_) + " is not closed";
          return ReadResult::bad_input;
        }
        if (c == quote) {
          c = get();
          if (c == quote) {
            value.push_back(char(c));
            continue;
          }
          break; // value ends; c is the byte after the closing quote
        }
        value.push_back(char(c));
        total += 1 + take_run(&value, quote, quote);
        if (total > max_line_) return too_long();
      }
      // after the closing quote: up to the separator or the line end
      bool skip_line = false;
      while (c >= 0 && c != '\n' && (skip_line || c != sep)) {
        if (c == quote) skip_line = true;
        c = get();
      }
    } else if (c >= 0 && c != sep && c != '\n') {
      // unquoted value
      while (c >= 0 && c != sep && c != '\n') {
        value.push_back(char(c));
        total += 1 + take_run(&value, sep, '\n');
        if (total > max_line_) return too_long();
        c = get();
      }
      if (c != sep && !value.empty() && value.back() == '\r') value.pop_back();
    }
    if (c == kErr) {
      if (err) *err = path_ + ": " + fileio::errno_text();
      return ReadResult::io_error;
    }
    if (c != sep) break; // line end or end of file
  }
  return ReadResult::record;
}

} // namespace kavro::text
