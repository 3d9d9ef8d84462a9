// The progress job runner: a TransferJob's step routine is called until it
// reports 100 percent, either in a plain loop (silent requests) or one step
// per posted message inside the modal progress dialog 1209, whose
// thermometer shows the percentage and whose "Abbruch" ends the job.
//
// The next step is posted only after the task's queue has been drained, so
// painting and a press of "Abbruch" are handled between two steps; after a
// cancel no further step runs.
#include "internal.h"

namespace tran {
namespace {

constexpr UINT WM_JOBSTEP = WM_USER + 1;

// Window properties of the progress dialog: its job, and the mark that
// the dialog has ended (cancel or finish), after which no step runs.
const char kJobProp[] = "CvTransferJob";
const char kEndedProp[] = "CvTransferEnded";
// The percentage the thermometer shows (offset so that no value is 0, a
// missing property).
const char kShownProp[] = "CvTransferShown";
constexpr uintptr_t kShownBias = 0x10000;

bool ended(HWND dialog) { return GetProp(dialog, kEndedProp) != nullptr; }
void markEnded(HWND dialog) { SetProp(dialog, kEndedProp, reinterpret_cast<HANDLE>(uintptr_t(1))); }

// Sets the thermometer when the percentage moves: a step is a short piece
// of work (a hundred cells), and repainting after each one cost more than
// the work of many.
void showPercent(HWND dialog, int16_t percent) {
  const uintptr_t value = uintptr_t(int(percent) + int(kShownBias));
  if (reinterpret_cast<uintptr_t>(GetProp(dialog, kShownProp)) == value) return;
  SetProp(dialog, kShownProp, reinterpret_cast<HANDLE>(value));
  SetDlgItemInt(dialog, IDC_THERMO, UINT(int(percent)), TRUE);
}

} // namespace
} // namespace tran

using namespace tran;

extern "C" {

int16_t RunJobSilently(TransferJob *job) {
  int16_t percent = 0;
  do { percent = job->step(job); } while (percent < 100);
  return percent;
}

BOOL CANCELDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    auto *job = reinterpret_cast<TransferJob *>(lParam);
    job->dialog = uint16_t(reinterpret_cast<uintptr_t>(dialog));
    SetProp(dialog, kJobProp, reinterpret_cast<HANDLE>(job));
    SetWindowText(dialog, loadString(job->isImport ? IDS_IMPORTING : IDS_EXPORTING).c_str());
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    SrvPostMessage(dialog, WM_JOBSTEP, 0, lParam);
    return TRUE;
  }
  case WM_COMMAND: {
    unsigned id = unsigned(wParam & 0xFFFF);
    if (id == IDOK || id == IDCANCEL) {
      markEnded(dialog);
      EndDialog(dialog, id == IDOK ? 1 : 0);
    }
    return TRUE;
  }
  case WM_JOBSTEP: {
    auto *job = reinterpret_cast<TransferJob *>(lParam);
    if (!job || ended(dialog)) return TRUE;
    int16_t percent = job->step(job);
    showPercent(dialog, percent);
    UpdateWindow(dialog);
    MSG msg;
    while (!ended(dialog) && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) {
        if (msg.message == WM_JOBSTEP) continue; // only the step posted below runs
        if (IsDialogMessage(dialog, &msg)) continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (ended(dialog)) return TRUE;
    if (percent >= 100) {
      markEnded(dialog);
      EndDialog(dialog, 1);
    } else {
      SrvPostMessage(dialog, WM_JOBSTEP, 0, lParam);
    }
    return TRUE;
  }
  default: return FALSE;
  }
}

int RunTransferJob(TransferJob *job) {
  TransferRequest *r = job->request;
  if (r->silent && !r->showProgress) {
    RunJobSilently(job);
    return 1;
  }
  uint16_t ownerValue = r->progressOwner ? r->progressOwner : r->ownerWindow;
  HWND owner = reinterpret_cast<HWND>(uintptr_t(ownerValue));
  int result = RunDialog(owner, IDD_PROGRESS, CANCELDLGPROC, reinterpret_cast<LPARAM>(job));
  return result == 1 ? 1 : 0;
}

} // extern "C"
