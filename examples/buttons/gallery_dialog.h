// The button gallery: one dialog with a bitmap button of every kind, which reports in its
// status line what the buttons tell it (hover, clicks, checks) and counts the repeats of
// its two auto-repeat buttons. Both also go to standard output as "status=TEXT" and
// "count=N" lines, for whoever watches from a terminal or a script.
#pragma once

#include <memory>
#include <vector>

#include "platform/gui/framework.h"
#include "ui/bmp_button.h"

inline constexpr UINT IDD_BUTTON_GALLERY = 500;
inline constexpr const char* kGalleryCaption = "Button gallery";

// Controls the screenshot run and the tests work.
inline constexpr int IDC_GALLERY_PUSH = 1001;
inline constexpr int IDC_GALLERY_SOUND = 1101;
inline constexpr int IDC_GALLERY_MORE = 1302;

class CButtonGallery : public CDialog {
  public:
    CButtonGallery();
    BOOL OnInitDialog() override;

  protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    CBmpBtn* ButtonOf(int id) const;
    CString CaptionOf(int id) const;
    void ShowStatus(const CString& text);

    std::vector<std::unique_ptr<CBmpBtn>> m_buttons;
    int m_nCount = 0;
};
