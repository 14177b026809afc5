// Resource ids of the installer's dialogs and their controls, the one list
// for the resource scripts, the page logic, the windows and the test driver.
// Only #define lines: the resource compiler reads this file too.
#pragma once

#define IDD_DIRECTORY_PAGE 106
#define IDD_DIRECTX_PAGE 108
#define IDD_COPY_PAGE 110
#define IDD_RESULT 137
#define IDD_INSERT_DISC 140
#define IDD_ALL_USERS_PAGE 141
#define IDD_LICENSE_PAGE 142
#define IDD_LANGUAGE 143

#define IDC_DIRECTX_VERSION 1003
#define IDC_DIRECTX_CHECK 1004
#define IDC_BROWSE 1006
#define IDC_PROGRESS 1008
#define IDC_COPY_SOURCE 1009
#define IDC_COPY_DESTINATION 1010
#define IDC_DIRECTORY_EDIT 1011
#define IDC_SLIDE 1014
#define IDC_PAGE_PICTURE 1015
#define IDC_PICTURE_FRAME 1017
#define IDC_SLIDE_FRAME 1018
#define IDC_ACTION_0 1023
#define IDC_ACTION_1 1024
#define IDC_ACTION_2 1025
#define IDC_ACTION_3 1026
#define IDC_ACTION_4 1027
#define IDC_ACTION_5 1028
#define IDC_ACTION_6 1029
#define IDC_ACTION_7 1030
// The template numbers its last two boxes out of order: the ninth box from
// the top is 1032, the tenth 1031.
#define IDC_ACTION_8 1032
#define IDC_ACTION_9 1031
#define IDC_RESULT_MESSAGE 1033
#define IDC_DISC_PROMPT 1035
#define IDC_ALL_USERS_CHECK 1036
#define IDC_SPACE_TEXT 1037
#define IDC_LICENSE_TEXT 1038
#define IDC_LICENSE_ACCEPT 1039
#define IDC_LANGUAGE_LIST 1040
#define IDC_DESKTOP_CHECK 1041
#define IDC_ALL_USERS_INFO 1042
#define IDC_COPY_REMAINING 1043

#define IDI_SETUP 1
