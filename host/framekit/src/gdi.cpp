/*
 * gdi.cpp - the owners of DCs and GDI objects (gdi.h).
 */
#include <framekit/gdi.h>

// Frees GDI objects and device contexts when their C++ owners end. A TDC keeps the objects it
// displaces in saved_; the destructors of TClientDC, TPaintDC and TMemoryDC restore them before
// giving up hdc_, so the base destructor then finds saved_ empty and does nothing.
TGdiObject::~TGdiObject() {
  if (handle_ && owned_) DeleteObject(handle_);
}

HGDIOBJ TGdiObject::Release() {
  HGDIOBJ h = handle_;
  handle_ = nullptr;
  return h;
}

TBrush::TBrush(const TBitmap &pattern) : TGdiObject(CreatePatternBrush(pattern)) {}

TFont::TFont(const char *face, int height, int width, int weight)
    : TGdiObject(CreateFont(height, width, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face)) {}

int TBitmap::Width() const {
  BITMAP bm{};
  return handle_ && GetObject(handle_, sizeof bm, &bm) ? bm.bmWidth : 0;
}

int TBitmap::Height() const {
  BITMAP bm{};
  return handle_ && GetObject(handle_, sizeof bm, &bm) ? bm.bmHeight : 0;
}

TDC::~TDC() { RestoreObjects(); }

void TDC::SelectObject(const TGdiObject &obj) {
  HGDIOBJ old = ::SelectObject(hdc_, obj.Handle());
  if (old) saved_.push_back(old);
}

void TDC::RestoreObjects() {
  // Newest first: after selecting A and then B over the original O, saved_ holds O, A; putting
  // back A and then O leaves O selected.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) ::SelectObject(hdc_, *it);
  saved_.clear();
}

TClientDC::~TClientDC() {
  RestoreObjects();
  if (hdc_) ReleaseDC(hwnd_, hdc_);
}

// BeginPaint runs in the body because the member Ps is not yet constructed while the base is being
// initialized.
TPaintDC::TPaintDC(HWND hwnd) : TDC(nullptr), hwnd_(hwnd) { hdc_ = BeginPaint(hwnd, &Ps); }

TPaintDC::~TPaintDC() {
  RestoreObjects();
  EndPaint(hwnd_, &Ps);
}

TMemoryDC::~TMemoryDC() {
  RestoreObjects();
  if (hdc_) DeleteDC(hdc_);
}
