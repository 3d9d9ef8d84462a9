/*
 * pages.h - the six configuration pages of the notebook and their
 * parameter rows.
 *
 * A page is a modeless child dialog of the client window made from dialog
 * 6000 (aliases), 6080 (drivers) or 6070 (the four settings pages); its
 * placeholder 351 gives the place of its PropertiesWindow.  List pages
 * list the children of "\DRIVERS" or "\DATABASES" in list box 350 and show
 * the parameters of the selected one (its first 10 child nodes, the first
 * 50 parameters of each); settings pages show the first 50 parameters of
 * one node.  Every row is a TCfgProp: it loads its value from the store
 * (a LANGDRIVER value as the driver's description), stores an edited value
 * back, and offers a choice list by parameter name.  Nothing is cached: a
 * refresh reads the store again.
 *
 * All pages share one font (string 1051 "Helv", height 14), made by the
 * first page and released with the last.
 */
#ifndef KAVROCFG_PAGES_H
#define KAVROCFG_PAGES_H

#include "propwin.h"
#include "resids.h"

#include <framekit/dialog.h>

#include <eng.h>

#include <memory>
#include <string>

class TCfgProp : public TProp {
 public:
  static constexpr size_t kMaxLdChoices = 120;
  TCfgProp(PropertiesWindow *owner, const char *name, const char *nodePath, HWND descriptionWindow);
  void Load(const char *name) override;
  void Store(const char *text) override;
  std::string NodePath;
};

class TPanel : public TDialog {
 public:
  TPanel(TWindow *parent, int resourceId, unsigned tabId);
  ~TPanel() override;
  void SetupWindow() override;
  bool EvCommand(UINT id, HWND control, UINT notify) override;
  virtual void CreatePageControls();
  virtual void RefreshPage() = 0;
  virtual void Help() = 0;
  unsigned TabId() const { return tabId_; }
  PropertiesWindow *Properties() const { return props_.get(); }
  /* Rows for the first 50 parameters of a node. */
  void AddNodeRows(const std::string &node);

 protected:
  unsigned tabId_;
  std::unique_ptr<PropertiesWindow> props_;
  TStatic description_;
};

class TSettingsPanel : public TPanel {
 public:
  TSettingsPanel(TWindow *parent, unsigned tabId, const char *node, unsigned helpContext)
      : TPanel(parent, IDD_SETTINGPAGE, tabId), node_(node), help_(helpContext) {}
  void RefreshPage() override;
  void Help() override;
  const std::string &Node() const { return node_; }

 private:
  std::string node_;
  unsigned help_;
};

class TListPanel : public TPanel {
 public:
  TListPanel(TWindow *parent, int resourceId, unsigned tabId, const char *node)
      : TPanel(parent, resourceId, tabId), node_(node), list_(this, IDC_LIST) {}
  void CreatePageControls() override;
  bool EvCommand(UINT id, HWND control, UINT notify) override;
  void RefreshPage() override;
  void ShowSelected(int index);
  /* The selected entry's name ("" when none). */
  std::string SelectedName();
  virtual void NewEntry() = 0;
  virtual void DeleteEntry() = 0;
  TListBox &List() { return list_; }
  void Refill(); /* steps 1 to 3 of a refresh without moving the focus */

 protected:
  std::string node_;
  TListBox list_;
};

class TDriverPanel : public TListPanel {
 public:
  explicit TDriverPanel(TWindow *parent) : TListPanel(parent, IDD_DRIVERPAGE, IDS_TABDRIVERS, "\\DRIVERS") {}
  void Help() override;
  void NewEntry() override;
  void DeleteEntry() override;
};

class TAliasPanel : public TListPanel {
 public:
  explicit TAliasPanel(TWindow *parent) : TListPanel(parent, IDD_ALIASPAGE, IDS_TABALIASES, "\\DATABASES") {}
  void CreatePageControls() override;
  void Help() override;
  void NewEntry() override;
  void DeleteEntry() override;
};

/* NEWALIAS_DLG: a new alias with its name and type. */
class TNewAlias : public TDialog {
 public:
  explicit TNewAlias(TWindow *parent)
      : TDialog(parent, "NEWALIAS_DLG"), name_(this, IDC_ALIASNAME), type_(this, IDC_ALIASTYPE) {}
  void SetupWindow() override;
  void Ok() override;
  bool EvCommand(UINT id, HWND control, UINT notify) override;

 private:
  TEdit name_;
  TComboBox type_;
};

/* NEWDRIVER_DLG: a new ODBC-bridge driver over an ODBC driver and data source. */
class TNewDriver : public TDialog {
 public:
  explicit TNewDriver(TWindow *parent);
  ~TNewDriver() override;
  void SetupWindow() override;
  void Ok() override;
  bool EvCommand(UINT id, HWND control, UINT notify) override;

 private:
  void fillDataSources();
  TEdit name_;
  TComboBox drivers_, sources_;
  std::unique_ptr<class OdbcHolder> odbc_;
};

bool AliasExists(const char *name);
bool DriverExists(const char *name);
/* 0, or the error number: 30 not installed, 40 broken, 41 too old. */
uint16_t CheckOdbcInstalled();
/* The first ';'-separated directory of list holding file; its path in out. */
bool FindFileInPath(const char *list, const char *file, std::string &out);
/* The nodes of a new ODBC-bridge driver, added before the aliases. */
void AddOdbcDriver(const char *driver, const char *odbcDriver, const char *dataSource);
bool IsValidAliasName(const char *name);
/* The default parameters of an alias node ("DB INFO" or "DB OPEN") of a
 * type: names in descs, values in 128-byte slots; the count. */
unsigned DefaultAliasParams(const char *kind, const char *type, FLDDESC *descs, char *values);
/* The help file of a driver ("" for none): its DLL parameter with ".hlp". */
std::string DriverHelpFile(const char *driver);

#endif /* KAVROCFG_PAGES_H */
