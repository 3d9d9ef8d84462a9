/*
 * frame.h - the main window of the configuration utility: a decorated
 * frame with menu 100 around the client window that holds the pages.
 *
 * The frame carries out the file commands (open, save, save as, merge,
 * exit), the page commands and the help commands, asks about unsaved
 * changes before they would be lost, and keeps a help mode: F1 on a
 * highlighted menu item shows that command's help instead of running it.
 * A save that fails is reported (error 4) and leaves the store with its
 * edits.
 *
 * Frame size from the dialog base units and strings 2005 ("200") and 2006
 * ("281"): height = 200 x vertical base unit / 8, width = 281 x horizontal
 * base unit / 4 (dialog units to pixels, each axis with its own unit).
 */
#ifndef KAVROCFG_FRAME_H
#define KAVROCFG_FRAME_H

#include <framekit/dialog.h>
#include <framekit/window.h>

#include "tabstrip.h"

#include <memory>
#include <vector>

#include <string>

class TPanel;
class TClientWnd;

/* The notebook's tab strip: a click shows the page of the tab. */
class TCfgNotebook : public TTabControl {
 public:
  TCfgNotebook(TClientWnd *client, const RECT &rect);
  void TabSelected(int index, const std::string &caption) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  TClientWnd *client_;
};

/* The client window: the six pages stacked over the tab strip (18 pixels
 * at the bottom); the driver page is shown first. */
class TClientWnd : public TWindow {
 public:
  static constexpr int kTabStripHeight = 18;
  static constexpr unsigned kTabIds[] = {1073, 1072, 1075, 1076, 1080, 1081, 0};

  TClientWnd();
  ~TClientWnd() override;
  void SetupWindow() override;
  void EvSize(UINT sizeType, int width, int height) override;
  void EvSetFocus(HWND lost) override;
  /* Shows the page of a tab (string id 1072 ... 1081). */
  void SelectPage(unsigned tabId);
  /* Every page reads the store again. */
  void RefreshAllPages();
  unsigned CurrentTab() const { return currentTab_; }
  TPanel *Page(unsigned tabId) const;
  TCfgNotebook *Notebook() const { return notebook_.get(); }

 private:
  unsigned currentTab_ = 0;
  std::vector<std::unique_ptr<TPanel>> pages_; /* in tab order */
  std::unique_ptr<TCfgNotebook> notebook_;
};

class TCfgDecFrame : public TDecoratedFrame {
 public:
  explicit TCfgDecFrame(TClientWnd *client);
  ~TCfgDecFrame() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool EvCommand(UINT id, HWND control, UINT notify) override;
  void EvClose() override;

  void CmOpen();
  void CmSave();
  void CmSaveAs();
  void CmMerge();
  void CmExit();
  void CmHelpIndex();
  void CmAbout();
  /* Open with a chosen name (the file dialog's answer or the command line). */
  void OpenNamed(const std::string &name);
  /* 1 continue, 0 cancel. */
  int AskSaveChanges();

  TOpenSaveDialog::TData FileData;
  std::string DefaultConfigName;
  bool HelpMode = false;
  int FrameWidth = 0, FrameHeight = 0;
  bool LangDriversLoaded = false;

 private:
  bool leaveHelpMode(unsigned context);
  bool runFileDialog(UINT titleId);
};

#endif /* KAVROCFG_FRAME_H */
