/*
 * app.h - the configuration utility's application object and the start of
 * the engine.
 *
 * TCfgApp starts the engine when its main window is built (interface
 * version 0x77; when that fails, a second start on the engine's built-in
 * defaults with a start-up record naming a file that does not exist), loads
 * the engine's active configuration into the ConfigStore and builds the
 * frame; its destructor frees the store and stops the engine.
 * RunConfigApp runs applications until one ends normally or the user
 * declines the restart after an abnormal end.
 *
 * The fallback start's file name is a setting, WIN.INI [KAVRO]
 * FALLBACKCONFIG, whose default names a file that does not exist.
 *
 * The process has one TCfgApp at a time (TheApp()).
 */
#ifndef KAVROCFG_APP_H
#define KAVROCFG_APP_H

#include <framekit/application.h>
#include <kavrocfg/store.h>

#include <eng.h>

#include <cstdint>
#include <string>

class TClientWnd;
class TCfgDecFrame;

#define KAVROCFG_INI_FALLBACK  "FALLBACKCONFIG"
#define KAVROCFG_FALLBACK_PATH "T:\\nblamu\\njuwiisqvwynxuaqs.kol"
constexpr uint16_t kEngineInterfaceVersion = 0x77;

class TCfgApp : public TApplication {
 public:
  TCfgApp();
  ~TCfgApp() override;
  void InitMainWindow() override;
  bool IdleAction(long count) override;

  uint16_t Loaded = 0;   /* a configuration is in the store */
  uint16_t ReadOnly = 0; /* the loaded file cannot be written */
  TClientWnd *Client = nullptr;
  TCfgDecFrame *Frame = nullptr;
  char ConfigFileName[kavrocfg::kFileNameLen] = {};
  /* The file named on the command line, opened once the frame is up. */
  std::string StartFile;
  bool EngineStarted = false;
  /* Headless runs: menu commands come from the answer script (the frame's
   * menu opened as a popup at each idle moment until it chooses nothing),
   * and with a picture directory each page shown is kept as
   * kavrocfg_<tab>.png there. */
  bool DriveMenus = false;
  std::string PictureDir;
  /* A window-input line of the script could not be carried out: the run
   * ends with exit code 2. */
  bool ScriptFailed = false;

 private:
  void savePicture();
  bool runInputStep();
  size_t nextInput_ = 0; /* the script's next window-input line */
  bool closing_ = false;
  bool pictureDue_ = false;
};

TCfgApp *TheApp();

/* Starts the engine: *usable 1 when it can be used; the result of the
 * first start (0: configured start, else the engine runs on its defaults
 * or, with *usable 0, not at all). */
ENGRESULT StartEngine(uint16_t *usable);
/* The start-up record of the fallback start for a configuration path. */
void MakeConfigEnvRecord(const char *path, unsigned char record[ENG_STARTREC_SIZE]);
void UpdateCaption(TCfgApp &app);
/* Runs the application until a normal end or a declined restart; the
 * status of the last run. */
int RunConfigApp(const std::string &startFile, bool driveMenus = false, const std::string &pictureDir = "");

#endif /* KAVROCFG_APP_H */
