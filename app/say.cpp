/*
 * Say prints each non-empty line separately, prefixed and made printable, so blank lines vanish;
 * Tell says the text and, if asked, also shows it in a box.
 */
#include "app/say.h"

#include "platform/core/printable.h"
#include "platform/gui/framework.h"

void Say(std::FILE* out, std::string_view text) {
    for (;;) {
        std::size_t end = text.find('\n');
        if (std::string_view line = text.substr(0, end); !line.empty())
            std::fprintf(out, "setup: %s\n", aqx::Printable(line).c_str());
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

void Tell(const std::string& text, unsigned icon, bool withBox) {
    Say(icon == MB_ICONINFORMATION ? stdout : stderr, text);
    if (withBox)
        AfxMessageBox(text.c_str(), MB_OK | icon);
}
