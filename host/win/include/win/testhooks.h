// Controls for tests and the command line: the clock, the keyboard state,
// the cursor, and pumping the message queue until nothing is left.
//
// The clock starts at 0 ms and moves only when told to (or when GetMessage
// would otherwise wait for a timer). Advancing it makes due timers pending;
// they are delivered by the next GetMessage/PeekMessage once no posted
// message and no paint is left.
#pragma once

#include "win/types.h"

CV_BEGIN_C

void CvTestAdvanceClock(DWORD ms);
void CvTestSetClock(DWORD ms);
// down: high bit of GetKeyState; toggled: its low bit.
void CvTestSetKeyState(int vk, BOOL down, BOOL toggled);
void CvTestResetKeyState(void);
void CvTestSetCursorPos(int x, int y);
// Calls watch with the cursor of every SetCursor before it is set (null:
// no watcher).
void CvTestWatchSetCursor(void (*watch)(HCURSOR cursor));
// Dispatches posted messages, paints and already due timers until the
// queue is empty (the clock does not move). Stops after maxMessages
// (0: 100000) so a window that never validates cannot hang a test.
// Returns the number of messages dispatched. WM_QUIT is left in the queue.
int CvTestPumpUntilIdle(int maxMessages);
// Destroys every window, kills every timer, empties the queue and the
// clipboard, forgets a pending WM_QUIT and resets clock and keys.
void CvTestResetWindows(void);

CV_END_C
