/*
 * cvhost/frame.h - the host application's frame window.
 *
 * The frame is the window the libraries send their HM_ messages to (it is
 * the desktop window of its session, SrvDesktopWindowOf). It keeps a log of
 * every HM_ message it receives, answers the queries from the host profile
 * (CVHOST.INI in the Windows directory) and the session, and shows status
 * texts on stderr when asked to (verbose).
 */
#ifndef CV_HOST_FRAME_H
#define CV_HOST_FRAME_H

#include <windows.h>
#include <srv.h>
#include <hostmsg.h>

#include <deque>
#include <string>
#include <vector>

class CvFrame {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text; /* the text or setting the message carried (1252), if any */
  };

  /* profile: full path of the host profile; workdir: the working
     * directory reported to the libraries. */
  CvFrame(SRVSESSION *session, std::string profile, std::string workdir, bool verbose);
  ~CvFrame();
  CvFrame(const CvFrame &) = delete;
  CvFrame &operator=(const CvFrame &) = delete;

  /* Creates the frame window and its MDI client; false when the Windows
     * layer refuses. Registers the frame as the session's desktop window. */
  bool create();
  HWND hwnd() const { return hwnd_; }
  HWND mdiClient() const { return mdiClient_; }
  SRVSESSION *session() const { return session_; }
  const std::string &profile() const { return profile_; }
  const std::string &workdir() const { return workdir_; }
  void setWorkdir(const std::string &dir);

  /* HM_ messages received, in order. */
  const std::vector<Message> &log() const { return log_; }
  void clearLog() { log_.clear(); }
  /* The last status text of a pane (reason 0 general, 1..3 mode panes). */
  std::string statusText(unsigned reason) const;
  /* Catalog entries added with HM_ADDCATALOGENTRY or addReference. */
  const std::deque<HOSTCATALOGENTRY> &catalog() const { return catalog_; }
  /* Status-pane widths of the last HM_SETSTATUSPANES. */
  const std::vector<uint16_t> &statusPanes() const { return panes_; }

  /* Adds a project reference to the catalog: an object the project
     * references, with its host kind code (SRVKIND_FORM, ...). */
  void addReference(const std::string &name, uint16_t kindCode);
  /* The active MDI child, or null. */
  HWND activeChild() const;

  /* Handles one HM_ message; the window procedure calls it. */
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  /* The window messages the frame takes for its MDI children (creation,
     * destruction, the menu of the active child); false leaves the
     * message to the default processing. */
  bool handleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

  static const char *className();

 private:
  LRESULT readSetting(WPARAM wParam, HostSetting *setting);
  LRESULT writeSetting(WPARAM wParam, HostSetting *setting);
  LRESULT queryHostValue(WPARAM wParam, LPARAM lParam);
  void setToolMenu(LPARAM lParam);
  void announceWorkdir();

  SRVSESSION *session_;
  std::string profile_;
  std::string workdir_;
  bool verbose_;
  HWND hwnd_ = nullptr;
  HWND mdiClient_ = nullptr;
  std::vector<Message> log_;
  std::vector<std::string> status_;
  std::vector<uint16_t> panes_;
  std::deque<HOSTCATALOGENTRY> catalog_; /* stable addresses for HM_NEXTCATALOGENTRY */
  HMENU toolMenu_ = nullptr;             /* menu an MDI child installed, owned here */
  size_t lastHanded_ = 0;                /* index of the catalog entry HM_NEXTCATALOGENTRY gave last */
};

/* Polls the database engine's change notices, as the frame does when a
 * modal loop runs idle (engine_idle.cpp); false when no engine is loaded. */
bool cvHostEngineIdle();

#endif /* CV_HOST_FRAME_H */
