/*
 * order_entries.h - the entries of an order: a sequence indexed by position
 * in the order, kept in chunks so that an insert or a delete anywhere costs
 * a move inside one chunk and an update of the chunk starts, not a move of
 * every entry behind it.
 *
 * Costs with n entries in n / kChunk chunks: access by position O(log of the
 * chunk count), O(1) for a position in the chunk reached last (a walk);
 * insert and erase O(kChunk + n / kChunk).  Iterators are positions, so they
 * are random-access iterators for the standard searches and stay valid as
 * positions (not as entries) across inserts and erases.
 *
 * Single-threaded: the engine's mutex guards every order; the chunk reached
 * last is cached in the container.
 */
#ifndef KAVRO_ORDER_ENTRIES_H
#define KAVRO_ORDER_ENTRIES_H

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace kavro {

template <class T> class ChunkedSequence {
 public:
  static constexpr size_t kChunk = 512; /* entries a chunk is split at twice of */

  template <bool Const> class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using Owner = std::conditional_t<Const, const ChunkedSequence, ChunkedSequence>;
    using reference = std::conditional_t<Const, const T &, T &>;
    using pointer = std::conditional_t<Const, const T *, T *>;

    Iter() = default;
    Iter(Owner *o, size_t i) : o_(o), i_(i) {}
    operator Iter<true>() const { return Iter<true>(o_, i_); }
    reference operator*() const { return (*o_)[i_]; }
    pointer operator->() const { return &(*o_)[i_]; }
    reference operator[](difference_type n) const { return (*o_)[i_ + n]; }
    Iter &operator++() {
      ++i_;
      return *this;
    }
    Iter operator++(int) {
      Iter t = *this;
      ++i_;
      return t;
    }
    Iter &operator--() {
      --i_;
      return *this;
    }
    Iter operator--(int) {
      Iter t = *this;
      --i_;
      return t;
    }
    Iter &operator+=(difference_type n) {
      i_ += n;
      return *this;
    }
    Iter &operator-=(difference_type n) {
      i_ -= n;
      return *this;
    }
    friend Iter operator+(Iter a, difference_type n) { return a += n; }
    friend Iter operator+(difference_type n, Iter a) { return a += n; }
    friend Iter operator-(Iter a, difference_type n) { return a -= n; }
    friend difference_type operator-(const Iter &a, const Iter &b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const Iter &a, const Iter &b) { return a.i_ == b.i_; }
    friend auto operator<=>(const Iter &a, const Iter &b) { return a.i_ <=> b.i_; }
    size_t index() const { return i_; }

   private:
    Owner *o_ = nullptr;
    size_t i_ = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

  T &operator[](size_t i) { return at(i); }
  const T &operator[](size_t i) const { return const_cast<ChunkedSequence *>(this)->at(i); }

  void clear() {
    chunks_.clear();
    starts_.clear();
    size_ = 0;
    last_ = 0;
  }
  /* Takes a whole sequence at once (a rebuilt order). */
  void assign(std::vector<T> &&all) {
    clear();
    for (size_t p = 0; p < all.size(); p += kChunk) {
      size_t e = std::min(all.size(), p + kChunk);
      starts_.push_back(p);
      chunks_.emplace_back(std::make_move_iterator(all.begin() + p),
                           std::make_move_iterator(all.begin() + e));
    }
    size_ = all.size();
  }
  void push_back(T &&v) { insert(end(), std::move(v)); }
  void insert(const_iterator pos, T &&v) {
    size_t i = pos.index();
    if (chunks_.empty()) {
      chunks_.emplace_back();
      starts_.push_back(0);
    }
    size_t k = i == size_ ? chunks_.size() - 1 : chunkOf(i);
    auto &c = chunks_[k];
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(i - starts_[k]), std::move(v));
    ++size_;
    for (size_t j = k + 1; j < starts_.size(); ++j) ++starts_[j];
    if (c.size() >= 2 * kChunk) split(k);
  }
  void erase(const_iterator pos) {
    size_t i = pos.index();
    size_t k = chunkOf(i);
    auto &c = chunks_[k];
    c.erase(c.begin() + static_cast<std::ptrdiff_t>(i - starts_[k]));
    --size_;
    for (size_t j = k + 1; j < starts_.size(); ++j) --starts_[j];
    if (c.empty()) {
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(k));
      starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(k));
      last_ = 0;
    }
  }

 private:
  size_t chunkOf(size_t i) {
    if (last_ < chunks_.size() && i >= starts_[last_] && i < starts_[last_] + chunks_[last_].size())
      return last_;
    auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
    last_ = static_cast<size_t>(it - starts_.begin()) - 1;
    return last_;
  }
  T &at(size_t i) {
    size_t k = chunkOf(i);
    return chunks_[k][i - starts_[k]];
  }
  void split(size_t k) {
    auto &c = chunks_[k];
    size_t half = c.size() / 2;
    std::vector<T> tail(std::make_move_iterator(c.begin() + static_cast<std::ptrdiff_t>(half)),
                        std::make_move_iterator(c.end()));
    c.resize(half);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(k + 1), std::move(tail));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(k + 1), starts_[k] + half);
    last_ = 0;
  }

  std::vector<std::vector<T>> chunks_; /* none empty */
  std::vector<size_t> starts_;         /* position of each chunk's first entry */
  size_t size_ = 0;
  size_t last_ = 0; /* chunk reached last */
};

} // namespace kavro

#endif /* KAVRO_ORDER_ENTRIES_H */
