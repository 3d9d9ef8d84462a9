// Ids shared by test_rc.rc and test_rc.cpp.
#pragma once
#define IDD_ALL    1209
#define IDD_PLAIN  1210
#define IDM_MAIN   300
#define IDC_NAME   101
#define IDC_LIST   102
#define IDC_COMBO  103
#define IDC_CHECK  104
#define IDC_R1     105
#define IDC_R2     106
#define IDC_SCROLL 107
#define IDC_CUSTOM 108
