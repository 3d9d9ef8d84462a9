/*
 * framekit/gdi.h - device contexts and GDI objects of Framekit: owners of
 * the Windows layer's handles that release them when they go.
 *
 * TClientDC and TPaintDC belong to a window (released with ReleaseDC or
 * EndPaint), TMemoryDC is compatible with another DC (DeleteDC); a DC
 * puts back the objects selected into it before it goes.  TBrush, TPen,
 * TFont and TBitmap delete their object unless it is a stock object or
 * was handed over with Release.
 */
#ifndef FRAMEKIT_GDI_H
#define FRAMEKIT_GDI_H

#include <windows.h>

#include <vector>

class TGdiObject {
 public:
  explicit TGdiObject(HGDIOBJ h = nullptr, bool owned = true) : handle_(h), owned_(owned) {}
  virtual ~TGdiObject();
  TGdiObject(const TGdiObject &) = delete;
  TGdiObject &operator=(const TGdiObject &) = delete;
  HGDIOBJ Handle() const { return handle_; }
  HGDIOBJ Release();
  bool IsValid() const { return handle_ != nullptr; }

 protected:
  HGDIOBJ handle_;
  bool owned_;
};

class TBrush : public TGdiObject {
 public:
  explicit TBrush(COLORREF color) : TGdiObject(CreateSolidBrush(color)) {}
  /* A pattern brush of a bitmap (the bitmap stays the caller's). */
  explicit TBrush(const class TBitmap &pattern);
  operator HBRUSH() const { return static_cast<HBRUSH>(handle_); }
};

class TPen : public TGdiObject {
 public:
  TPen(COLORREF color, int width = 1, int style = PS_SOLID) : TGdiObject(CreatePen(style, width, color)) {}
  operator HPEN() const { return static_cast<HPEN>(handle_); }
};

class TFont : public TGdiObject {
 public:
  TFont(const char *face, int height, int width = 0, int weight = FW_NORMAL);
  operator HFONT() const { return static_cast<HFONT>(handle_); }
};

class TBitmap : public TGdiObject {
 public:
  /* Takes over a bitmap handle. */
  explicit TBitmap(HBITMAP h) : TGdiObject(h) {}
  /* A bitmap resource of the module by name. */
  TBitmap(HINSTANCE instance, const char *name) : TGdiObject(LoadBitmap(instance, name)) {}
  /* A bitmap resource of the module; invalid when it has none. */
  TBitmap(HINSTANCE instance, int id) : TGdiObject(LoadBitmap(instance, MAKEINTRESOURCE(id))) {}
  TBitmap(HDC dc, int width, int height) : TGdiObject(CreateCompatibleBitmap(dc, width, height)) {}
  operator HBITMAP() const { return static_cast<HBITMAP>(handle_); }
  int Width() const;
  int Height() const;
};

class TDC {
 public:
  virtual ~TDC();
  TDC(const TDC &) = delete;
  TDC &operator=(const TDC &) = delete;
  operator HDC() const { return hdc_; }
  HDC GetHDC() const { return hdc_; }
  /* Selects an object; the first object of each kind is put back at the end. */
  void SelectObject(const TGdiObject &obj);
  void RestoreObjects();

 protected:
  explicit TDC(HDC hdc = nullptr) : hdc_(hdc) {}
  HDC hdc_;
  friend class TDCView;
  std::vector<HGDIOBJ> saved_;
};

/* A DC the caller owns, seen through Framekit for a while. */
class TDCView : public TDC {
 public:
  explicit TDCView(HDC hdc) : TDC(hdc) {}
};

class TClientDC : public TDC {
 public:
  explicit TClientDC(HWND hwnd) : TDC(GetDC(hwnd)), hwnd_(hwnd) {}
  ~TClientDC() override;

 private:
  HWND hwnd_;
};

class TPaintDC : public TDC {
 public:
  explicit TPaintDC(HWND hwnd);
  ~TPaintDC() override;
  PAINTSTRUCT Ps{};

 private:
  HWND hwnd_;
};

class TMemoryDC : public TDC {
 public:
  explicit TMemoryDC(HDC compatible) : TDC(CreateCompatibleDC(compatible)) {}
  ~TMemoryDC() override;
};

#endif /* FRAMEKIT_GDI_H */
