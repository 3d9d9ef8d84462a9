/*
 * framekit/window.h - the window classes of Framekit, the class library
 * the configuration utility is written in, over the Windows layer.
 *
 * A TWindow owns one window of the Windows layer (HWindow, null until
 * Create and after the window is destroyed).  Every window made by
 * Framekit has the window class "FkWindow", whose procedure passes each
 * message to the object's WindowProc; the default WindowProc answers
 * WM_COMMAND through EvCommand, WM_SIZE through EvSize, WM_SETFOCUS
 * through EvSetFocus, WM_CLOSE through EvClose (which destroys the window
 * when CanClose agrees) and passes everything else to DefaultProcessing.
 *
 * Command handlers are found in a response table: an array of (command id,
 * member function) that DispatchCommand searches.
 *
 * A TFrameWindow holds a client window that fills its client area; a
 * TDecoratedFrame is a frame whose client area may carry further
 * decorations (none are used here).
 */
#ifndef FRAMEKIT_WINDOW_H
#define FRAMEKIT_WINDOW_H

#include <windows.h>

#include <cstddef>
#include <string>

class TWindow;
LRESULT CALLBACK FkWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK FkDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class TWindow {
 public:
  struct TAttr {
    DWORD Style = WS_CHILD | WS_VISIBLE;
    int X = 0, Y = 0, W = 0, H = 0;
    int Id = 0;
  };

  explicit TWindow(TWindow *parent, const char *title = "");
  virtual ~TWindow();
  TWindow(const TWindow &) = delete;
  TWindow &operator=(const TWindow &) = delete;

  /* Makes the window (TRUE) with Attr, Title and the parent's window. */
  virtual bool Create();
  /* Called once the window exists (WM_CREATE, WM_INITDIALOG). */
  virtual void SetupWindow() {}
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  /* True when the command was handled. */
  virtual bool EvCommand(UINT id, HWND control, UINT notify) { return false; }
  virtual void EvSize(UINT sizeType, int width, int height) {}
  virtual void EvSetFocus(HWND lost) {}
  virtual void EvClose();
  virtual bool CanClose() { return true; }
  /* The window procedure's own answer to the message being handled. */
  LRESULT DefaultProcessing();

  void SetCaption(const char *text);
  std::string GetCaption() const;
  void Show(int cmd);
  void Destroy();
  HINSTANCE Instance() const;

  /* The object of a Framekit window, null for another window. */
  static TWindow *FromHandle(HWND hwnd);
  static const char *ClassName() { return "FkWindow"; }

  HWND HWindow = nullptr;
  TWindow *Parent;
  std::string Title;
  TAttr Attr;

 protected:
  friend LRESULT CALLBACK FkWindowProc(HWND, UINT, WPARAM, LPARAM);
  friend BOOL CALLBACK FkDialogProc(HWND, UINT, WPARAM, LPARAM);
  void Attach(HWND hwnd);
  void Detach();
  WNDPROC defaultProc_ = nullptr;
  UINT msg_ = 0;
  WPARAM wParam_ = 0;
  LPARAM lParam_ = 0;
};

/* A response table entry and its dispatch. */
template <class T> struct TCommandEntry {
  UINT id;
  void (T::*handler)();
};

template <class T, size_t N> bool DispatchCommand(T *self, const TCommandEntry<T> (&table)[N], UINT id) {
  for (const TCommandEntry<T> &e : table)
    if (e.id == id) {
      (self->*e.handler)();
      return true;
    }
  return false;
}

class TFrameWindow : public TWindow {
 public:
  TFrameWindow(TWindow *parent, const char *title, TWindow *client);
  ~TFrameWindow() override;
  bool Create() override;
  void EvSize(UINT sizeType, int width, int height) override;
  void EvSetFocus(HWND lost) override;
  /* Loads menu resource id of the program and gives it to the frame. */
  bool AssignMenu(int id);
  void SetIcon(HINSTANCE instance, int iconId);
  TWindow *GetClientWindow() const { return client_; }
  HICON Icon() const { return icon_; }
  int IconId() const { return iconId_; }

 protected:
  TWindow *client_;
  HICON icon_ = nullptr;
  int iconId_ = 0;
};

class TDecoratedFrame : public TFrameWindow {
 public:
  TDecoratedFrame(TWindow *parent, const char *title, TWindow *client, bool trackMenuSelection = false)
      : TFrameWindow(parent, title, client), trackMenuSelection_(trackMenuSelection) {}
  bool TracksMenuSelection() const { return trackMenuSelection_; }

 private:
  bool trackMenuSelection_;
};

#endif /* FRAMEKIT_WINDOW_H */
