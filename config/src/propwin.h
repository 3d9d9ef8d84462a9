/*
 * propwin.h - the properties window of the configuration pages: a
 * two-column list of parameter rows (name left, value right), 10 rows
 * visible, scrolled by whole rows, the selected row marked with a sunken
 * frame while it is being edited, and its description shown in the page's
 * description control.
 *
 * TProp is one row: an abstract base whose derived class (the page's
 * parameter row) loads and stores the value and supplies the choice list
 * and the two flags the editor reads.  All rows share one font (string
 * 1051 "Helv", height 14), the row height (the font's character height + 4)
 * and the colours COLOR_BTNFACE and COLOR_BTNSHADOW, made with the first
 * row and released with the last.
 *
 * Values are kept whole (255 characters): nothing cuts them on the way
 * between the row, the window and the store.
 */
#ifndef KAVROCFG_PROPWIN_H
#define KAVROCFG_PROPWIN_H

#include <framekit/window.h>

#include <string>
#include <vector>

class PropertiesWindow;
class TPropEdit;

class TProp {
 public:
  enum State : uint16_t { Idle = 0, Editing = 1 };
  static constexpr size_t kValueLen = 256;
  static constexpr size_t kDescriptionLen = 129;

  TProp(PropertiesWindow *owner, const char *name, const char *nodePath, HWND descriptionWindow);
  virtual ~TProp();
  virtual void Load(const char *name) = 0;
  virtual void Store(const char *text) = 0;

  void OpenEditor();
  void CloseEditor();
  void CommitIfModified();
  void PaintRow(HDC dc);
  void LayoutRow(const RECT &r);

  uint16_t State = Idle;
  RECT Row{}, NameCell{}, ValueCell{};
  PropertiesWindow *Owner;
  TPropEdit *Editor = nullptr; /* owned while the row is editing */
  std::string Name;
  char Value[kValueLen] = {};
  char Description[kDescriptionLen] = {};
  HWND DescriptionWindow;
  uint16_t Modified = 0;
  uint16_t HasList = 0, IsDirectory = 0;
  std::vector<std::string> Choices;

  static int RowHeight();
  static HFONT RowFont();

 private:
  void drawFrame(HDC dc, bool editing);
  bool closing_ = false;
};

class PropertiesWindow : public TWindow {
 public:
  static constexpr int kVisibleRows = 10;
  static constexpr int kPageRows = 4;

  PropertiesWindow(TWindow *parent, HWND companion, int x, int y, int width, int height);
  ~PropertiesWindow() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void ClearRows();
  void CloseEdit();
  void ReloadSelected();
  void UpdateScroller();
  void SelectRow(int index);
  void SetTopRow(int n, bool repaint);
  void Paint(HDC dc, int width, int height);

  std::vector<TProp *> Rows; /* owned */
  int16_t TopRow = 0;
  TProp *Selected = nullptr;
  int16_t SelectedIndex = -1;
  int16_t LastIndex = -1;
  HWND Companion;

  /* The message number of "Commit" (lParam: the row). */
  static UINT CommitMessage();

 private:
  void layoutRows();
  void updateScrollArrows();
  void scrollLines(int rows);
  int rowAtPoint(POINT pt) const;
  void onClick(POINT pt);
};

#endif /* KAVROCFG_PROPWIN_H */
