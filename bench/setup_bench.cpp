// The installer on the headless display: from start to the welcome dialog on screen, and
// one repaint of a large billboard.
#include <benchmark/benchmark.h>

#include "app/setup_dlg.h"
#include "platform/display/headless.h"
#include "platform/gui/window_internal.h"
#include "res/resource_ids.h"

namespace {

namespace headless = aqx::headless;

// Everything the program does before the welcome dialog is painted, then leaving it.
void BM_StartToWelcome(benchmark::State& state) {
    headless::Install(1024, 768);
    for (auto _ : state) {
        CWinApp app;
        CSetupDlg billboard;
        app.m_pMainWnd = &billboard;
        headless::AddStep([] {
            HWND active = GetActiveWindow();
            if (!active || !GetWindow(active, GW_OWNER))
                return false;
            headless::PressKey(VK_ESCAPE);
            return true;
        });
        billboard.DoModal();
    }
}
BENCHMARK(BM_StartToWelcome)->Unit(benchmark::kMillisecond);

// One full repaint of the billboard of a 1707 x 1365 desktop (a 1280 x 1024 window).
void BM_BillboardRepaint(benchmark::State& state) {
    headless::Install(1707, 1365);
    CWinApp app;
    CSetupDlg billboard;
    app.m_pMainWnd = &billboard;
    headless::AddStep([&] {
        HWND active = GetActiveWindow();
        HWND window = active ? GetWindow(active, GW_OWNER) : nullptr;
        if (!window)
            return false;
        RECT rect;
        GetWindowRect(window, &rect);
        state.counters["width"] = rect.right - rect.left;
        for (auto _ : state) {
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
        }
        headless::PressKey(VK_ESCAPE);
        return true;
    });
    billboard.DoModal();
}
BENCHMARK(BM_BillboardRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
