/*
 * resids.h - ids of the configuration utility's resources and commands,
 * shared by the resource script and the code.
 */
#ifndef KAVROCFG_RESIDS_H
#define KAVROCFG_RESIDS_H

/* Menu 100 and its commands. */
#define IDM_MAIN       100
/* The resource script reads these names too, so every id here has to remain a plain preprocessor
   number; a constexpr or an enum would mean nothing to the resource compiler. Command ids must
   also fit in 16 bits, since WM_COMMAND carries the id in one word. */
#define CM_OPEN        24332
#define CM_SAVE        24333
#define CM_SAVEAS      24334
#define CM_MERGE       24335
#define CM_EXIT        24336
#define CM_PAGESYSTEM  24337
#define CM_PAGEDATE    24338
#define CM_PAGETIME    24339
#define CM_PAGENUMBER  24340
#define CM_PAGEALIASES 24344
#define CM_PAGEDRIVERS 24345
#define CM_HELPINDEX   24381
#define CM_HELPLEAVE1  24382
#define CM_HELPLEAVE2  24383
#define CM_ABOUT       24389

/* Pages and their controls. */
#define IDD_ALIASPAGE   6000
#define IDD_SETTINGPAGE 6070
#define IDD_DRIVERPAGE  6080
#define IDC_LIST        350
#define IDC_PLACEHOLDER 351
#define IDC_DESCRIPTION 362
#define IDC_DESCLABEL   363
#define IDC_NEW         364
#define IDC_DELETE      370
#define IDC_ALIASNAME   371
#define IDC_ALIASTYPE   372
#define IDC_ODBCDRIVER  373
#define IDC_ODBCDSN     374
#define IDC_ODBCNAME    375

/* Controls. */
#define IDC_PARAMLABEL 352
/* Shares 352 with IDC_PARAMLABEL. Control ids have to be unique only within one dialog, so the two
   names must not meet in the same one, where GetDlgItem would find just one of the controls. */
#define IDC_ABOUT1     352
#define IDC_ABOUT2     353
#define IDC_ABOUT3     354
#define IDC_ABOUT4     355
#define IDC_ABOUT5     356
#define IDC_ABOUT6     357
#define IDC_ABOUT7     358
#define IDC_ERRORTEXT  365
#define IDC_HELP       380

/* Strings. */
#define IDS_PAGEFONT      1051
/* The row font of the properties window comes from this string, so a changed text alters the row
   height as well. */
#define IDS_APPTITLE      1060
#define IDS_FILTER        1065
#define IDS_DEFEXT        1066
#define IDS_OPENTITLE     1067
#define IDS_SAVEASTITLE   1068
#define IDS_MERGETITLE    1069
#define IDS_TABALIASES    1072
#define IDS_TABDRIVERS    1073
#define IDS_TABSYSTEM     1075
#define IDS_TABDATE       1076
#define IDS_TABTIME       1080
#define IDS_TABNUMBER     1081
#define IDS_DEFAULTCONFIG 1085
#define IDS_FRAMEHEIGHT   2005
#define IDS_FRAMEWIDTH    2006

/* Icons. */
#define IDI_MAIN 1

#endif /* KAVROCFG_RESIDS_H */
