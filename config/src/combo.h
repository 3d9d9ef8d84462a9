/*
 * combo.h - TNiceComboBox, the utility's own combo box drawn flat to fit
 * into a property row: an edit field (child 100), a drop-down arrow drawn
 * from a two-frame bitmap (up left, pressed right), and a hidden popup
 * window holding the sorted list (child 100 of the popup).
 *
 * It reports to its parent with WM_COMMAND (wParam its id, lParam the
 * sending part's window and the code): 2 double click in the list, 5 text
 * changed in the field, 9 choice confirmed (Enter, or a new selection in
 * the list), 10 cancelled (Esc), 100 Up and 101 Down in the field.
 *
 * The field takes a whole parameter value (127 characters); a value is
 * never cut shorter on its way through the field.
 */
#ifndef KAVROCFG_COMBO_H
#define KAVROCFG_COMBO_H

#include "whelpers.h"

#include <framekit/window.h>

#include <memory>
#include <string>

/* Notification codes of TNiceComboBox. */
enum : UINT {
  NCB_DBLCLK = 2,
  NCB_EDITCHANGE = 5,
  NCB_SELENDOK = 9,
  NCB_SELENDCANCEL = 10,
  NCB_UP = 100,
  NCB_DOWN = 101
};

/* Drawing flags. */
enum : uint16_t { NCB_SUNKEN = 1, NCB_FIELDFRAME = 2, NCB_TOPLINE = 4 };

constexpr int kComboPartId = 100;
constexpr DWORD kComboEditable = 2;
constexpr int kComboTextLimit = 127;

class THostList;

class TNiceComboBox : public TWindow {
 public:
  TNiceComboBox(TWindow *parent, int id, const RECT &rect, int listHeight, HINSTANCE instance,
                const char *arrowBitmap);
  ~TNiceComboBox() override;
  void SetupWindow() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  virtual int AddString(const char *text);
  virtual int InsertString(const char *text, int index);
  virtual int DeleteString(int index);
  virtual void ResetContent();
  virtual int GetCount() const;
  virtual int FindString(const char *text, int start) const;
  virtual int GetLBTextLen(int index) const;
  virtual int GetLBText(char *buffer, int index) const;
  virtual int GetCurSel() const;
  virtual int SetCurSel(int index);
  virtual int SelectString(const char *text, int start);
  void ShowDropDown(bool show);
  std::string Text() const;
  void SetText(const char *text);

  uint16_t Flags = 0;
  int ArrowWidth = 0, ArrowHeight = 0;
  RECT Client{}, Field{}, Arrow{}, ListRect{};
  HWND Edit = nullptr;
  HWND List() const;
  bool ListShown() const;
  bool Pressed() const { return (state_ & 1) != 0; }
  /* Sends a notification to the parent. */
  void Notify(HWND part, UINT code);

 private:
  void layout();
  void paint(HDC dc);
  int listHeight_;
  uint8_t state_ = 0; /* 1 pressed, 4 tracking */
  std::unique_ptr<TButtonBitmap> arrow_;
  std::unique_ptr<THostList> popup_;
};

#endif /* KAVROCFG_COMBO_H */
