// Identifiers of the installer's resources: dialog templates, their controls, the icon.
#pragma once

inline constexpr int IDR_MAINFRAME = 128;  // the application icon
inline constexpr int IDD_SETUP = 102;      // the billboard
inline constexpr int IDD_WELCOME = 129;
inline constexpr int IDD_DESTINATION = 130;
inline constexpr int IDD_PROGRESS = 131;
inline constexpr int IDD_LICENSE = 135;
inline constexpr int IDD_FOLDER = 136;  // the folder chooser of the Browse button

inline constexpr int IDC_WELCOME_TEXT = 1001;
inline constexpr int IDC_PROGRESS_FILE = 1004;
inline constexpr int IDC_PROGRESS_BAR = 1006;
inline constexpr int IDC_DESTINATION_PATH = 1008;
inline constexpr int IDC_LICENSE_TEXT = 1009;
inline constexpr int IDC_BROWSE = 1010;
inline constexpr int IDC_FOLDER_PATH = 1101;
inline constexpr int IDC_FOLDER_LIST = 1102;
