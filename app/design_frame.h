// design_frame.h - the host's frame around a document window in design
// mode, and the runner of a script's window input on that window.
//
// The frame does what the document leaves to it with message 7001 (every
// mouse event of the document): a press on an object selects it (with
// Shift it is added or taken away), a press on nothing clears the
// selection and starts a rubber band, and the release moves the selected
// objects by the distance dragged, sizes the object whose handle was
// pressed, or selects what the band holds.
#pragma once

#include <cvhost/command.h>

#include <formobj.h>
#include <win/dialogs.h>
#include <windows.h>

#include <string>
#include <vector>

// The window class of the frame ("CvDesignFrame"), registered once.
bool cvRegisterDesignFrame();
extern const char kCvDesignFrameClass[];
// Ties a frame window to its document (the frame's 7001 work needs it).
void cvAttachDesignFrame(HWND frame, FORMMGR *document);

// Carries out the steps on the document's window: 0, or CV_EXIT_USAGE with
// the line named when a target object is missing or the window is gone.
int cvRunWindowInput(CvHost &host, FORMMGR *document, const std::vector<CvInputStep> &steps,
                     const std::string &script);
// Drops the picture file on the document at the point (form twips): the
// object there that takes a DIB gets it through its exchange slot. Prints
// whether it was taken; a file that is no picture is reported. 1, or 0 when
// the file could not be read.
int cvDropFile(CvHost &host, FORMMGR *document, RS2POINT at, const std::string &file);
